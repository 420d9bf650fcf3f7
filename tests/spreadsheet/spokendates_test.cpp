// Dates and times said as a person says them: the words for each kind of date code, and the
// spoken form carried beside what the sheet shows, from real files of each kind.
#include "spreadsheet/numberformat/numberformat.h"
#include "spreadsheet/odf/odfdates.h"
#include "spreadsheet/sheetexport.h"
#include "spreadsheet/sheettext.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlsbwriter.h"
#include "xlswriter.h"

#include <gtest/gtest.h>

namespace tonalith {
namespace {

using Lines = std::vector<std::string>;
namespace xls = testkit::xls;
namespace xlsb = testkit::xlsb;

// What a sheet shows, and what it says (each line as it shows where nothing differs).
std::pair<Lines, Lines> ShownAndSaid(const QString& path) {
    // Opens the file and writes its first sheet, index 0. A null spoken pointer means the line is
    // said just as it is shown, so said receives the shown line.
    auto workbook = OpenWorkbook(path);
    Lines shown, said;
    WriteSheetText(*workbook, 0, path, [&](std::string_view line, const std::string* spoken) {
        shown.emplace_back(line);
        said.emplace_back(spoken ? std::string_view(*spoken) : line);
    });
    return {shown, said};
}

// The same for a sheet built by hand, where a line with no spoken form says "(as shown)".
std::pair<Lines, Lines> ShownAndSaid(const SheetTextBuilder& sheet) {
    // Marking a missing spoken form with "(as shown)" lets the tests tell a line with no spoken
    // form from one whose spoken form happens to match what it shows.
    Lines shown, said;
    sheet.writeLinesWithSpoken([&](std::string_view line, const std::string* spoken) {
        shown.emplace_back(line);
        said.emplace_back(spoken ? *spoken : "(as shown)");
    });
    return {shown, said};
}

// spokenValue takes Excel serial days and a parsed format code, and returns "" when the code gives
// nothing to say. Day-first codes say "5 January 2024"; month-first and year-first codes say
// "January 5, 2024". Time fractions are parts of a day: 0.567 × 86400 = 48988.8 seconds, which
// rounds to 13:36:29, and 0.37847222 × 1440 = 545 minutes, which is 9:05. Elapsed codes count past
// a day: [h]:mm of 1.2 is 28.8 hours, said as 28 hours 48 minutes, and [mm]:ss of 0.1 is 144
// minutes.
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
    // The failure message names both the code and the value, so a failing case can be found among
    // the many.
    for (const auto& c : cases)
        EXPECT_EQ(numfmt::spokenValue(c.value, numfmt::parseCode(c.code)), c.said) << c.code << " " << c.value;
    // The third argument selects the 1904 date system, where serial 0 is 1 January 1904.
    EXPECT_EQ(numfmt::spokenValue(0, numfmt::parseCode("dd/mm/yyyy"), true), "1 January 1904");
}

// OpenDocument counts days from 1899-12-30 in the plain Gregorian calendar, before 1900 too,
// and keeps the sign of a duration under any elapsed code.
TEST(SpokenDates, DayCountsSayAnyYearWithItsTrueWeekday) {
    // spokenDays counts days from 1899-12-30, so 60 is 28 February 1900 and -18187 is 15 March
    // 1850. The range runs from -693593 (1 January of year 1) to 2958465 (31 December 9999); one
    // day beyond either end gives nothing to say. Under a clock code, a negative value falls in
    // the day before: -0.05 days is -72 minutes, shown as 22:48 and said "ten 48 PM". Under
    // elapsed codes the sign stays: -0.001 days is -86.4 seconds, said "minus 1 minute 26
    // seconds".
    const struct {
        const char* code;
        double days;
        const char* said;
    } cases[] = {
        {"dddd, mmmm d, yyyy", 45296, "Friday, January 5, 2024"},
        {"dddd, mmmm d, yyyy", -18187, "Friday, March 15, 1850"},
        {"dddd d mmmm yyyy", 60, "Wednesday, 28 February 1900"},  // Excel's serial 60 is a day that never was
        {"dd/mm/yyyy", 61, "1 March 1900"},
        {"dd/mm/yyyy", -693593, "1 January 1"},
        {"dd/mm/yyyy", 2958465, "31 December 9999"},
        {"dd/mm/yyyy", -693594, ""},
        {"dd/mm/yyyy", 2958466, ""},
        {"[h]:mm", -1.2, "minus 28 hours 48 minutes"},
        {"[mm]:ss", -0.001, "minus 1 minute 26 seconds"},
        {"hh:mm AM/PM", -0.05, "ten 48 PM"},  // the day before, as LibreOffice shows it
        {"hh:mm:ss", 0.567, "one 36 PM and 29 seconds"},
        {"0.00", 45296, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numfmt::spokenDays(c.days, numfmt::parseCode(c.code)), c.said) << c.code << " " << c.days;
}

// TimeValueDays reads ISO 8601 durations as days: -PT01H12M is -72 minutes, or -0.05 days, and
// P1DT2H is 26 hours. It returns nothing for years or months, a bare P or PT, a trailing number
// without a unit, a sign after P, an unknown unit, a clock time or an empty string.
TEST(SpokenDates, OpenDocumentDateAndTimeValues) {
    const struct {
        const char* value;
        std::optional<double> days;
    } times[] = {
        {"PT13H36M29S", 0.567002314814815},
        {"PT28H48M00S", 1.2},
        {"-PT01H12M", -0.05},
        {"P1DT2H", 26.0 / 24},
        {"PT1.5S", 1.5 / 86400},
        {"PT1087117H36M28.99999978S", 45296.5670023148},
        {"P1Y", std::nullopt},  // years and months have no fixed length
        {"P1M", std::nullopt},
        {"PT", std::nullopt},
        {"P", std::nullopt},
        {"PT1H2", std::nullopt},
        {"PT-1H", std::nullopt},
        {"PT1X", std::nullopt},
        {"13:36:29", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : times) {
        const std::optional<double> days = odf::TimeValueDays(c.value);
        ASSERT_EQ(days.has_value(), c.days.has_value()) << c.value;
        // The presence check above stops the loop on any mismatch, so when both sides are empty,
        // value_or(0) compares 0 with 0.
        EXPECT_NEAR(days.value_or(0), c.days.value_or(0), 1e-9) << c.value;
    }
    // DateValueDays counts whole days from 1899-12-30 for an ISO date and adds the time of day as
    // a fraction. 1900-02-28 is 60, so no 29 February 1900 is counted, and a day-month-year string
    // is refused.
    EXPECT_EQ(odf::DateValueDays("2024-01-05"), 45296);
    EXPECT_NEAR(*odf::DateValueDays("2024-01-05T13:36:29.5"), 45296 + (13 * 3600 + 36 * 60 + 29.5) / 86400, 1e-9);
    EXPECT_EQ(odf::DateValueDays("1900-02-28"), 60);
    EXPECT_EQ(odf::DateValueDays("1850-03-15"), -18187);
    EXPECT_EQ(odf::DateValueDays("05/01/2024"), std::nullopt);
}

// (0,1) loses its spoken form when it is typed over, while (0,0) keeps its own, so row 0's spoken
// line mixes words with shown text. The form set for (1,1), a cell never given text, is dropped,
// so row 1 has no spoken form at all.
TEST(SpokenDates, ALaterValueForTheCellDropsItsSpokenForm) {
    SheetTextBuilder sheet;
    sheet.setCell(0, 0, "05/01/2024");
    sheet.setSpoken(0, 0, "5 January 2024");
    sheet.setCell(0, 1, "01/05/2024");
    sheet.setSpoken(0, 1, "January 5, 2024");
    sheet.setCell(0, 1, "typed over");
    sheet.setCell(1, 0, "plain");
    sheet.setSpoken(1, 1, "not the last cell given");
    const auto [shown, said] = ShownAndSaid(sheet);
    EXPECT_EQ(shown, (Lines{"05/01/2024\ttyped over", "plain\t"}));
    EXPECT_EQ(said, (Lines{"5 January 2024\ttyped over", "(as shown)"}));
}

// Cells given out of order, and a merged area that drops cells given before a spoken one:
// each spoken form stays with its own cell.
TEST(SpokenDates, SpokenFormsStayWithTheirCellsThroughMergesAndAnyOrder) {
    // keepTopLeftOnly removes (0,1) after (1,2) and (1,0) already have their spoken forms. Row 0
    // is then left with no spoken cell and reads "(as shown)", while row 1 pairs each form with
    // its own cell even though (1,2) was given first.
    SheetTextBuilder sheet;
    sheet.setCell(1, 2, "03/02/2024");
    sheet.setSpoken(1, 2, "3 February 2024");
    sheet.setCell(0, 0, "merged");
    sheet.setCell(0, 1, "hidden under the merge");
    sheet.setCell(1, 0, "05/01/2024");
    sheet.setSpoken(1, 0, "5 January 2024");
    sheet.setCell(1, 1, "plain");
    sheet.keepTopLeftOnly({CellArea{0, 0, 0, 1}});
    const auto [shown, said] = ShownAndSaid(sheet);
    EXPECT_EQ(shown, (Lines{"merged\t\t", "05/01/2024\tplain\t03/02/2024"}));
    EXPECT_EQ(said, (Lines{"(as shown)", "5 January 2024\tplain\t3 February 2024"}));
}

// Styles by index: 0 is General, 1 is custom 164 (dd/mm/yyyy), 2 is built-in 14, 3 is built-in 21,
// 4 is custom 165 ([h]), 5 is custom 166 and 6 is built-in 49. Built-in ids need no numFmt entry:
// B1 shows 1/5/2024 under 14, and C1 shows 13:36:29 under 21.
TEST(SpokenDates, AnXlsxSaysItsDatesAndShowsThemAsExcelDoes) {
    testkit::Xlsx xlsx;
    xlsx.numFmts =
        "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" formatCode=\"[h]\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy\"/>";
    xlsx.cellXfs =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"21\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"166\"/><xf numFmtId=\"49\"/>";
    // G1 holds 12.5 under dd/mm/yyyy; the date-only code drops the half day, so it shows
    // 12/01/1900 and is said "12 January 1900". D1 holds -1.2 under [h], shown as -28 and said
    // "minus 28 hours".
    const std::string cells =
        "<c r=\"A1\" s=\"1\"><v>45296</v></c><c r=\"B1\" s=\"2\"><v>45296</v></c>"
        "<c r=\"C1\" s=\"3\"><v>0.567</v></c><c r=\"D1\" s=\"4\"><v>-1.2</v></c><c r=\"E1\" s=\"5\"><v>1</v></c>"
        "<c r=\"F1\" s=\"6\" t=\"inlineStr\"><is><t>05/01/2024</t></is></c><c r=\"G1\" s=\"1\"><v>12.5</v></c>";
    xlsx.sheets = {{"Dates",
                    "<sheetData><row r=\"1\">" + cells +
                        "</row>"
                        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>no date here</t></is></c></row></sheetData>",
                    ""}};
    // Row 2 holds a value only in column A, yet it is padded with six tabs to reach column G, as
    // row 1 does.
    const auto [shown, said] = ShownAndSaid(xlsx.write(testkit::MakeTempFolder() + QStringLiteral("/dates.xlsx")));
    EXPECT_EQ(shown, (Lines{"05/01/2024\t1/5/2024\t13:36:29\t-28\tSunday, January 1, 1900\t05/01/2024\t12/01/1900",
                            "no date here\t\t\t\t\t\t"}));
    // The date typed as text stays text; so does the line without a date.
    EXPECT_EQ(said, (Lines{"5 January 2024\tJanuary 5, 2024\tone 36 PM and 29 seconds\tminus 28 hours\t"
                           "Sunday, January 1, 1900\t05/01/2024\t12 January 1900",
                           "no date here\t\t\t\t\t\t"}));
}

// The same numbers under the same formats, one row each, in every kind of workbook Excel writes:
// every reader shows and says them alike, in both date systems. Column B holds a formula whose
// result is the same number: stored in the binary files, calculated in the .xlsx.
TEST(SpokenDates, EveryExcelReaderShowsAndSaysTheSameNumberAlike) {
    // Row i + 1 holds case i in style i. Column A holds the number and column B a formula (or its
    // stored result), so every expected line is the same field twice.
    const struct {
        int id;  // a built-in format, or 0 for the code
        const char* code;
        double value;
        const char* shown;  // in the 1900 date system
        const char* said;   // "" when said as shown
    } cases[] = {
        {14, nullptr, 45296, "1/5/2024", "January 5, 2024"},
        {22, nullptr, 45296.75, "1/5/2024 18:00", "January 5, 2024, six PM"},
        {0, "dd/mm/yyyy", 45296, "05/01/2024", "5 January 2024"},
        {0, "dddd, mmmm d, yyyy", 45296, "Friday, January 5, 2024", "Friday, January 5, 2024"},
        {0, "h:mm AM/PM", 0.567, "1:36 PM", "one 36 PM"},
        {0, "[h]:mm", 1.2, "28:48", "28 hours 48 minutes"},
        {0, "\"Due \"d-mmm-yy", 45296, "Due 5-Jan-24", "Due 5 January 2024"},
        {0, "m/d/yyyy;\"none\"", -1, "none", ""},  // the negative section shows no date
        {0, "0.00", 45296, "45296.00", ""},
        {0, "General", 45296.5, "45296.5", ""},
    };
    // Cases with an id use the built-in code's text. The XML Spreadsheet needs this because its
    // styles carry the format text rather than an id.
    const auto codeOf = [](const auto& c) { return c.id ? numfmt::builtinCode(c.id) : std::string(c.code); };
    // Each custom code gets its own id, 164 + i: for example, case 2 (dd/mm/yyyy) gets 166.
    const auto idOf = [](const auto& c, size_t i) { return static_cast<uint16_t>(c.id ? c.id : 164 + i); };
    // Escapes the characters that would break a double-quoted XML attribute; codes such as "Due
    // "d-mmm-yy carry quotes of their own.
    const auto xmlEscaped = [](const std::string& text) {
        std::string out;
        for (char ch : text)
            out += ch == '"' ? "&quot;" : ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : std::string(1, ch);
        return out;
    };
    // The codes here are ASCII.
    const auto wide = [](const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); };

    // Each pass writes all four workbook kinds afresh in a new folder, so nothing from the 1900
    // pass is read in the 1904 pass.
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904 date system" : "1900 date system");
        const QString folder = testkit::MakeTempFolder();
        testkit::Xlsx xlsx;
        xlsx.date1904 = date1904;
        xls::Workbook book;
        book.date1904 = date1904;
        book.xfFormats.clear();
        xlsb::Xlsb binary;
        binary.date1904 = date1904;
        binary.cellXfFormats.clear();
        std::string xlsxRows, xlsCells, xlsbRecords, xmlStyles, xmlRows;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            const uint16_t id = idOf(c, i);
            const auto style = static_cast<uint16_t>(i);
            // std::to_string prints six decimals, so 0.567 is written into the files as 0.567000.
            const std::string row = std::to_string(i + 1), value = std::to_string(c.value);
            if (!c.id) {
                xlsx.numFmts +=
                    "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + xmlEscaped(c.code) + "\"/>";
                book.formats.emplace_back(id, wide(c.code));
                binary.formats.emplace_back(id, c.code);
            }
            xlsx.cellXfs += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
            // The .xlsx formula carries no cached value, so its reader has to work out B from A.
            xlsxRows += "<row r=\"" + row + "\"><c r=\"A" + row + "\" s=\"" + std::to_string(style) + "\"><v>" + value +
                        "</v></c><c r=\"B" + row + "\" s=\"" + std::to_string(style) + "\"><f>A" + row +
                        "</f></c></row>";
            book.xfFormats.push_back(id);
            xlsCells += xls::Number(style, 0, style, c.value) + xls::FormulaNumber(style, 1, style, c.value);
            binary.cellXfFormats.push_back(id);
            xlsbRecords += xlsb::RowHdr(style) + xlsb::Real(0, c.value, style) + xlsb::FmlaNum(1, c.value, style);
            xmlStyles +=
                "<Style ss:ID=\"s" + row + "\"><NumberFormat ss:Format=\"" + xmlEscaped(codeOf(c)) + "\"/></Style>";
            const std::string cell =
                "<Cell ss:StyleID=\"s" + row + "\"><Data ss:Type=\"Number\">" + value + "</Data></Cell>";
            // The XML Spreadsheet gets the number itself in both columns; here it has no formula
            // cell.
            xmlRows += "<Row>" + cell + cell + "</Row>";
        }
        xlsx.sheets = {{"S", "<sheetData>" + xlsxRows + "</sheetData>", ""}};
        book.sheets = {{u"S", 0, 0, 0x0010, false, xlsCells}};
        binary.sheets.emplace_back("S", 0, xlsbRecords);
        const QString xlsPath = folder + QStringLiteral("/book.xls"), xmlPath = folder + QStringLiteral("/book.xml");
        testkit::WriteFileBytes(xlsPath, xls::File(book));
        testkit::WriteFileBytes(
            xmlPath,
            "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
                std::string(date1904 ? "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">"
                                       "<Date1904/></ExcelWorkbook>"
                                     : "") +
                "<Styles>" + xmlStyles + "</Styles><Worksheet ss:Name=\"S\"><Table>" + xmlRows +
                "</Table></Worksheet></Workbook>");

        // The .xlsx reading is the reference; every other reader must match it line for line, in
        // both what it shows and what it says.
        const auto fromXlsx = ShownAndSaid(xlsx.write(folder + QStringLiteral("/book.xlsx")));
        EXPECT_EQ(ShownAndSaid(xlsPath), fromXlsx) << ".xls";
        EXPECT_EQ(ShownAndSaid(binary.write(folder + QStringLiteral("/book.xlsb"))), fromXlsx) << ".xlsb";
        EXPECT_EQ(ShownAndSaid(xmlPath), fromXlsx) << "XML Spreadsheet";
        // One line per case, so index i below refers to case i.
        ASSERT_EQ(fromXlsx.first.size(), std::size(cases));
        // The cases hold only 1900-system text, so the 1904 pass checks only that the readers
        // agree with each other.
        if (date1904)
            continue;  // the same cells, four years and a day later
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            // An empty said field means the case is said as it is shown, so the shown text is
            // expected.
            const std::string said = *c.said ? c.said : c.shown;
            EXPECT_EQ(fromXlsx.first[i], std::string(c.shown) + "\t" + c.shown) << codeOf(c);
            EXPECT_EQ(fromXlsx.second[i], said + "\t" + said) << codeOf(c);
        }
    }
}

// The DateTime cell is read as a date and shown under dd/mm/yyyy. The character reference &#7;
// becomes a BEL control character, which is kept in both the shown and the said line.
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

// Each row of the fixture is one case; what it shows is what its paragraphs hold.
TEST(SpokenDates, AFlatOpenDocumentSaysItsDatesByTheirStyles) {
    // The fixture gives one shown line per row, each padded to four fields. The third row's last
    // field holds Due "05.01.2024"; it is quoted with its inner quotes doubled, in the spoken form
    // as well. The row with no description expects the same text as the row before it.
    const auto [shown, said] = ShownAndSaid(QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/odf/dates.fods"));
    const struct {
        const char* what;
        const char* shown;
        const char* said;
    } rows[] = {
        {"day first and month first, from the style's elements", "05/01/2024\t1/5/2024\t\t",
         "5 January 2024\tJanuary 5, 2024\t\t"},
        {"a parent's style; dates before 1900 with their true weekday", "15/03/1850\tWednesday, February 28, 1900\t\t",
         "15 March 1850\tWednesday, February 28, 1900\t\t"},
        {"a time, a negative duration, a date with its time, the style's own text",
         "13:36:29\t-28:48\t5-Jan-24 9:05 PM\t\"Due \"\"05.01.2024\"\"\"",
         "one 36 PM and 29 seconds\tminus 28 hours 48 minutes\t5 January 2024, nine oh 5 PM\t"
         "\"Due \"\"5 January 2024\"\"\""},
        {"a number style, a text cell, a date typed as text, a quarter: said as shown",
         "45296.00\t05/01/2024\t05/01/2024\tQ1 2024", "45296.00\t05/01/2024\t05/01/2024\tQ1 2024"},
        {"no data style: LibreOffice's standard formats; a number under a date style counts from the null date",
         "01/05/24 12:00 AM\t09:05:00 AM\t01/01/1904\t2024-01-05",
         "January 5, 2024, twelve AM\tnine oh 5 AM\t1 January 1904\t2024-01-05"},
        {"a cell without a style takes its column's", "column\t05/01/2024\t\t", "column\t5 January 2024\t\t"},
        {"and its row's before its column's", "row\t1/5/2024\t\t", "row\tJanuary 5, 2024\t\t"},
        {"a repeated cell in a repeated row, every copy", "05/01/2024\t05/01/2024\t\t",
         "5 January 2024\t5 January 2024\t\t"},
        {"", "05/01/2024\t05/01/2024\t\t", "5 January 2024\t5 January 2024\t\t"},
    };
    ASSERT_EQ(shown.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(shown[i], rows[i].shown) << rows[i].what;
        EXPECT_EQ(said[i], rows[i].said) << rows[i].what;
    }
}

// LibreOffice keeps the data styles of formats chosen by name in styles.xml, apart from the
// cells that use them.
TEST(SpokenDates, AnOdsTakesTheDataStylesOfItsStylesPart) {
    // ce1 names data style N125, which is found in styles.xml. ce2 has no data style of its own
    // but has a parent, Elapsed, whose N148 sets number:truncate-on-overflow to false, so 28:48
    // keeps its hours past a day.
    const std::string cells =
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
        "office:date-value=\"2024-01-05T13:36:29\"><text:p>05/01/2024</text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"ce2\" office:value-type=\"time\" "
        "office:time-value=\"PT28H48M00S\"><text:p>28:48</text:p></table:table-cell>";
    testkit::Parts parts = testkit::OdsParts(
        "<table:table table:name=\"S\"><table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-row>" +
            cells + "</table:table-row></table:table>",
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N125\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:parent-style-name=\"Elapsed\"/>");
    // styles.xml is a separate part beside the content. The automatic N125 holds only a year, and
    // the full date in the expected speech shows that the office:styles N125 is the one applied.
    parts.emplace_back(
        "styles.xml",
        "<?xml version=\"1.0\"?><office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"><office:styles>"
        "<number:date-style style:name=\"N125\"><number:day number:style=\"long\"/><number:text>/</number:text>"
        "<number:month number:style=\"long\"/><number:text>/</number:text><number:year number:style=\"long\"/>"
        "</number:date-style>"
        "<number:time-style style:name=\"N148\" number:truncate-on-overflow=\"false\"><number:hours/>"
        "<number:text>:</number:text><number:minutes number:style=\"long\"/></number:time-style>"
        "<style:style style:name=\"Elapsed\" style:family=\"table-cell\" style:data-style-name=\"N148\"/>"
        "</office:styles><office:automatic-styles>"
        // The page layout's own styles: a name there says nothing about the cells.
        "<number:date-style style:name=\"N125\"><number:year/></number:date-style>"
        "</office:automatic-styles></office:document-styles>");
    const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/book.ods"), parts);
    const auto [shown, said] = ShownAndSaid(path);
    // The shown text comes from each cell's paragraph; the spoken text comes from its value read
    // under its data style.
    EXPECT_EQ(shown, Lines{"05/01/2024\t28:48"});
    EXPECT_EQ(said, Lines{"5 January 2024\t28 hours 48 minutes"});
}

}  // namespace
}  // namespace tonalith
