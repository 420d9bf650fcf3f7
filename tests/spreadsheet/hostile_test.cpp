// Tiny hostile workbooks that stand for gigabytes of cells or text: each is refused before its
// text is written, or read within bounds, and none makes the reading take more than 256 MB.
// Each case runs in a child process, whose peak memory the kernel reports.
#include "conversion/outputcap.h"
#include "spreadsheet/sheetexport.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/workbooklimits.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlsbwriter.h"
#include "xlswriter.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <string>

namespace tonalith::testkit {
namespace {

// AddressSanitizer's shadow memory and its quarantine of freed blocks add to every process's
// peak; the bound of 256 MB holds for the program as it is shipped.
#if defined(__SANITIZE_ADDRESS__)
constexpr long PeakLimitKb = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long PeakLimitKb = 512 * 1024;
#else
constexpr long PeakLimitKb = 256 * 1024;
#endif
#else
constexpr long PeakLimitKb = 256 * 1024;
#endif

struct ChildOutcome {
    int code = -1;  // 0: the expected words; 1: other words; 2: read without a failure
    long peakKb = 0;
};

// Opens the workbook and writes every sheet's text to nowhere, as the conversion does (laid out
// as spoken), within one workbook's bound; in a child, so that a fault cannot take the test with
// it.
ChildOutcome ReadInChild(const QString& path, const QString& expected) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 2;
        try {
            auto workbook = OpenWorkbook(path);
            uint64_t written = 0;
            for (size_t i = 0; i < workbook->sheets().size(); ++i)
                written += WriteSheetText(
                    *workbook, i, path, [](std::string_view, const std::string*) {}, OutputCapCheck(path, written),
                    SheetReading::AsShown, SheetLayout::Spoken);
        } catch (const Failure& failure) {
            code = failure.description().contains(expected) ? 0 : 1;
            if (code != 0)
                std::fprintf(stderr, "%s\n", failure.description().toUtf8().constData());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    ChildOutcome outcome;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        outcome.code = WEXITSTATUS(status);
        outcome.peakKb = usage.ru_maxrss;
    }
    return outcome;
}

std::string ColumnName(uint32_t column) {  // 0-based
    std::string name;
    for (uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

const std::string LongText(131000, 'a');  // about the most one cell holds

QString OdsCellOverEveryColumn(const QString& path, const char* rows) {
    return WriteOds(path,
                    std::string("<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"") + rows +
                        "\"><table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\">"
                        "<text:p>" +
                        LongText + "</text:p></table:table-cell></table:table-row></table:table>");
}

// A date said in words, repeated over nearly as many cells as a workbook may hold: each cell's
// spoken form costs memory where the file pays nothing for it.
QString OdsDateOverEveryColumn(const QString& path) {
    return WriteOds(path,
                    "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"250\">"
                    "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"date\" "
                    "office:date-value=\"2024-01-05T13:36:29\"><text:p>01/05/24 01:36 PM</text:p>"
                    "</table:table-cell></table:table-row></table:table>");
}

QString OdsManySheets(const QString& path) {
    std::string tables;
    for (int i = 0; i < 100000; ++i)
        tables += "<table:table table:name=\"S" + std::to_string(i) + "\"/>";
    return WriteOds(path, tables);
}

QString XlsxFarCorner(const QString& path) {
    Xlsx xlsx;
    xlsx.withSharedStrings = false;
    xlsx.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                    "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>z</t></is></c></row></sheetData>",
                    ""}};
    return xlsx.write(path);
}

// Sheets S2 to S`last`, each listed in the workbook and pointing at the first sheet's part.
void ListFirstSheetUpTo(Xlsx& xlsx, int last) {
    for (int i = 2; i <= last; ++i) {
        const std::string id = "rIdX" + std::to_string(i);
        xlsx.extraSheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 1) +
                            "\" r:id=\"" + id + "\"/>";
        xlsx.extraRelationships +=
            "<Relationship Id=\"" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/>";
    }
}

// A thousand sheet entries all pointing at one part whose cells repeat one long shared string.
QString XlsxOnePartManyTimes(const QString& path) {
    Xlsx xlsx;
    xlsx.sharedStrings = "<si><t>" + LongText + "</t></si>";
    std::string body = "<sheetData>";
    for (uint32_t row = 1; row <= 1000; ++row) {
        body += "<row r=\"" + std::to_string(row) + "\">";
        for (uint32_t column = 0; column < 9; ++column)
            body += "<c r=\"" + ColumnName(column) + std::to_string(row) + "\" t=\"s\"><v>0</v></c>";
        body += "</row>";
    }
    xlsx.sheets = {{"S1", body + "</sheetData>", ""}};
    ListFirstSheetUpTo(xlsx, 1000);
    return xlsx.write(path);
}

// Two parts of one name: the ODF content part twice, the second found by the name of the first.
QString ZipWithTwoPartsOfOneName(const QString& path) {
    Parts parts = OdsParts("<table:table table:name=\"First\"/>");
    Parts second = OdsParts("<table:table table:name=\"Second\"/>");
    parts.emplace_back("content.xmX", second.back().second);
    WriteZip(path, parts, true);
    std::string bytes = ReadFileBytes(path);
    for (size_t at = bytes.find("content.xmX"); at != std::string::npos; at = bytes.find("content.xmX", at))
        bytes.replace(at, 11, "content.xml");
    WriteFileBytes(path, bytes);
    return path;
}

// A small real workbook grown to 3 GB of nothing (a sparse file): only what it needs is read.
QString SparseXls(const QString& path) {
    QFile::remove(path);
    QFile::copy(QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/xls/kinds.xls"), path);
    const int fd = ::open(NativePath(path).constData(), O_WRONLY);
    if (fd >= 0) {
        [[maybe_unused]] const int grown = ::ftruncate(fd, off_t{3} << 30);
        ::close(fd);
    }
    return path;
}

TEST(HostileWorkbooks, AreRefusedOrReadWithinBounds) {
    const QString folder = MakeTempFolder();
    struct Case {
        const char* what;
        std::function<QString(const QString&)> make;
        const char* file;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"one long cell over every column", [](const QString& p) { return OdsCellOverEveryColumn(p, "1"); }, "wide.ods",
         0, "larger than 1 GB"},
        {"that row a million times", [](const QString& p) { return OdsCellOverEveryColumn(p, "1048576"); }, "tall.ods",
         0, "more cells than this program can read"},
        {"100,000 sheets", OdsManySheets, "sheets.ods", 0, "more than 10000 sheets"},
        {"a date over every column of 250 rows", OdsDateOverEveryColumn, "dates.ods", 2, ""},
        // Empty cells and rows cost no speech: the text is two cells' worth.
        {"a cell at the far corner", XlsxFarCorner, "corner.xlsx", 2, ""},
        {"one part behind a thousand sheets", XlsxOnePartManyTimes, "repeat.xlsx", 0, "larger than 1 GB"},
        {"two parts of one name", ZipWithTwoPartsOfOneName, "twice.ods", 0, "two parts named content.xml"},
        {"a sparse 3 GB workbook", SparseXls, "sparse.xls", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make(folder + QLatin1Char('/') + QString::fromUtf8(c.file));
        const ChildOutcome outcome = ReadInChild(path, QString::fromUtf8(c.says));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_LT(outcome.peakKb, PeakLimitKb);
        QFile::remove(path);
    }
}

// Workbooks of `sheets` sheets, of one cell each, in every kind that holds more than one sheet.
QString XlsxSheets(const QString& path, int sheets) {
    Xlsx xlsx;
    xlsx.sheets = {{"S1", RowsBody({{"a"}}), ""}};
    ListFirstSheetUpTo(xlsx, sheets);
    return xlsx.write(path);
}

QString XlsbSheets(const QString& path, int sheets) {
    xlsb::Xlsb book;
    book.sheets = {{"S1", 0, xlsb::RowHdr(0) + xlsb::Rk(0, xlsb::RkInteger(1))}};
    for (int i = 2; i <= sheets; ++i) {
        const std::string id = "rIdX" + std::to_string(i);
        book.extraBundles += xlsb::Xlsb::Bundle(0, id, "S" + std::to_string(i));
        book.extraRelationships +=
            "<Relationship Id=\"" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.bin\"/>";
    }
    return WriteZip(path, book.parts());
}

std::string OdfTables(int sheets) {
    std::string tables;
    for (int i = 0; i < sheets; ++i)
        tables += "<table:table table:name=\"S" + std::to_string(i) +
                  "\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p>"
                  "</table:table-cell></table:table-row></table:table>";
    return tables;
}

QString OdsSheets(const QString& path, int sheets) { return WriteOds(path, OdfTables(sheets)); }

QString FodsSheets(const QString& path, int sheets) {
    WriteFileBytes(path,
                   "<?xml version=\"1.0\"?><office:document "
                   "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                   "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
                   "<office:spreadsheet>" +
                       OdfTables(sheets) + "</office:spreadsheet></office:body></office:document>");
    return path;
}

QString XmlSpreadsheetSheets(const QString& path, int sheets) {
    std::string text =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";
    for (int i = 0; i < sheets; ++i)
        text += "<Worksheet ss:Name=\"S" + std::to_string(i) +
                "\"><Table><Row><Cell><Data ss:Type=\"String\">a</Data></Cell></Row></Table></Worksheet>";
    WriteFileBytes(path, text + "</Workbook>");
    return path;
}

QString XlsSheets(const QString& path, int sheets) {
    xls::Workbook book;
    for (int i = 0; i < sheets; ++i) {
        const std::string number = std::to_string(i);
        book.sheets.push_back(
            {u"S" + std::u16string(number.begin(), number.end()), 0, 0, 0x0010, false, xls::Number(0, 0, 0, 1)});
    }
    WriteFileBytes(path, xls::File(book));
    return path;
}

// Every reader takes as many sheets as the ceiling and no more, refusing in the same words, and
// keeps to the memory bound at the ceiling.
TEST(HostileWorkbooks, EveryReaderHasTheSameSheetCeiling) {
    const QString folder = MakeTempFolder();
    struct Kind {
        const char* file;
        QString (*make)(const QString&, int);
    };
    const Kind kinds[] = {
        {"sheets.xlsx", XlsxSheets}, {"sheets.xlsb", XlsbSheets},          {"sheets.ods", OdsSheets},
        {"sheets.fods", FodsSheets}, {"sheets.xml", XmlSpreadsheetSheets}, {"sheets.xls", XlsSheets},
    };
    const int ceiling = static_cast<int>(limits::MaxSheets);
    for (const Kind& kind : kinds) {
        for (const int sheets : {ceiling, ceiling + 1}) {
            SCOPED_TRACE(std::string(kind.file) + ", " + std::to_string(sheets) + " sheets");
            const QString path = kind.make(folder + QLatin1Char('/') + QString::fromUtf8(kind.file), sheets);
            const ChildOutcome outcome = ReadInChild(path, QStringLiteral("it holds more than 10000 sheets, more than "
                                                                          "this program can read."));
            EXPECT_EQ(outcome.code, sheets > ceiling ? 0 : 2);
            EXPECT_LT(outcome.peakKb, PeakLimitKb);
            QFile::remove(path);
        }
    }
}

}  // namespace
}  // namespace tonalith::testkit
