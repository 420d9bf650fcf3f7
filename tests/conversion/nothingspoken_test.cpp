// A workbook none of whose sheets gave anything to say gets no MP3: a silent one would pass for
// a conversion and replace a good MP3 from an earlier run. When its sheets could not be read it
// failed, for them; when they are all empty it has nothing to say. Each is said in its own words,
// and the folder is left as it was.
#include "conversion/extraction.h"
#include "conversion/runreport.h"
#include "runkit.h"
#include "spreadsheet/xlsbwriter.h"
#include "support/testenv.h"
#include "support/watchingdialogs.h"
#include "support/workbookfiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tonalith::testkit {
namespace {

namespace x = xlsb;

// Unreadable expects a failure whose reason holds says; NothingToSay expects no failure at all,
// only the nothing-to-say mark.
enum class Outcome { Unreadable, NothingToSay };

// make writes a file named file into the folder, and says is checked only for the Unreadable
// outcome, so it is empty for the others.
struct Case {
    const char* what;
    const char* file;
    std::function<void(const QString&)> make;
    Outcome outcome;
    const char* says;  // within the reason of an unreadable one
};

void Bytes(const QString& path, const std::string& bytes) { WriteFileBytes(path, bytes); }

// The body is captured by value, so the writer still holds it when the case is run long after this
// call. The sheet's strings are inline, with no shared strings.
std::function<void(const QString&)> XlsxOf(const std::string& body) {
    return [body](const QString& path) {
        Xlsx xlsx;
        xlsx.withSharedStrings = false;
        xlsx.sheets = {{"Sheet1", body, ""}};
        xlsx.write(path);
    };
}

// One binary sheet named Sheet1 whose record stream is exactly the records given, zipped from the
// workbook's parts.
std::function<void(const QString&)> XlsbOf(const std::string& records) {
    return [records](const QString& path) {
        x::Xlsb book;
        book.sheets = {{"Sheet1", 0, records}};
        WriteZip(path, book.parts());
    };
}

// The same eight bytes (two zero 32-bit values) open each cell record below, so that only what
// follows them is cut short or runs over.
const std::string CellHead = x::U32(0) + x::U32(0);

const Case Cases[] = {
    {"a zip bomb", "bomb.xlsx",
     [](const QString& path) {
         Xlsx xlsx;
         // 24 << 20 is 25,165,824 spaces after an empty sheetData; they compress to very little,
         // and the sheet must be refused as a zip bomb rather than expanded.
         xlsx.sheets = {{"Sheet1", "<sheetData/>" + std::string(24 << 20, ' '), ""}};
         xlsx.write(path);
     },
     Outcome::Unreadable, "zip bomb"},
    {"ten million cells", "cells.ods",
     [](const QString& path) {
         // 1000 repeated rows of 16384 repeated cells come to 16,384,000 cells from a few hundred
         // bytes of XML.
         WriteOds(path,
                  "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"1000\">"
                  "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\">"
                  "<text:p>a</text:p></table:table-cell></table:table-row></table:table>");
     },
     Outcome::Unreadable, "more cells than this program can read"},
    {"a document type declaration", "declared.xml",
     [](const QString& path) {
         // Any DOCTYPE, here one with an internal entity, must be refused before the workbook
         // inside is read.
         Bytes(path,
               "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a \"b\">]>"
               "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table/></Worksheet>"
               "</Workbook>");
     },
     Outcome::Unreadable, "document type declaration"},
    {"a row past the last", "late.xlsx",
     XlsxOf("<sheetData><row r=\"1048577\"><c r=\"A1048577\" t=\"inlineStr\"><is><t>late</t></is></c></row>"
            "</sheetData>"),
     Outcome::Unreadable, "1,048,576"},
    {"an .xlsb record cut off", "cut.xlsb", XlsbOf(x::RowHdr(0) + x::Header(6, 100) + "short"), Outcome::Unreadable,
     "the part ends inside a record"},
    {"an .xlsb cell too short", "short.xlsb", XlsbOf(x::RowHdr(0) + x::Rec(5, CellHead + "1234")), Outcome::Unreadable,
     "ends too early"},
    {"an .xlsb string past its record", "long.xlsb", XlsbOf(x::RowHdr(0) + x::Rec(6, CellHead + x::U32(50) + "ab")),
     Outcome::Unreadable, "runs past its end"},
    {"an .xlsb shared string not there", "sst.xlsb", XlsbOf(x::RowHdr(0) + x::Isst(0, 5)), Outcome::Unreadable,
     "shared string that is not there"},
    {"a CSV of 25 million commas", "commas.csv", [](const QString& path) { Bytes(path, std::string(25000000, ',')); },
     Outcome::NothingToSay, ""},
    {"every sheet empty", "empty.xlsx",
     [](const QString& path) {
         Xlsx xlsx;
         // A row element with no cells counts as empty, just like an empty sheetData.
         xlsx.sheets = {{"One", "<sheetData/>", ""}, {"Two", "<sheetData><row r=\"3\"/></sheetData>", ""}};
         xlsx.write(path);
     },
     Outcome::NothingToSay, ""},
    {"an empty CSV", "empty.csv", [](const QString& path) { Bytes(path, ""); }, Outcome::NothingToSay, ""},
    {"a CSV of blank fields", "blank.csv", [](const QString& path) { Bytes(path, ",,\n , \n\n"); },
     Outcome::NothingToSay, ""},
    {"a sheet that points at a part that is not a sheet", "styles.xlsx",
     [](const QString& path) {
         Xlsx xlsx;
         // The workbook lists only this one sheet entry, and its target is not a sheet, so no
         // sheet gives any text.
         xlsx.extraSheets = "<sheet name=\"Styles\" sheetId=\"1\" r:id=\"rId1\"/>";
         xlsx.write(path);
     },
     Outcome::NothingToSay, ""},
};

// Each case gets its own folder and its own host and report, so no case sees another's files or
// failures.
TEST(NothingSpoken, NoMp3AndItsOwnWordsForEachKind) {
    const StandInStages standIn;
    StagesWith stages(standIn);
    stages.onExtract = [](const QString& path, const QString& folder, const auto& setText) {
        return ReturnDocumentString(path, folder, setText);
    };
    WatchingDialogs dialogs([] {});  // the error reports of the sheets that could not be read
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const QString folder = MakeTempFolder(QStringLiteral("nothing"));
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.file);
        c.make(path);
        ReportingHost host;
        host.items = {path};
        RunConversion(host, stages);

        ASSERT_EQ(host.report.workbooks.size(), 1u);
        const WorkbookReport& book = host.report.workbooks[0];
        EXPECT_FALSE(book.made());
        EXPECT_FALSE(book.partlyConverted());
        // The folder still holds only the workbook: no MP3 and no leftover file.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromUtf8(c.file)});
        const QString closing = DoneMessage(host.report);
        if (c.outcome == Outcome::NothingToSay) {
            EXPECT_TRUE(book.nothingToSay);
            EXPECT_TRUE(book.failures.empty());
            // The closing message names the nothing-to-say reason in brackets, then the path on
            // its own line after a CRLF.
            EXPECT_TRUE(closing.contains(QStringLiteral("nothing to say (") + NothingToSay +
                                         QStringLiteral("), for:\r\n") + path))
                << closing.toStdString();
        } else {
            EXPECT_FALSE(book.nothingToSay);
            ASSERT_FALSE(book.failures.empty());
            EXPECT_EQ(book.failures[0].kind, FailureKind::Unreadable);
            EXPECT_TRUE(FailureText(book.failures[0]).contains(QString::fromUtf8(c.says)))
                << FailureText(book.failures[0]).toStdString();
            EXPECT_TRUE(closing.contains(QStringLiteral("No MP3 file was made for:\r\n") + path))
                << closing.toStdString();
            // A workbook whose only sheets failed is not listed as converted without them, because
            // nothing of it was converted.
            EXPECT_FALSE(closing.contains(QStringLiteral("Converted without the sheets")));
        }
    }
}

// Some sheets spoken and some not read: that alone is a partly converted workbook.
TEST(NothingSpoken, OneSpokenSheetBesideAnUnreadableOneIsPartlyConverted) {
    const StandInStages standIn;
    StagesWith stages(standIn);
    stages.onExtract = [](const QString& path, const QString& folder, const auto& setText) {
        return ReturnDocumentString(path, folder, setText);
    };
    WatchingDialogs dialogs([] {});
    const QString folder = MakeTempFolder(QStringLiteral("partly"));
    Xlsx xlsx;
    xlsx.withSharedStrings = false;
    // One sheet is spoken, one has a row past the last allowed row, and one is empty; only the bad
    // one may count as unreadable.
    xlsx.sheets = {{"Good", RowsBody({{"spoken"}}), ""},
                   {"Bad",
                    "<sheetData><row r=\"1048577\"><c r=\"A1048577\" t=\"inlineStr\"><is><t>x</t></is></c>"
                    "</row></sheetData>",
                    ""},
                   {"Empty", "<sheetData/>", ""}};
    ReportingHost host;
    host.items = {xlsx.write(folder + QStringLiteral("/Mixed.xlsx"))};
    RunConversion(host, stages);
    ASSERT_EQ(host.report.workbooks.size(), 1u);
    const WorkbookReport& book = host.report.workbooks[0];
    EXPECT_TRUE(book.made());
    EXPECT_TRUE(book.partlyConverted());
    ASSERT_EQ(book.unreadableSheets.size(), 1u);
    // The empty sheet is neither a failure nor listed, so the partial conversion comes from the
    // Bad sheet alone.
    EXPECT_EQ(book.unreadableSheets[0].sheet, QStringLiteral("Bad"));
}

}  // namespace
}  // namespace tonalith::testkit
