// OpenDocument spreadsheets: the text each cell's paragraphs hold, and repeats expanded only as
// far as they carry something.
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/failure.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

// Builds one named table whose rows follow a single column declaration repeated 1024 times. The
// style attribute is added only when a style name is given, so most tests get a table with no
// style, and the hidden-sheet test links its table to an automatic style.
std::string table(const std::string& name, const std::string& rows, const std::string& style = {}) {
    return "<table:table table:name=\"" + name + "\"" + (style.empty() ? "" : " table:style-name=\"" + style + "\"") +
           "><table:table-column table:number-columns-repeated=\"1024\"/>" + rows + "</table:table>";
}

// Attributes are appended right after the tag name, so each attribute string must begin with a
// space, as every caller's does.
std::string cell(const std::string& content, const std::string& attributes = {}) {
    return "<table:table-cell" + attributes + ">" + content + "</table:table-cell>";
}

std::string p(const std::string& text) { return "<text:p>" + text + "</text:p>"; }

// Like cell(), the attribute string goes straight after the tag name and needs its own leading
// space.
std::string rowOf(const std::string& cells, const std::string& attributes = {}) {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// Each call writes a one-sheet file named "S" into a new temporary folder, so cases never share a
// file, and returns that sheet's text lines.
Lines linesOf(const std::string& rows) {
    const QString path = testkit::WriteOds(testkit::MakeTempFolder() + QStringLiteral("/book.ods"), table("S", rows));
    return testkit::SheetLines(path);
}

TEST(OdfCells, DisplayedTextComesFromTheParagraphs) {
    struct Case {
        const char* what;
        std::string rows;
        Lines lines;
    };
    // Text holding a tab or line break comes back inside double quotes, as the expected values
    // show. The covered-cell case gives three fields: "wide" spans two columns, so the covered
    // second column stays empty and "next" lands in the third. The repeat case is four columns
    // ("x" three times, then "y") times two rows. In the sheet-end case, one row plus 1048575
    // repeats is exactly 1048576 rows, and none of them adds a line.
    const std::vector<Case> cases = {
        {"displayed text, not the stored value",
         rowOf(cell(p("$1,234.50"), " office:value-type=\"currency\" office:value=\"1234.5\"")),
         {"$1,234.50"}},
        {"spans, spaces, tabs and line breaks",
         rowOf(cell(p("a<text:s text:c=\"3\"/>b<text:tab/>c<text:span>d</text:span><text:line-break/>e"))),
         {"\"a   b\tcd\ne\""}},
        {"paragraphs joined by line breaks", rowOf(cell(p("one") + p("two"))), {"\"one\ntwo\""}},
        {"comments and drawings are not cell text",
         rowOf(cell("<office:annotation><dc:creator>me</dc:creator>" + p("note") + "</office:annotation>" + p("kept") +
                    "<draw:frame><draw:text-box>" + p("shape") + "</draw:text-box></draw:frame>")),
         {"kept"}},
        {"a value without paragraphs",
         rowOf(cell("", " office:value-type=\"float\" office:value=\"0.5\"") +
               cell("", " office:value-type=\"boolean\" office:boolean-value=\"true\"")),
         {"0.5\tTRUE"}},
        {"covered cells stay empty, even with hidden content",
         rowOf(cell(p("wide"), " table:number-columns-spanned=\"2\"") + "<table:covered-table-cell>" + p("old") +
               "</table:covered-table-cell>" + cell(p("next"))),
         {"wide\t\tnext"}},
        {"repeated columns and rows with content are expanded",
         rowOf(cell(p("x"), " table:number-columns-repeated=\"3\"") + cell(p("y")),
               " table:number-rows-repeated=\"2\""),
         {"x\tx\tx\ty", "x\tx\tx\ty"}},
        {"empty rows and columns repeated to the sheet's end cost nothing",
         rowOf(cell(p("top"))) +
             rowOf(cell("", " table:number-columns-repeated=\"16383\""), " table:number-rows-repeated=\"1048575\""),
         {"top"}},
        {"empty rows and columns before the content are outside the used range",
         rowOf(cell(""), " table:number-rows-repeated=\"2\"") + rowOf(cell("") + cell(p("b"))),
         {"b"}},
        {"row groups and header rows hold rows too",
         "<table:table-header-rows>" + rowOf(cell(p("head"))) + "</table:table-header-rows><table:table-row-group>" +
             rowOf(cell(p("body"))) + "</table:table-row-group>",
         {"head", "body"}},
    };
    // The case's description is streamed into the message so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.rows), c.lines) << c.what;
}

// "z" repeated 16384 times fills a row up to the last column. The empty repeats after it, both
// across and down, must then be read past rather than reported.
TEST(OdfCells, HostileRepeatCountsStayWithinTheSheet) {
    // A repeat count far past the sheet's size costs nothing when what it repeats is empty;
    // text repeated past it is told (sheetedge_test.cpp).
    const Lines lines = linesOf(rowOf(cell(p("z"), " table:number-columns-repeated=\"16384\"") +
                                      cell("", " table:number-columns-repeated=\"99999999999\"")) +
                                rowOf(cell(""), " table:number-rows-repeated=\"4000000000\"") + rowOf(cell("")));
    // The four billion repeated rows and the row after them are all empty, so only the first row
    // makes a line.
    ASSERT_EQ(lines.size(), 1u);
    // 16384 one-character cells joined by 16383 tabs give 16384 * 2 - 1 = 32767 characters.
    EXPECT_EQ(lines[0].size(), 16384u * 2 - 1);
}

TEST(OdfWorkbook, SheetsInOrderHiddenOnesIncluded) {
    // A table style whose table properties have display="false"; the "Secret" table refers to it
    // by name, and that reference is what marks the sheet hidden.
    const std::string styles =
        "<style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties table:display=\"false\"/>"
        "</style:style>";
    const std::string tables = table("Visible", rowOf(cell(p("1")))) + table("Secret", rowOf(cell(p("2"))), "ta2") +
                               table("Last", rowOf(cell(p("3"))));
    // The styles are passed next to the content, and the file is given an .ots name instead of
    // .ods.
    const QString path = testkit::WriteOds(testkit::MakeTempFolder() + QStringLiteral("/sheets.ots"), tables, styles);
    auto workbook = OpenWorkbook(path);
    // All three tables count as sheets; the hidden one is not dropped.
    ASSERT_EQ(workbook->sheets().size(), 3u);
    EXPECT_EQ(testkit::SheetNames(path), (std::vector<std::string>{"Visible", "Secret", "Last"}));
    EXPECT_TRUE(workbook->sheets()[1].hidden);
    EXPECT_FALSE(workbook->sheets()[2].hidden);
    // Each sheet can be read, also a second time.
    for (int pass = 0; pass < 2; ++pass) {
        // A new builder on each pass, so the second pass shows that reading the sheet again gives
        // the same text and nothing carried over from the first pass.
        SheetTextBuilder builder;
        // Index 1 is the hidden "Secret" sheet; being hidden does not stop it from being read.
        workbook->readSheet(1, builder);
        Lines lines;
        // The callback receives each line as a view, and each line is copied into its own string.
        builder.writeLines([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, Lines{"2"});
    }
}

TEST(OdfWorkbook, EncryptedPackageIsPasswordProtected) {
    // Starts from the parts of an ordinary one-cell spreadsheet and then overwrites two of them.
    testkit::Parts parts = testkit::OdsParts(table("S", rowOf(cell(p("x")))));
    // The new manifest gives content.xml an encryption-data entry.
    parts[1].second =
        "<?xml version=\"1.0\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
        "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry></manifest:manifest>";
    // The content part is made unparseable, so the expected message can only come from what the
    // manifest says, not from trying to read the content.
    parts[2].second = "\x13\x87 not xml at all";
    const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/locked.ods"), parts);
    try {
        OpenWorkbook(path);
        // Reached only when opening did not throw.
        ADD_FAILURE();
    } catch (const Failure& failure) {
        // The whole description is compared: the path, then the fixed wording.
        EXPECT_EQ(failure.description(), path + QStringLiteral(" cannot be read: it is password-protected."));
    }
}

}  // namespace
}  // namespace tonalith
