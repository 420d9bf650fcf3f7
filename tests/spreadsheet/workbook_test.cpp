// Opening by content: every file that cannot be read gets a plain reason that names it, and
// a workbook under the wrong name is still read for what it is.
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/failure.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace tonalith {
namespace {

// Builds a file for each way a path can fail to be a readable workbook, opens it with OpenWorkbook
// and reads every sheet, then checks the Failure text. The text must start with the path and "
// cannot be read: " and must contain the case's reason. smallXlsxBytes writes a one-sheet workbook
// to a temporary folder and returns its bytes. Those bytes give both the truncated case and the
// content put under misleading names. The renaming test expects the same rows whatever the
// extension. The legacy compound file test only requires that any failure names the path.
std::string smallXlsxBytes() {
    testkit::Xlsx xlsx;
    xlsx.sheets = {{"Sheet1", testkit::RowsBody({{"a", "b"}, {"c"}}), ""}};
    return testkit::ReadFileBytes(xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/model.xlsx")));
}

// One refused input. The name's extension is part of what is tested. make creates the file at the
// given path, or does nothing for the missing case. reason is a fragment that the failure text
// must contain.
struct RefusedCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* reason;
};

TEST(WorkbookFile, FilesThatCannotBeReadSayWhy) {
    // Turns fixed bytes into a make function. Content is captured by value, so each returned
    // lambda outlives the call that built it.
    const auto bytes = [](std::string content) {
        return [content](const QString& path) { testkit::WriteFileBytes(path, content); };
    };
    // Reasons are matched as substrings, so several cases pin only the start of a longer message.
    const std::vector<RefusedCase> cases = {
        {"missing.xlsx", [](const QString&) {}, "the file does not exist."},
        {"folder.xlsx", [](const QString& path) { QDir().mkpath(path); }, "it is a folder, not a file."},
        {"pipe.csv", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         "it is not a regular file."},
        {"empty.xlsx", bytes(""), "the file is empty."},
        {"truncated.xlsx", bytes(smallXlsxBytes().substr(0, 300)), "damaged or incomplete"},
        {"corrupt.xlsx",
         [](const QString& path) {
             // The relationships part stops partway through its first tag, so the expected reason
             // is about XML that is not well-formed, not about a missing workbook.
             testkit::WriteZip(path, {{"_rels/.rels", "<Relationships"}, {"xl/workbook.xml", "<workbook/>"}});
         },
         "is not well-formed XML"},
        {"locked.xlsx",
         [](const QString& path) {
             // A compound file whose streams are named EncryptionInfo and EncryptedPackage must be
             // reported as password-protected, though both streams hold only filler bytes.
             testkit::WriteCompoundFile(path,
                                        {{"EncryptionInfo", std::string(64, '\x04')}, {"EncryptedPackage", "xyz"}});
         },
         "it is password-protected."},
        {"letter.xls",
         [](const QString& path) {
             // A compound file with only a WordDocument stream, under an .xls name, must be named
             // as a Word document.
             testkit::WriteCompoundFile(path, {{"WordDocument", "abc"}});
         },
         "it is a Word document, not a workbook."},
        {"picture.xlsx", bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"), "it is a PNG image, not a workbook."},
        {"notes.xlsx", bytes("just,some\ntext,here\n"), "it holds plain text, not the workbook its name says"},
        {"page.xls", bytes("<html><body><table><tr><td>1</td></tr></table></body></html>"), "it is a web page (HTML)"},
        {"archive.xlsx",
         [](const QString& path) {
             // A zip with no content-types part, no relationships and no workbook part.
             testkit::WriteZip(path, {{"readme.txt", "hello"}});
         },
         "it is a zip archive, not a workbook."},
        {"letter.ods",
         [](const QString& path) {
             // The mimetype entry names the text kind of OpenDocument, and the message repeats
             // that kind in parentheses.
             testkit::WriteZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"}});
         },
         "it is an OpenDocument file of another kind (text), not a spreadsheet."},
        {"binary.xlsx",
         [](const QString& path) {
             // Starts from the default xlsx parts and retargets the relationship in parts[1] from
             // workbook.xml to workbook.bin. 12 is the length of "workbook.xml", so the name is
             // swapped exactly. No workbook.bin part is added.
             testkit::Parts parts = testkit::Xlsx{}.parts();
             parts[1].second.replace(parts[1].second.find("workbook.xml"), 12, "workbook.bin");
             testkit::WriteZip(path, parts);
         },
         "it is a zip archive, but holds no Excel workbook."},
        {"cut.xlsb",
         [](const QString& path) {
             // Same retargeting, but a workbook.bin is added whose record header declares a length
             // longer than the five bytes after it. The reason names that part.
             testkit::Parts parts = testkit::Xlsx{}.parts();
             parts[1].second.replace(parts[1].second.find("workbook.xml"), 12, "workbook.bin");
             parts.emplace_back("xl/workbook.bin", "\x9C\x01\x40sheet");
             testkit::WriteZip(path, parts);
         },
         "the file is damaged (the part ends inside a record in xl/workbook.bin)."},
        {"nested.xml",
         bytes("<?xml version=\"1.0\"?><export><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>"
               "</export>"),
         "it is an XML document (its root element is <export>), not a workbook."},
        {"notes.xml", bytes("<config><a/></config>"),
         "it is an XML document (its root element is <config>), not a workbook."},
        // A workbook with a document type declaration is refused for what it is, whatever
        // elements (a <Table>) it holds.
        {"declared.xml",
         bytes("<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a \"b\">]>"
               "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table/></Worksheet>"
               "</Workbook>"),
         "it holds a document type declaration, which this program refuses to keep the file from reading other "
         "files."},
        {"declared.fods",
         bytes("<?xml version=\"1.0\"?><!DOCTYPE office:document SYSTEM \"file:///etc/passwd\">"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"),
         "it holds a document type declaration"},
        {"bomb.xlsx",
         [](const QString& path) {
             testkit::Xlsx xlsx;
             // An empty sheetData followed by 24 MiB of spaces makes a sheet part far larger than
             // its content needs. The expected reason calls it a zip bomb.
             xlsx.sheets = {{"Sheet1", "<sheetData/>" + std::string(24 << 20, ' '), ""}};
             xlsx.write(path);
         },
         "looks like a zip bomb"},
        {"noise.dat", bytes(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string(100, '\0')),
         "it is not a workbook this program can read."},
    };
    // Each case gets a fresh temporary folder, so no case sees a file or folder left by another.
    for (const RefusedCase& c : cases) {
        const QString path = testkit::MakeTempFolder() + QLatin1Char('/') + QLatin1String(c.name);
        c.make(path);
        try {
            // Opening alone may succeed. Reading every sheet makes faults inside sheet parts count
            // too, and getting through both is a test failure.
            auto workbook = OpenWorkbook(path);
            for (size_t i = 0; i < workbook->sheets().size(); ++i)
                testkit::SheetLines(path, i);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Failure& failure) {
            const QString text = failure.description();
            // Every refusal begins with the full path, then " cannot be read: ", then the reason.
            EXPECT_TRUE(text.startsWith(path + QStringLiteral(" cannot be read: "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << c.name << ": " << text.toStdString();
        }
    }
}

// The xlsx bytes go under an .xls name, an .ods name and a name with no extension. Each must give
// the same two rows, with the short second row padded by a tab to the width of the first.
TEST(WorkbookFile, ContentDecidesNotTheName) {
    // Renamed workbooks are read for what they are.
    const QString folder = testkit::MakeTempFolder();
    const std::string xlsx = smallXlsxBytes();
    for (const char* name : {"renamed.xls", "renamed.ods", "renamed"}) {
        testkit::WriteFileBytes(folder + QLatin1Char('/') + QLatin1String(name), xlsx);
        EXPECT_EQ(testkit::SheetLines(folder + QLatin1Char('/') + QLatin1String(name)),
                  (std::vector<std::string>{"a\tb", "c\t"}))
            << name;
    }
    // Tab-separated text under an .xls name is read as a one-row table. Comma-separated text under
    // an .xlsx name (notes.xlsx above) is refused as plain text.
    testkit::WriteFileBytes(folder + QStringLiteral("/table.xls"), "x\ty\n");
    EXPECT_EQ(testkit::SheetLines(folder + QStringLiteral("/table.xls")), std::vector<std::string>{"x\ty"});
}

TEST(WorkbookFile, LegacyCompoundFilesGoToTheLegacyReader) {
    // Whatever that reader makes of this stream, the answer names the file.
    const QString path = testkit::WriteCompoundFile(testkit::MakeTempFolder() + QStringLiteral("/old.xls"),
                                                    {{"Workbook", std::string(16, '\0')}});
    // There is no ADD_FAILURE after the reads: unlike the refused cases, a successful read is
    // allowed here.
    try {
        auto workbook = OpenWorkbook(path);
        for (size_t i = 0; i < workbook->sheets().size(); ++i)
            testkit::SheetLines(path, i);
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().startsWith(path)) << failure.description().toStdString();
    }
}

}  // namespace
}  // namespace tonalith
