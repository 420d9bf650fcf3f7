// Excel's XML Spreadsheet 2003 and flat OpenDocument: what each cell shows, how sheets and
// their visibility are found, and which files are taken for them by their content.
#include "spreadsheet/workbook.h"
#include "spreadsheet/xmlss/xmlssworkbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/failure.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

// The default namespace and the ss prefix name the same spreadsheet namespace, so ss:Type and
// unprefixed names both resolve there; writeXml appends the body and the closing Workbook tag.
const char* const Head =
    "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:html=\"http://www.w3.org/TR/REC-html40\">";

std::string styles(const std::string& inner) { return "<Styles>" + inner + "</Styles>"; }
// The Parent attribute and the NumberFormat are left out when empty, so a style may only inherit,
// or set nothing.
std::string style(const std::string& id, const std::string& format, const std::string& parent = {}) {
    return "<Style ss:ID=\"" + id + "\"" + (parent.empty() ? "" : " ss:Parent=\"" + parent + "\"") + ">" +
           (format.empty() ? "" : "<NumberFormat ss:Format=\"" + format + "\"/>") + "</Style>";
}
// Options such as WorksheetOptions go after the Table, inside the Worksheet.
std::string sheet(const std::string& name, const std::string& rows, const std::string& options = {}) {
    return "<Worksheet ss:Name=\"" + name + "\"><Table>" + rows + "</Table>" + options + "</Worksheet>";
}
// attributes must start with a space, as every caller's do.
std::string cell(const std::string& type, const std::string& value, const std::string& attributes = {}) {
    return "<Cell" + attributes + "><Data ss:Type=\"" + type + "\">" + value + "</Data></Cell>";
}

// The file goes into the folder testkit::MakeTempFolder gives, under the given name; the body must
// hold balanced elements, since Head opens the root.
QString writeXml(const std::string& body, const char* name = "book.xml") {
    const QString path = testkit::MakeTempFolder() + QLatin1Char('/') + QLatin1String(name);
    testkit::WriteFileBytes(path, Head + body + "</Workbook>");
    return path;
}

TEST(XmlSpreadsheet, NamedFormatsStandForExcelsCodes) {
    // Each shown through the renderer, so a wrong code shows as wrong text.
    struct Case {
        const char* format;
        const char* type;
        const char* value;
        const char* shown;
    };
    // Currency puts a negative in parentheses, so -1234.5 shows as ($1,234.50). Yes/No, True/False
    // and On/Off show zero as the false word and any other value, -3 or 0.5, as the true one, in
    // any letter case. "0.000" is not a name and is taken as an Excel code.
    const Case cases[] = {
        {"General Number", "Number", "1234.5", "1234.5"},
        {"General Date", "DateTime", "2024-01-15T13:05:00.000", "1/15/2024 13:05"},
        {"Long Date", "DateTime", "2024-01-05T00:00:00.000", "Friday, January 5, 2024"},
        {"Medium Date", "DateTime", "2024-01-05T00:00:00.000", "5-Jan-24"},
        {"Short Date", "DateTime", "2024-01-05T00:00:00.000", "1/5/2024"},
        {"Long Time", "DateTime", "1899-12-31T13:05:09.000", "1:05:09 PM"},
        {"Medium Time", "DateTime", "1899-12-31T13:05:09.000", "1:05 PM"},
        {"Short Time", "DateTime", "1899-12-31T13:05:09.000", "13:05"},
        {"Currency", "Number", "-1234.5", "($1,234.50)"},
        {"Fixed", "Number", "1234.567", "1234.57"},
        {"Standard", "Number", "1234.567", "1,234.57"},
        {"Percent", "Number", "0.1234", "12.34%"},
        {"Scientific", "Number", "12345", "1.23E+04"},
        {"Yes/No", "Number", "0", "No"},
        {"Yes/No", "Number", "-3", "Yes"},
        {"True/False", "Number", "0.5", "True"},
        {"On/Off", "Number", "0", "Off"},
        {"on/off", "Number", "2", "On"},
        {"0.000", "Number", "2", "2.000"},
    };
    for (const Case& c : cases) {
        const std::string body = styles(style("s1", c.format)) +
                                 sheet("S", "<Row>" + cell(c.type, c.value, " ss:StyleID=\"s1\"") + "</Row>");
        EXPECT_EQ(testkit::SheetLines(writeXml(body)), Lines{c.shown}) << c.format << " " << c.value;
    }
}

TEST(XmlSpreadsheet, EachDataTypeShowsWhatExcelShows) {
    struct Case {
        const char* what;
        std::string cell;
        std::string shown;
    };
    // General switches to scientific when a number is too wide, so 123456789012 shows as
    // 1.23457E+11. Text with a line break is expected in quotes. A DateTime under General shows
    // its serial: 1900-03-01 noon is 61.5 in the 1900 date system. A formula cell shows its stored
    // result, and a comment's Data is not the cell's.
    const std::vector<Case> cases = {
        {"number, General", cell("Number", "3.5"), "3.5"},
        {"number too wide for General", cell("Number", "123456789012"), "1.23457E+11"},
        {"string with markup characters", cell("String", "a &amp; b &lt;c&gt;"), "a & b <c>"},
        {"string with a line break", cell("String", "one&#10;two"), "\"one\ntwo\""},
        {"rich text: only the text",
         "<Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>bold</B> and "
         "<Font html:Color=\"#FF0000\">red</Font></ss:Data></Cell>",
         "bold and red"},
        {"boolean", cell("Boolean", "1"), "TRUE"},
        {"boolean false", cell("Boolean", "0"), "FALSE"},
        {"error", cell("Error", "#DIV/0!"), "#DIV/0!"},
        {"date time under General shows the serial", cell("DateTime", "1900-03-01T12:00:00.000"), "61.5"},
        {"formula: its cached value", "<Cell ss:Formula=\"=1+1\"><Data ss:Type=\"Number\">2</Data></Cell>", "2"},
        {"comment text is not the cell's",
         "<Cell><Data ss:Type=\"String\">kept</Data><Comment ss:Author=\"me\"><ss:Data>note</ss:Data></Comment></Cell>",
         "kept"},
        {"cell without data", "<Cell ss:StyleID=\"Default\"/>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testkit::SheetLines(writeXml(sheet("S", "<Row>" + c.cell + "</Row>"))),
                  c.shown.empty() ? Lines{} : Lines{c.shown})
            << c.what;
    }
}

TEST(XmlSpreadsheet, StylesComeFromTheCellRowColumnOrParent) {
    // Traced: row 1 gives 1.00 through child's parent fixed, 1 under General, and 100.00% from
    // column 3's style. Row 2 gives 1.00 from the row's style and 1 from the cell's own plain
    // style. Its column 3 shows 1.00 again, so the row's style wins over the column's.
    const std::string body =
        styles(style("Default", "") + style("fixed", "Fixed") + style("child", "", "fixed") +
               style("percent", "Percent") + style("plain", "General")) +
        sheet("S",
              "<Column ss:Index=\"3\" ss:StyleID=\"percent\"/>"
              "<Row>" +
                  cell("Number", "1", " ss:StyleID=\"child\"") + cell("Number", "1") + cell("Number", "1") +
                  "</Row>"
                  "<Row ss:StyleID=\"fixed\">" +
                  cell("Number", "1") + cell("Number", "1", " ss:StyleID=\"plain\"") + cell("Number", "1") + "</Row>");
    EXPECT_EQ(testkit::SheetLines(writeXml(body)), (Lines{"1.00\t1\t100.00%", "1.00\t1\t1.00"}));
}

TEST(XmlSpreadsheet, PositionsFollowIndexesAndMerges) {
    // Rows and cells without an index follow the one before them; a merged cell takes the
    // columns it spans, and the rows it covers below skip it by index.
    const std::string rows = "<Row ss:Index=\"2\">" +
                             cell("String", "wide", " ss:MergeAcross=\"1\" ss:MergeDown=\"1\"") + cell("Number", "3") +
                             "</Row>"
                             "<Row>" +
                             cell("Number", "4", " ss:Index=\"3\"") +
                             "</Row>"
                             "<Row ss:Span=\"1\"/>"
                             "<Row>" +
                             cell("Number", "5", " ss:Index=\"2\"") + "</Row>";
    EXPECT_EQ(testkit::SheetLines(writeXml(sheet("S", rows))), (Lines{"wide\t\t3", "\t\t4", "\t\t", "\t\t", "\t5\t"}));
}

// ASCII text as UTF-16 with its byte order mark.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

TEST(XmlSpreadsheet, TakenForOneByItsContentWhateverTheName) {
    const std::string table =
        "<Worksheet ss:Name=\"S\"><Table><Row><Cell><Data ss:Type=\"Number\">7</Data></Cell>"
        "</Row></Table></Worksheet></Workbook>";
    const std::string ns = "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"";
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"namespace only.xml", "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" " + ns + ">" + table},
        {"instruction only.xls",
         "<?xml version=\"1.0\"?><?mso-application progid=\"Excel.Sheet\"?><Workbook " + ns + ">" + table},
        {"prefixed root.txt",
         "<ss:Workbook " + ns + ">" + std::string(table).replace(table.size() - 11, 11, "</ss:Workbook>")},
        {"byte order mark and comment.xlsx",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- exported -->\n<Workbook " + ns + ">" + table},
        // Some exporters write UTF-16, with its byte order mark.
        {"utf-16 little-endian.xml",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><?mso-application progid=\"Excel.Sheet\"?><Workbook " + ns +
                   ">" + table,
               false)},
        {"utf-16 big-endian.xml",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Workbook " + ns + ">" + table, true)},
    };
    for (const Case& c : cases) {
        const QString path = testkit::MakeTempFolder() + QLatin1Char('/') + QLatin1String(c.name);
        testkit::WriteFileBytes(path, c.content);
        EXPECT_EQ(testkit::SheetLines(path), Lines{"7"}) << c.name;
    }
}

TEST(XmlSpreadsheet, SheetsInOrderWithTheirVisibility) {
    // WorksheetOptions are in the excel namespace; SheetHidden and SheetVeryHidden both come out
    // as hidden.
    const auto options = [](const char* visible) {
        return std::string("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Visible>") + visible +
               "</Visible></WorksheetOptions>";
    };
    const QString path = writeXml(sheet("One", "<Row>" + cell("String", "1") + "</Row>") +
                                  sheet("Two", "<Row>" + cell("String", "2") + "</Row>", options("SheetHidden")) +
                                  sheet("Three", "", options("SheetVeryHidden")));
    auto workbook = OpenWorkbook(path);
    EXPECT_EQ(testkit::SheetNames(path), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_FALSE(workbook->sheets()[0].hidden);
    EXPECT_TRUE(workbook->sheets()[1].hidden);
    EXPECT_TRUE(workbook->sheets()[2].hidden);
    // A hidden sheet's cells are still read through its index.
    EXPECT_EQ(testkit::SheetLines(path, 1), Lines{"2"});
}

TEST(XmlSpreadsheet, The1904DateSystem) {
    // In the 1904 system serial 0 is 1904-01-01, so the number 0 under Short Date shows 1/1/1904
    // beside the DateTime 1904-01-02.
    const std::string body =
        "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">"
        "<Date1904/></ExcelWorkbook>" +
        styles(style("d", "Short Date")) +
        sheet("S", "<Row>" + cell("DateTime", "1904-01-02T00:00:00.000", " ss:StyleID=\"d\"") +
                       cell("Number", "0", " ss:StyleID=\"d\"") + "</Row>");
    EXPECT_EQ(testkit::SheetLines(writeXml(body)), Lines{"1/2/1904\t1/1/1904"});
}

TEST(XmlSpreadsheet, DamagedFilesSayWhy) {
    // Indexes are 1-based, so row index 0 is out of range, as is a cell index that is not a
    // number; an unclosed Row and Cell is caught by the XML layer.
    const std::pair<std::string, const char*> cases[] = {
        {sheet("S", "<Row ss:Index=\"0\"/>"), "out of range"},
        {sheet("S", "<Row>" + cell("Number", "1", " ss:Index=\"B\"") + "</Row>"), "out of range"},
        {sheet("S", "<Row><Cell>"), "not well-formed"},
    };
    for (const auto& [body, reason] : cases) {
        const QString path = writeXml(body);
        try {
            testkit::SheetLines(path);
            ADD_FAILURE() << body;
        } catch (const Failure& failure) {
            // The description names the file first, then the reason.
            EXPECT_TRUE(failure.description().startsWith(path));
            EXPECT_TRUE(failure.description().contains(QLatin1String(reason))) << failure.description().toStdString();
        }
    }
}

TEST(FlatOpenDocument, ReadLikeTheContentOfAnOds) {
    // The table style ta2 sets display to false, so the sheet Kept is hidden; the cell has no
    // value type, so "1,5" is shown as its paragraph text.
    const std::string fods =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
        "<office:automatic-styles><style:style style:name=\"ta2\" style:family=\"table\">"
        "<style:table-properties table:display=\"false\"/></style:style></office:automatic-styles>"
        "<office:body><office:spreadsheet>"
        "<table:table table:name=\"Shown\"><table:table-row><table:table-cell><text:p>1,5</text:p></table:table-cell>"
        "</table:table-row></table:table><table:table table:name=\"Kept\" table:style-name=\"ta2\"/>"
        "</office:spreadsheet></office:body></office:document>";
    // Named .xml or .ods, the content decides.
    for (const char* name : {"flat.fods", "flat.xml", "flat.ods"}) {
        const QString path = testkit::MakeTempFolder() + QLatin1Char('/') + QLatin1String(name);
        testkit::WriteFileBytes(path, fods);
        auto workbook = OpenWorkbook(path);
        ASSERT_EQ(workbook->sheets().size(), 2u) << name;
        EXPECT_TRUE(workbook->sheets()[1].hidden) << name;
        EXPECT_EQ(testkit::SheetLines(path), Lines{"1,5"}) << name;
    }
    // A flat text document is not a spreadsheet.
    std::string text = fods;
    // The 24 characters "opendocument.spreadsheet" in the mimetype become "opendocument.text",
    // which the reader names as another kind.
    text.replace(text.find("opendocument.spreadsheet"), 24, "opendocument.text");
    const QString path = testkit::MakeTempFolder() + QStringLiteral("/letter.fodt");
    testkit::WriteFileBytes(path, text);
    try {
        OpenWorkbook(path);
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("of another kind (text)")))
            << failure.description().toStdString();
    }
}

}  // namespace
}  // namespace tonalith
