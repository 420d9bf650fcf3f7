// Dates and times said as a person says them: the words for each kind of date code, and the
// spoken form carried beside what the sheet shows, from real files of each kind.
#include "spreadsheet/numberformat/numberformat.h"
#include "spreadsheet/sheetexport.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;

// What a sheet shows, and what it says (each line as it shows where nothing differs).
std::pair<Lines, Lines> ShownAndSaid(const QString& path) {
    auto workbook = OpenWorkbook(path);
    Lines shown, said;
    WriteSheetText(*workbook, 0, path, [&](std::string_view line, const std::string* spoken) {
        shown.emplace_back(line);
        said.emplace_back(spoken ? std::string_view(*spoken) : line);
    });
    return {shown, said};
}

TEST(SpokenDates, WordsFollowTheCode) {
    const struct {
        const char* code;
        double value;
        const char* said;
    } cases[] = {
        {"dd/mm/yyyy", 45296, "5 January 2024"},  // 2024-01-05
        {"m/d/yyyy", 45296, "January 5, 2024"},
        {"yyyy-mm-dd", 45296, "January 5, 2024"},
        {"d-mmm-yy", 45296, "5 January 2024"},
        {"mmm-yy", 45296, "January 2024"},
        {"d mmmm", 45296, "5 January"},
        {"dddd, mmmm d, yyyy", 45296, "Friday, January 5, 2024"},
        {"\"Due \"dd/mm/yyyy\" at latest\"", 45296, "Due 5 January 2024 at latest"},
        {"h:mm:ss", 0.567, "one 36 PM and 29 seconds"},  // 13:36:29
        {"hh:mm", 0.37847222, "nine oh 5 AM"},
        {"h:mm", 0.5, "twelve PM"},
        {"h:mm", 0, "twelve AM"},
        {"h:mm AM/PM", 0.567, "one 36 PM"},
        {"h AM/PM", 0.25, "six AM"},
        {"m/d/yyyy h:mm", 45296.75, "January 5, 2024, six PM"},
        {"mm:ss", 0.0007060185, "1 minute 1 second"},
        {"[h]:mm", 1.2, "28 hours 48 minutes"},
        {"[h]", -1.2, "minus 28 hours"},
        {"[mm]:ss", 0.1, "144 minutes"},
        {"[ss].0", 0.000017361, "1.5 seconds"},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", 1, "Sunday, January 1, 1900"},
        // A sign section for negatives, a number section, an out-of-range date: nothing to say.
        {"0.00", 45296, ""},
        {"m/d/yyyy;\"none\"", -1, ""},
        {"m/d/yyyy", -1, ""},
        {"General", 45296, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numfmt::spokenValue(c.value, numfmt::parseCode(c.code)), c.said) << c.code << " " << c.value;
    EXPECT_EQ(numfmt::spokenValue(0, numfmt::parseCode("dd/mm/yyyy"), true), "1 January 1904");
}

TEST(SpokenDates, ALaterValueForTheCellDropsItsSpokenForm) {
    SheetTextBuilder sheet;
    sheet.setCell(0, 0, "05/01/2024");
    sheet.setSpoken(0, 0, "5 January 2024");
    sheet.setCell(0, 1, "01/05/2024");
    sheet.setSpoken(0, 1, "January 5, 2024");
    sheet.setCell(0, 1, "typed over");
    sheet.setCell(1, 0, "plain");
    sheet.setSpoken(1, 1, "not the last cell given");
    Lines shown, said;
    sheet.writeLinesWithSpoken([&](std::string_view line, const std::string* spoken) {
        shown.emplace_back(line);
        said.emplace_back(spoken ? *spoken : "(as shown)");
    });
    EXPECT_EQ(shown, (Lines{"05/01/2024\ttyped over", "plain\t"}));
    EXPECT_EQ(said, (Lines{"5 January 2024\ttyped over", "(as shown)"}));
}

TEST(SpokenDates, AnXlsxSaysItsDatesAndShowsThemAsExcelDoes) {
    testkit::Xlsx xlsx;
    xlsx.numFmts =
        "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" formatCode=\"[h]\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy\"/>";
    xlsx.cellXfs =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"21\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"166\"/><xf numFmtId=\"49\"/>";
    const std::string cells =
        "<c r=\"A1\" s=\"1\"><v>45296</v></c><c r=\"B1\" s=\"2\"><v>45296</v></c>"
        "<c r=\"C1\" s=\"3\"><v>0.567</v></c><c r=\"D1\" s=\"4\"><v>-1.2</v></c><c r=\"E1\" s=\"5\"><v>1</v></c>"
        "<c r=\"F1\" s=\"6\" t=\"inlineStr\"><is><t>05/01/2024</t></is></c><c r=\"G1\" s=\"1\"><v>12.5</v></c>";
    xlsx.sheets = {{"Dates",
                    "<sheetData><row r=\"1\">" + cells +
                        "</row>"
                        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>no date here</t></is></c></row></sheetData>",
                    ""}};
    const auto [shown, said] = ShownAndSaid(xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/dates.xlsx")));
    EXPECT_EQ(shown, (Lines{"05/01/2024\t1/5/2024\t13:36:29\t-28\tSunday, January 1, 1900\t05/01/2024\t12/01/1900",
                            "no date here\t\t\t\t\t\t"}));
    // The date typed as text stays text; so does the line without a date.
    EXPECT_EQ(said, (Lines{"5 January 2024\tJanuary 5, 2024\tone 36 PM and 29 seconds\tminus 28 hours\t"
                           "Sunday, January 1, 1900\t05/01/2024\t12 January 1900",
                           "no date here\t\t\t\t\t\t"}));
}

TEST(SpokenDates, AnXmlSpreadsheetSaysItsDatesAndKeepsControlCharacters) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Styles><Style ss:ID=\"d\"><NumberFormat ss:Format=\"dd/mm/yyyy\"/></Style></Styles>"
        "<Worksheet ss:Name=\"S\"><Table><Row>"
        "<Cell ss:StyleID=\"d\"><Data ss:Type=\"DateTime\">2024-01-05T00:00:00.000</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">bell&#7;ring</Data></Cell>"
        "</Row></Table></Worksheet></Workbook>";
    const QString path = testkit::MakeTempFolder() + QStringLiteral("/book.xml");
    testkit::WriteFileBytes(path, xml);
    const auto [shown, said] = ShownAndSaid(path);
    EXPECT_EQ(shown, Lines{"05/01/2024\tbell\x07ring"});
    EXPECT_EQ(said, Lines{"5 January 2024\tbell\x07ring"});
}

}  // namespace
}  // namespace tonalith
