// The legacy Excel reader on files that are not what they should be: each gives a Failure that
// names the file and says what is wrong, never a crash or a hang.

#include "common/failure.h"
#include "spreadsheet/biff/biffworkbook.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlswriter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>

using namespace tonalith;
namespace xls = tonalith::testkit::xls;

namespace {

const QString kName = QStringLiteral("/data/Budget.xls");

// Opens the bytes and reads every sheet; the Failure's description, or "" when all went well.
std::string FailureOf(const std::string& bytes) {
    try {
        auto reader = OpenBiffWorkbookBytes(bytes, kName);
        for (size_t i = 0; i < reader->sheets().size(); ++i) {
            SheetTextBuilder builder;
            reader->readSheet(i, builder);
        }
    } catch (const Failure& failure) {
        return failure.description().toStdString();
    }
    return {};
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void Put32(std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// A workbook big enough that its stream fills full sectors, starting at sector 0.
xls::Workbook BigBook() {
    xls::Workbook book;
    std::string cells;
    for (uint16_t r = 0; r < 400; ++r)
        cells += xls::Number(r, 0, 0, r);
    book.sheets = {{u"Data", 0, 0, 0x0010, false, cells}, {u"More", 0, 0, 0x0010, false, xls::Number(0, 0, 0, 1)}};
    return book;
}

// Everything written to standard error while it lives, caught at the file descriptor, so that
// a C library writing there directly is caught as well.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        if (m_file && m_saved >= 0)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        if (m_file)
            std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool capturing() const { return m_file && m_saved >= 0; }

    // Ends the capture and returns what was written.
    std::string finish() {
        restore();
        std::string text;
        if (!m_file)
            return text;
        std::rewind(m_file);
        char buffer[4096];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            text.append(buffer, read);
        return text;
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file = std::tmpfile();
    int m_saved = ::dup(STDERR_FILENO);
};

}  // namespace

TEST(BiffDamage, EachFaultGetsAPlainReason) {
    const std::string good = xls::File(BigBook());
    const std::string stream = BigBook().stream();

    std::string fatLoop = good;  // the workbook stream's first sector leads back to itself
    Put32(fatLoop, 512 + 512 * Le32(good, 76), 0);

    std::string treeLoop = xls::CompoundFile({{u"Other", std::string(100, 'o')}});
    Put32(treeLoop, 512 + 512 * Le32(treeLoop, 48) + 128 + 72, 1);  // entry 1's right sibling is itself

    std::string badOffset = stream;  // the second sheet's listed position points at a number
    const size_t secondSheet = stream.find(std::string("\x85\x00", 2), stream.find(std::string("\x85\x00", 2)) + 1);
    Put32(badOffset, secondSheet + 4, static_cast<uint32_t>(stream.size() - 40));

    std::string sameOffset = stream;  // both sheets listed at the first one's place
    const size_t firstSheet = stream.find(std::string("\x85\x00", 2));
    Put32(sameOffset, secondSheet + 4, Le32(stream, firstSheet + 4));

    xls::Workbook pastStrings;  // a string cell whose index is past the one shared string
    pastStrings.strings = {{u"one"}};
    pastStrings.sheets = {{u"S", 0, 0, 0x0010, false, xls::LabelSst(0, 0, 0, 1)}};

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "is empty"},
        {"text", "Name,Amount\nApples,3\n", "is not an Excel 97-2003 workbook"},
        {"Excel 4 worksheet", xls::Rec(0x0409, xls::U16(0) + xls::U16(0x10) + xls::U16(0)), "older than Excel 5"},
        {"another Office document", xls::CompoundFile({{u"WordDocument", std::string(5000, 'w')}}),
         "it is a Word document, not a workbook."},
        {"tree of entries in a circle", treeLoop, "holds no workbook"},
        {"cut inside the header", good.substr(0, 300), "ends inside its header"},
        {"cut in the middle", good.substr(0, good.size() / 2), "damaged"},
        {"sector chain in a circle", fatLoop, "runs in a circle"},
        {"sheet listed at the wrong place", xls::CompoundFile({{u"Workbook", badOffset}}), "sheet is not where"},
        {"two sheets at one place", xls::CompoundFile({{u"Workbook", sameOffset}}), "same place"},
        {"workbook stream cut inside a record",
         xls::CompoundFile({{u"Workbook", stream.substr(0, stream.size() - 30)}}), "runs past the end"},
        {"workbook stream cut after a whole record",
         xls::CompoundFile({{u"Workbook", stream.substr(0, stream.size() - 4)}}), "sheet ends too early"},
        {"globals without their end", xls::CompoundFile({{u"Workbook", stream.substr(0, 300)}}), "damaged"},
        {"string cell past the shared strings", xls::File(pastStrings),
         "the file is damaged (a cell refers to a shared string that is not there)"},
        {"Excel 4 stream inside a compound document",
         xls::CompoundFile({{u"Book", xls::Rec(0x0409, std::string(6, '\0'))}}), "older than Excel 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string description = FailureOf(c.bytes);
        EXPECT_NE(description.find(c.reason), std::string::npos) << description;
        EXPECT_EQ(description.rfind("/data/Budget.xls cannot be read: ", 0), 0u) << description;
    }
    EXPECT_EQ(FailureOf(good), "");
}

TEST(BiffDamage, MissingOrUnreadableFile) {
    const QString missing = testkit::MakeTempFolder() + QStringLiteral("/none.xls");
    try {
        OpenWorkbook(missing);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), FailureNumber::FileNotFound);
        EXPECT_TRUE(failure.description().contains(missing));
    }
}

TEST(BiffDamage, EveryCutAndEveryChangedByteEndsInAReaderOrAFailure) {
    // Anything else (a crash, another exception, a hang) fails this test.
    xls::Workbook small;
    small.strings = {{u"alpha"}, {u"beta", 2, 5}};
    small.maxRecord = 20;
    small.sheets = {{u"S", 0, 0, 0x0010, false,
                     xls::LabelSst(0, 0, 0, 1) + xls::MulRk(1, 0, {{0, 5}, {0, 9}}) + xls::FormulaSpecial(2, 0, 0, 0) +
                         xls::StringResult(u"x")}};
    for (const std::string& good : {xls::File(small), xls::File(BigBook())}) {
        for (size_t cut = 0; cut < good.size(); cut += 61)
            FailureOf(good.substr(0, cut));
        for (size_t at = 0; at < good.size(); at += 7) {
            for (char value : {'\x00', '\x01', '\x7F', '\xFF'}) {
                std::string bad = good;
                bad[at] = value;
                FailureOf(bad);
            }
        }
    }
}

// A damaged compound file opened by its path: the user hears of the damage from the reader's
// failure only, never from warnings on standard error that name no file.
TEST(BiffDamage, DamagedCompoundFilesAreToldByTheReaderAloneNotOnStandardError) {
    // One damages the file's allocation table, one fails a check of the directory.
    const std::string good = xls::File(BigBook());
    std::string directoryPastEnd = good;  // the directory starts past the file's end
    Put32(directoryPastEnd, 48, 0x00FFFFF0);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"directory past the end", directoryPastEnd},
        {"cut in the middle", good.substr(0, good.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testkit::MakeTempFolder() + QStringLiteral("/damaged.xls");
        testkit::WriteFileBytes(path, c.bytes);
        StderrCapture capture;
        ASSERT_TRUE(capture.capturing());
        std::string description;
        try {
            for (size_t i = 0; i < OpenWorkbook(path)->sheets().size(); ++i)
                testkit::SheetLines(path, i);
        } catch (const Failure& failure) {
            description = failure.description().toStdString();
        }
        const std::string written = capture.finish();
        EXPECT_EQ(description.rfind((path + QStringLiteral(" cannot be read: ")).toStdString(), 0), 0u) << description;
        EXPECT_EQ(written, "");
    }
}
