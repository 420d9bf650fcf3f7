// Office Open XML workbooks: what each kind of cell shows, and how sheets are found.
#include "spreadsheet/ooxml/ooxmltext.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include "common/failure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tonalith {
namespace {

using testkit::Xlsx;
using Lines = std::vector<std::string>;

// Each call writes into a new temporary folder and returns the path that write() reports.
QString writeOne(const Xlsx& xlsx) { return xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/book.xlsx")); }

// Builds a single sheet named "Sheet1" from the given body. The style, string and date-system
// inputs are copied onto the workbook as they are before it is written and read back as lines.
Lines linesOf(const std::string& body, const std::string& sharedStrings = {}, const std::string& cellXfs = {},
              const std::string& numFmts = {}, bool date1904 = false) {
    Xlsx xlsx;
    xlsx.sheets = {{"Sheet1", body, ""}};
    xlsx.sharedStrings = sharedStrings;
    xlsx.cellXfs = cellXfs;
    xlsx.numFmts = numFmts;
    xlsx.date1904 = date1904;
    return testkit::SheetLines(writeOne(xlsx));
}

// Places the given cells in row 1, inside the sheet data element.
std::string row(const std::string& cells) { return "<sheetData><row r=\"1\">" + cells + "</row></sheetData>"; }

struct CellCase {
    const char* what;
    std::string cell;  // one <c> in A1
    // An empty value means the sheet is expected to give no line at all.
    std::string shown;
};

TEST(OoxmlCells, EachCellTypeShowsWhatExcelShows) {
    const std::string strings =
        "<si><t>plain</t></si>"
        "<si><r><t>rich </t></r><r><rPr><b/></rPr><t>runs</t></r><rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></si>"
        "<si><t>line_x000D_break _x005F_x0041_ _xD83D__xDE00_</t><phoneticPr fontId=\"1\"/></si>";
    // Shared strings are used by index: 0 is "plain", 1 is the rich string with a phonetic run, 2
    // is the escaped string. An s value picks an entry of the cellXfs list below: 1 is id 14, 2 is
    // custom 164, 3 is id 300, 4 is id 57, and 40 is past all five. Serial 45306 shows as
    // 1/15/2024, the same day that IsoDatesBecomeSerialNumbers maps to 45306. The 12-digit number
    // comes back in exponent form with six significant digits.
    const std::vector<CellCase> cases = {
        {"number, General", "<c r=\"A1\"><v>3.5</v></c>", "3.5"},
        {"number written with an exponent", "<c r=\"A1\"><v>1.5E-3</v></c>", "0.0015"},
        {"whole number, General", "<c r=\"A1\"><v>-1234567890</v></c>", "-1234567890"},
        {"whole number too wide for General", "<c r=\"A1\"><v>123456789012</v></c>", "1.23457E+11"},
        {"number without a value", "<c r=\"A1\" s=\"0\"/>", ""},
        {"shared string", "<c r=\"A1\" t=\"s\"><v>0</v></c>", "plain"},
        {"rich runs joined, phonetic run left out", "<c r=\"A1\" t=\"s\"><v>1</v></c>", "rich runs"},
        {"escapes decoded", "<c r=\"A1\" t=\"s\"><v>2</v></c>", "\"line\rbreak _x0041_ \xF0\x9F\x98\x80\""},
        {"formula with a cached string", "<c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>abc</v></c>", "abc"},
        {"formula with a cached number", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", "2"},
        {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>", "inline"},
        {"boolean true", "<c r=\"A1\" t=\"b\"><v>1</v></c>", "TRUE"},
        {"boolean false", "<c r=\"A1\" t=\"b\"><f>1=2</f><v>0</v></c>", "FALSE"},
        {"error", "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", "#DIV/0!"},
        {"ISO date under a date style", "<c r=\"A1\" t=\"d\" s=\"1\"><v>2024-01-15T00:00:00</v></c>", "1/15/2024"},
        {"number under built-in date id 14", "<c r=\"A1\" s=\"1\"><v>45306</v></c>", "1/15/2024"},
        {"number under a custom code", "<c r=\"A1\" s=\"2\"><v>3.14159</v></c>", "3.14"},
        {"style index past the styles", "<c r=\"A1\" s=\"40\"><v>2.5</v></c>", "2.5"},
        {"unknown format id falls back to General", "<c r=\"A1\" s=\"3\"><v>7</v></c>", "7"},
        {"East Asian date id left undefined", "<c r=\"A1\" s=\"4\"><v>45306</v></c>", "1/15/2024"},
    };
    // Five formats, so s values 0 through 4 are valid and 40 is not.
    const std::string cellXfs =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"300\"/><xf numFmtId=\"57\"/>";
    // Custom format ids are defined here; id 164 with code 0.00 turns 3.14159 into 3.14.
    const std::string numFmts = "<numFmt numFmtId=\"164\" formatCode=\"0.00\"/>";
    for (const CellCase& c : cases) {
        const Lines lines = linesOf(row(c.cell), strings, cellXfs, numFmts);
        // A sheet whose only cell shows nothing gives no lines, not one empty line.
        const Lines expected = c.shown.empty() ? Lines{} : Lines{c.shown};
        EXPECT_EQ(lines, expected) << c.what;
    }
}

// In the 1904 system serial 0 is 1 January 1904, so A1 shows 1/1/1904. The ISO date in B1 becomes
// serial 1 and shows 1/2/1904.
TEST(OoxmlCells, The1904DateSystemShiftsDates) {
    const std::string cells = "<c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"d\" s=\"1\"><v>1904-01-02</v></c>";
    EXPECT_EQ(linesOf(row(cells), {}, "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>", {}, true),
              Lines{"1/1/1904\t1/2/1904"});
}

TEST(OoxmlCells, PositionsFollowReferencesOrTheCellBefore) {
    // Rows and cells without a reference follow the one before them; gaps stay empty.
    const std::string body =
        "<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c><c><v>2</v></c></row>"
        "<row><c><v>3</v></c><c r=\"$D$3\"><v>4</v></c></row></sheetData>";
    // The unreferenced cell after B2 becomes C2. The unnumbered row becomes row 3, its first
    // unreferenced cell is A3, and $D$3 is read like D3. Row 1 holds nothing, so the text starts
    // at row 2; A3 holds a value, so it starts at column A and runs to D, giving four fields per
    // line.
    EXPECT_EQ(linesOf(body), (Lines{"\t1\t2\t", "3\t\t\t4"}));
}

TEST(OoxmlCells, TheTextStartsAtTheStoredUsedRange) {
    // Excel's text export starts at the used range; a range that leaves out a value is stale.
    const std::string cells =
        "<sheetData><row r=\"3\"><c r=\"B3\"><v>1</v></c></row><row r=\"4\"><c r=\"C4\"><v>2</v></c></row></sheetData>";
    // The values sit in B3 and C4. A1:C4 covers both, so the text starts at A1: four lines of
    // three fields. A1 and C4:C9 each leave a value out, and "nonsense" does not parse, so each of
    // these falls back to the range the cells themselves give, B3:C4, just as with no dimension at
    // all.
    const std::pair<const char*, Lines> cases[] = {
        {"", {"1\t", "\t2"}},
        {"<dimension ref=\"A1:C4\"/>", {"\t\t", "\t\t", "\t1\t", "\t\t2"}},
        {"<dimension ref=\"B3:C4\"/>", {"1\t", "\t2"}},
        {"<dimension ref=\"A1\"/>", {"1\t", "\t2"}},
        {"<dimension ref=\"C4:C9\"/>", {"1\t", "\t2"}},
        {"<dimension ref=\"nonsense\"/>", {"1\t", "\t2"}},
    };
    // In the last check, the formatted blank A2 moves the start of the range to column A, which
    // puts two empty fields before the 1 in C2.
    for (const auto& [dimension, lines] : cases)
        EXPECT_EQ(linesOf(dimension + cells), lines) << dimension;
    // A blank cell with a format is a cell of the used range too.
    EXPECT_EQ(linesOf("<sheetData><row r=\"2\"><c r=\"A2\" s=\"0\"/><c r=\"C2\"><v>1</v></c></row></sheetData>"),
              Lines{"\t\t1"});
}

TEST(OoxmlCells, MergedAreasShowTheirValueInTheTopLeftCellOnly) {
    const std::string body =
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Title</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>hidden</t></is></c><c r=\"D1\"><v>9</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\"><v>6</v></c></row></sheetData>"
        "<mergeCells count=\"2\"><mergeCell ref=\"A1:C1\"/><mergeCell ref=\"B2:B3\"/></mergeCells>";
    // "hidden" in B1 lies inside A1:C1, so only "Title" shows across A1 to C1, and D1 keeps its 9.
    // B2 is the top-left cell of B2:B3, so its 6 stays. Row 3 holds nothing but the lower part of
    // that area and gives no line.
    EXPECT_EQ(linesOf(body), (Lines{"Title\t\t\t9", "5\t6\t\t"}));
}

TEST(OoxmlWorkbook, SheetsComeInWorkbookOrderThroughTheirRelationships) {
    Xlsx xlsx;
    // Both "hidden" and "veryHidden" count as hidden, as the checks below show.
    xlsx.sheets = {{"First", testkit::RowsBody({{"one"}}), ""},
                   {"Second", testkit::RowsBody({{"two"}}), "hidden"},
                   {"Third", testkit::RowsBody({{"three"}}), "veryHidden"}};
    // A chart sheet between them is left out; the parts are named against their order.
    xlsx.extraSheets = "<sheet name=\"Chart\" sheetId=\"9\" r:id=\"rId9\"/>";
    xlsx.extraRelationships =
        "<Relationship Id=\"rId9\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
        "Target=\"chartsheets/sheet1.xml\"/>";
    // The parts are edited by name before the zip is written, so the relationship targets no
    // longer match the part names written for them.
    testkit::Parts parts = xlsx.parts();
    for (auto& [name, bytes] : parts) {
        if (name == "xl/_rels/workbook.xml.rels") {
            // First points at sheet3.xml and Third at sheet1.xml.
            for (auto [from, to] :
                 {std::pair{"sheet1.xml", "sheetX.xml"}, {"sheet3.xml", "sheet1.xml"}, {"sheetX.xml", "sheet3.xml"}})
                bytes.replace(bytes.find(from), 10, to);
            // A target written as a URI with a backslash, naming a part with a space.
            bytes.replace(bytes.find("worksheets/sheet2.xml"), 21, "worksheets\\sheet%202.xml");
        }
        // The part is renamed to match the target above once that target's escape is decoded.
        if (name == "xl/worksheets/sheet2.xml")
            name = "xl/worksheets/sheet 2.xml";
    }
    const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/order.xlsm"), parts);
    auto workbook = OpenWorkbook(path);
    ASSERT_EQ(workbook->sheets().size(), 3u);
    EXPECT_EQ(testkit::SheetNames(path), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_FALSE(workbook->sheets()[0].hidden);
    EXPECT_TRUE(workbook->sheets()[1].hidden);
    EXPECT_TRUE(workbook->sheets()[2].hidden);
    // Sheets are numbered in workbook order, and First's relationship now leads to the part
    // holding "three".
    EXPECT_EQ(testkit::SheetLines(path, 0), Lines{"three"});
    EXPECT_EQ(testkit::SheetLines(path, 1), Lines{"two"});
    EXPECT_EQ(testkit::SheetLines(path, 2), Lines{"one"});
}

TEST(OoxmlWorkbook, DamagedSheetsFailNamingTheFile) {
    // "1A" puts the digit first, A0 and r="0" ask for row zero, the fourth body leaves its c
    // element unclosed, and the last asks for shared string 1 when only string 0 exists.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {row("<c r=\"1A\"><v>1</v></c>"), "out of range"},
        {row("<c r=\"A0\"><v>1</v></c>"), "out of range"},
        {"<sheetData><row r=\"0\"/></sheetData>", "out of range"},
        {"<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>", "not well-formed"},
        // A string cell whose string is not there is damage, not a blank cell; the workbook's
        // one shared string is index 0.
        {row("<c r=\"A1\" t=\"s\"><v>1</v></c>"), "shared string that is not there"},
    };
    for (const auto& [body, reason] : cases) {
        Xlsx xlsx;
        xlsx.sheets = {{"Sheet1", body, ""}};
        xlsx.sharedStrings = "<si><t>only</t></si>";
        const QString path = writeOne(xlsx);
        try {
            testkit::SheetLines(path);
            // Reached only when reading did not throw; the body shows which case it was.
            ADD_FAILURE() << body;
        } catch (const Failure& failure) {
            // The description must begin with the file's path.
            EXPECT_TRUE(failure.description().startsWith(path)) << failure.description().toStdString();
            // The reason wording only has to appear somewhere in the description.
            EXPECT_TRUE(failure.description().contains(QString::fromStdString(reason)))
                << failure.description().toStdString();
        }
    }
}

TEST(OoxmlWorkbook, DocumentTypeDeclarationsAreRefused) {
    // Entity expansion ("billion laughs") and external entities both need a DTD.
    Xlsx xlsx;
    // The only cell refers to shared string 0, so the shared strings part is the one that holds
    // the declaration.
    xlsx.sheets = {{"Sheet1", row("<c r=\"A1\" t=\"s\"><v>0</v></c>"), ""}};
    testkit::Parts parts = xlsx.parts();
    // Only the shared strings part is swapped for one whose DTD defines nested entities.
    for (auto& [name, bytes] : parts)
        if (name == "xl/sharedStrings.xml")
            bytes =
                "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                "<sst><si><t>&b;</t></si></sst>";
    const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/dtd.xlsx"), parts);
    try {
        // Opening the workbook is expected to fail already, before any sheet is read.
        OpenWorkbook(path);
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("document type declaration")));
    }
}

TEST(OoxmlText, CellReferences) {
    struct Case {
        const char* text;
        std::optional<std::pair<uint32_t, uint32_t>> rowColumn;
    };
    // Results are zero-based row and column. $AA$10 is row 9, and AA is column 26 * 1 + 1 = 27,
    // which is index 26. Lowercase letters and $ markers are accepted. XFD1048576 is the last
    // cell, so XFE1 and A1048577 are each one past it. Row 0, a digit before the letters, no row,
    // five letters, trailing text and an empty string all give no position.
    const Case cases[] = {{"A1", std::pair{0u, 0u}},
                          {"b2", std::pair{1u, 1u}},
                          {"$AA$10", std::pair{9u, 26u}},
                          {"XFD1048576", std::pair{1048575u, 16383u}},
                          {"XFE1", std::nullopt},
                          {"A1048577", std::nullopt},
                          {"A0", std::nullopt},
                          {"1A", std::nullopt},
                          {"A", std::nullopt},
                          {"AAAAA1", std::nullopt},
                          {"A1x", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        const auto position = ooxml::ParseCellReference(c.text);
        ASSERT_EQ(position.has_value(), c.rowColumn.has_value()) << c.text;
        if (position) {
            EXPECT_EQ(position->row, c.rowColumn->first) << c.text;
            EXPECT_EQ(position->column, c.rowColumn->second) << c.text;
        }
    }
}

TEST(OoxmlText, IsoDatesBecomeSerialNumbers) {
    struct Case {
        const char* text;
        bool date1904;
        std::optional<double> serial;
    };
    // 28 February 1900 is serial 59 and 1 March is 61, because the 1900 date system counts a 29
    // February 1900 as serial 60. Time is a fraction of a day: 06:00 gives 6 / 24 = 0.25, and noon
    // adds 0.5. In the 1904 system, 1 January 1904 is serial 0. Month 13 and free text give no
    // serial.
    const Case cases[] = {
        {"1900-01-01", false, 1},
        {"1900-02-28", false, 59},
        {"1900-03-01", false, 61},
        {"2024-01-15", false, 45306},
        {"2024-01-15T12:00:00Z", false, 45306.5},
        {"1904-01-01", true, 0},
        {"06:00:00", false, 0.25},
        {"2024-13-01", false, std::nullopt},
        {"yesterday", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto serial = ooxml::IsoDateToSerial(c.text, c.date1904);
        ASSERT_EQ(serial.has_value(), c.serial.has_value()) << c.text;
        if (serial) {
            EXPECT_DOUBLE_EQ(*serial, *c.serial) << c.text;
        }
    }
}

TEST(OoxmlText, Escapes) {
    // An escape is _x, four hex digits, then _. _x005F_ stands for an underscore, so the escape
    // after it stays as literal text. Two surrogate escapes next to each other combine into one
    // character. Too few digits, or non-hex digits, leave the text unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a_x0009_b", "a\tb"},
        {"_x005F_x0009_", "_x0009_"},
        {"_x005F_", "_"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_x", "\xEF\xBF\xBDx"},  // a lone surrogate cannot be shown
        {"_x12_ and _xZZZZ_", "_x12_ and _xZZZZ_"},
    };
    for (const auto& [text, decoded] : cases) {
        std::string value = text;
        // Decodes the string in place, which is why the test works on a copy.
        ooxml::DecodeEscapes(value);
        EXPECT_EQ(value, decoded) << text;
    }
}

}  // namespace
}  // namespace tonalith
