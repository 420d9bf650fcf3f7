// Text past the last row or column a sheet can hold: every reader tells it in the same words,
// naming the limit it passed, rather than leave the text out; empty cells and rows past the
// limits lose nothing and are read past.
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlsbwriter.h"
#include "xlswriter.h"

#include "common/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

// Each message follows the path and " cannot be read: ", as checked at the end of the test.
const char* const PastRow = "it has text past row 1,048,576, the last row a sheet can hold.";
const char* const PastColumn = "it has text past column 16,384, the last column a sheet can hold.";
// Files of the xls kind have a lower column limit, 256, and their own message for it.
const char* const PastXlsColumn = "it has text past column 256, the last column a sheet can hold.";

// Each maker writes one small workbook into the folder and returns its path.
using Maker = std::function<QString(const QString& folder)>;

// The bytes are written exactly as given. 16384 commas make 16385 fields, so "far" falls in column
// 16385.
Maker Delimited(std::string bytes) {
    return [bytes](const QString& folder) {
        const QString path = folder + QStringLiteral("/book.csv");
        testkit::WriteFileBytes(path, bytes);
        return path;
    };
}

std::string OdsRow(const std::string& cells, const std::string& attributes = {}) {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}
// An empty text gives a cell with no paragraph at all, so the cell holds nothing.
std::string OdsCell(const std::string& text, const std::string& attributes = {}) {
    return "<table:table-cell" + attributes + ">" + (text.empty() ? "" : "<text:p>" + text + "</text:p>") +
           "</table:table-cell>";
}
// Unlike the table in odf_test.cpp, this table has no column declaration, so only the rows decide
// the sheet's width.
Maker Ods(std::string rows) {
    return [rows](const QString& folder) {
        return testkit::WriteOds(folder + QStringLiteral("/book.ods"),
                                 "<table:table table:name=\"S\">" + rows + "</table:table>");
    };
}

// An empty reference leaves out the r attribute, so the cell's position follows from the cell
// before it.
std::string XlsxText(const std::string& reference, const std::string& text) {
    return "<c" + (reference.empty() ? "" : " r=\"" + reference + "\"") + " t=\"inlineStr\"><is><t>" + text +
           "</t></is></c>";
}
Maker Xlsx(std::string sheetData) {
    return [sheetData](const QString& folder) {
        testkit::Xlsx xlsx;
        xlsx.sheets = {{"S", "<sheetData>" + sheetData + "</sheetData>", ""}};
        return xlsx.write(folder + QStringLiteral("/book.xlsx"));
    };
}

// The records are passed as they are, as the body of the only sheet.
Maker Xlsb(std::string records) {
    return [records](const QString& folder) {
        testkit::xlsb::Xlsb book;
        book.sheets = {{"S", 0, records}};
        return book.write(folder + QStringLiteral("/book.xlsb"));
    };
}

Maker XmlSpreadsheet(std::string rows) {
    return [rows](const QString& folder) {
        const QString path = folder + QStringLiteral("/book.xml");
        testkit::WriteFileBytes(path,
                                "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                                "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                                "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                                "<Worksheet ss:Name=\"S\"><Table>" +
                                    rows + "</Table></Worksheet></Workbook>");
        return path;
    };
}
// Attributes are appended right after the tag name and need a leading space.
std::string XmlCell(const std::string& text, const std::string& attributes = {}) {
    return "<Cell" + attributes + "><Data ss:Type=\"String\">" + text + "</Data></Cell>";
}

Maker Xls(std::string cells) {
    return [cells](const QString& folder) {
        namespace xls = testkit::xls;
        xls::Workbook book;
        book.sheets = {xls::Sheet{u"S", 0, 0, 0x0010, false, cells}};
        const QString path = folder + QStringLiteral("/book.xls");
        testkit::WriteFileBytes(path, xls::File(book));
        return path;
    };
}

TEST(SheetEdge, TextPastTheLastRowOrColumnIsToldByEveryReader) {
    namespace xlsb = testkit::xlsb;
    namespace xls = testkit::xls;
    struct Case {
        const char* what;
        Maker make;
        const char* says;  // nullptr: read, giving `lines`
        Lines lines;
    };
    // Worked edges: "a" plus 16383 covered cells fill 16384 columns, so "far" is the 16385th. One
    // row plus 1048576 repeats of "b" is 1048577 rows. A row spanning 1048575 more covers 1048576
    // rows, so the next one is 1048577. Index 16380 merged four across ends at 16384. xlsb
    // positions are zero-based, so column 16384 and row 1 << 20 are each one past the limit. MulRk
    // from column 255 puts its second number at 256, past IV.
    const std::vector<Case> cases = {
        {"csv: text in column 16,385", Delimited(std::string(16384, ',') + "far\n"), PastColumn, {}},

        {"ods: text repeated past the last column",
         Ods(OdsRow(OdsCell("z", " table:number-columns-repeated=\"99999999999\""))),
         PastColumn,
         {}},
        {"ods: text after empty cells up to the last column",
         Ods(OdsRow(OdsCell("", " table:number-columns-repeated=\"16384\"") + OdsCell("far"))),
         PastColumn,
         {}},
        {"ods: text after covered cells up to the last column",
         Ods(OdsRow(OdsCell("a") + "<table:covered-table-cell table:number-columns-repeated=\"16383\"/>" +
                    OdsCell("far"))),
         PastColumn,
         {}},
        {"ods: text after empty rows up to the last row",
         Ods(OdsRow(OdsCell(""), " table:number-rows-repeated=\"4000000000\"") + OdsRow(OdsCell("late"))),
         PastRow,
         {}},
        {"ods: a row of text repeated past the last row",
         Ods(OdsRow(OdsCell("a")) + OdsRow(OdsCell("b"), " table:number-rows-repeated=\"1048576\"")),
         PastRow,
         {}},
        {"ods: text in the last column, then empty cells and rows repeated far past the limits",
         Ods(OdsRow(OdsCell("", " table:number-columns-repeated=\"16383\"") + OdsCell("edge") +
                    OdsCell("", " table:number-columns-repeated=\"99999\"")) +
             OdsRow(OdsCell("", " table:number-columns-repeated=\"99999\""),
                    " table:number-rows-repeated=\"1048576\"") +
             OdsRow("<table:covered-table-cell table:number-columns-repeated=\"99999\"/>")),
         nullptr,
         {"edge"}},

        {"xlsx: a cell past column XFD", Xlsx("<row r=\"1\">" + XlsxText("XFE1", "far") + "</row>"), PastColumn, {}},
        {"xlsx: a cell past row 1,048,576",
         Xlsx("<row r=\"1048577\">" + XlsxText("A1048577", "late") + "</row>"),
         PastRow,
         {}},
        {"xlsx: a cell past both", Xlsx(XlsxText("XFE1048577", "late")), PastRow, {}},
        {"xlsx: a cell with no reference after XFD1",
         Xlsx("<row r=\"1\">" + XlsxText("XFD1", "edge") + XlsxText("", "far") + "</row>"),
         PastColumn,
         {}},
        {"xlsx: a row with no number after the last",
         Xlsx("<row r=\"1048576\"/><row>" + XlsxText("", "late") + "</row>"),
         PastRow,
         {}},
        {"xlsx: a row number far past the last",
         Xlsx("<row r=\"99999999999\">" + XlsxText("", "late") + "</row>"),
         PastRow,
         {}},
        {"xlsx: empty cells and rows past the limits",
         Xlsx("<row r=\"1\">" + XlsxText("A1", "a") + "<c r=\"XFE1\" s=\"0\"/><c t=\"inlineStr\"><is><t></t></is></c>" +
              "</row><row r=\"1048577\"><c r=\"B1048577\"/></row>"),
         nullptr,
         {"a"}},

        {"xlsb: a cell past the last column", Xlsb(xlsb::RowHdr(0) + xlsb::St(16384, "far")), PastColumn, {}},
        {"xlsb: a cell past the last row", Xlsb(xlsb::RowHdr(1u << 20) + xlsb::St(0, "late")), PastRow, {}},
        {"xlsb: blank cells past the limits",
         Xlsb(xlsb::RowHdr(0) + xlsb::St(0, "a") + xlsb::Blank(20000) + xlsb::RowHdr(1u << 20) + xlsb::Blank(0)),
         nullptr,
         {"a"}},

        {"xml: a row past the last",
         XmlSpreadsheet("<Row ss:Index=\"1048577\">" + XmlCell("late") + "</Row>"),
         PastRow,
         {}},
        {"xml: a row after spanned rows up to the last",
         XmlSpreadsheet("<Row ss:Span=\"1048575\"/><Row>" + XmlCell("late") + "</Row>"),
         PastRow,
         {}},
        {"xml: a cell past the last column",
         XmlSpreadsheet("<Row>" + XmlCell("far", " ss:Index=\"16385\"") + "</Row>"),
         PastColumn,
         {}},
        {"xml: a cell after a merged area up to the last column",
         XmlSpreadsheet("<Row>" + XmlCell("edge", " ss:Index=\"16380\" ss:MergeAcross=\"4\"") + XmlCell("far") +
                        "</Row>"),
         PastColumn,
         {}},
        {"xml: empty rows, cells and column styles past the limits",
         XmlSpreadsheet("<Column ss:Index=\"16384\" ss:Span=\"5\" ss:Width=\"9\"/><Row>" + XmlCell("a") +
                        "<Cell ss:Index=\"20000\"/></Row><Row ss:Index=\"1048577\"/>"),
         nullptr,
         {"a"}},

        {"xls: text past column IV", Xls(xls::Label(0, 256, 0, u"far")), PastXlsColumn, {}},
        {"xls: numbers running past column IV",
         Xls(xls::MulRk(0, 255, {{0, xls::RkInteger(1)}, {0, xls::RkInteger(2)}})),
         PastXlsColumn,
         {}},
        {"xls: blank cells past column IV", Xls(xls::Label(0, 0, 0, u"a") + xls::Blank(0, 300, 0)), nullptr, {"a"}},
    };
    // Each case builds its own file in a new folder.
    for (const Case& c : cases) {
        // Every expectation made inside this iteration is labelled with the case's description.
        SCOPED_TRACE(c.what);
        const QString path = c.make(testkit::MakeTempFolder());
        try {
            const Lines lines = testkit::SheetLines(path);
            // Reaching this line means reading did not throw, which is only right for a case with
            // no expected message.
            EXPECT_EQ(c.says, nullptr) << "read without a word";
            if (!c.says) {
                EXPECT_EQ(lines, c.lines);
            }
        } catch (const Failure& failure) {
            // An ASSERT here ends the whole test, not just this case, at the first failure nobody
            // expected.
            ASSERT_NE(c.says, nullptr) << failure.description().toStdString();
            // The expected description joins the path, the fixed wording and the limit message.
            EXPECT_EQ(failure.description(), path + QStringLiteral(" cannot be read: ") + QString::fromUtf8(c.says));
        }
    }
}

}  // namespace
}  // namespace tonalith
