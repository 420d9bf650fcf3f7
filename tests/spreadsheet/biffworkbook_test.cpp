// The legacy Excel reader, on workbooks built record by record in memory.

#include "spreadsheet/biff/biffworkbook.h"
#include "common/failure.h"
#include "support/testenv.h"
#include "xlswriter.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tonalith;
namespace xls = tonalith::testkit::xls;

namespace {

const QString kName = QStringLiteral("/data/Budget.xls");

std::string SheetText(WorkbookReader& reader, size_t index) {
    SheetTextBuilder builder;
    reader.readSheet(index, builder);
    std::string text;
    builder.writeLines([&](std::string_view line) {
        text.append(line);
        text.push_back('\n');
    });
    return text;
}

std::unique_ptr<WorkbookReader> Open(const std::string& bytes) { return OpenBiffWorkbookBytes(bytes, kName); }

// The text of the only sheet of a BIFF8 workbook holding these cell records.
std::string CellsText(const std::string& cells, xls::Workbook book = {}) {
    book.sheets = {{u"Sheet1", 0, 0, 0x0010, false, cells}};
    auto reader = Open(xls::File(book));
    return SheetText(*reader, 0);
}

// The description of the Failure that opening and reading every sheet throws, or "" if none.
std::string FailureOf(const std::string& bytes) {
    try {
        auto reader = Open(bytes);
        for (size_t i = 0; i < reader->sheets().size(); ++i)
            SheetText(*reader, i);
    } catch (const Failure& failure) {
        return failure.description().toStdString();
    }
    return {};
}

}  // namespace

TEST(BiffWorkbook, ListsWorksheetsInTabOrderAndReadsEach) {
    xls::Workbook book;
    book.sheets = {
        {u"First", 0, 0, 0x0010, false, xls::Number(0, 0, 0, 1)},
        {u"Chart", 0, 2, 0x0020, false, ""},
        {u"Second", 1, 0, 0x0010, false, xls::Number(0, 0, 0, 2)},
        {u"Dialog", 0, 0, 0x0010, true, ""},
        {u"Macros", 0, 1, 0x0040, false, ""},
        {u"Третий", 2, 0, 0x0010, false, xls::Number(1, 1, 0, 3)},
    };
    auto reader = Open(xls::File(book));
    const auto& sheets = reader->sheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "First");
    EXPECT_FALSE(sheets[0].hidden);
    EXPECT_EQ(sheets[1].name, "Second");
    EXPECT_TRUE(sheets[1].hidden);
    EXPECT_EQ(sheets[2].name, "Третий");
    EXPECT_TRUE(sheets[2].hidden);  // very hidden
    EXPECT_EQ(SheetText(*reader, 0), "1\n");
    EXPECT_EQ(SheetText(*reader, 1), "2\n");
    EXPECT_EQ(SheetText(*reader, 2), "3\n");
    EXPECT_THROW(SheetText(*reader, 3), Failure);
}

TEST(BiffWorkbook, CellValues) {
    struct Case {
        const char* what;
        std::string cells;
        std::string text;
    };
    const Case cases[] = {
        {"number", xls::Number(0, 0, 0, 1.5), "1.5\n"},
        {"rk integer", xls::Rk(0, 0, 0, xls::RkInteger(-42)), "-42\n"},
        {"rk integer / 100", xls::Rk(0, 0, 0, xls::RkInteger(1234, true)), "12.34\n"},
        {"rk double", xls::Rk(0, 0, 0, xls::RkDouble(0.5)), "0.5\n"},
        {"rk double / 100", xls::Rk(0, 0, 0, xls::RkDouble(250.0, true)), "2.5\n"},
        {"mulrk", xls::MulRk(0, 1, {{0, xls::RkInteger(7)}, {0, xls::RkDouble(-0.25)}, {0, xls::RkInteger(9)}}),
         "7\t-0.25\t9\n"},
        {"label", xls::Label(0, 0, 0, u"Ünïcode ✓"), "Ünïcode ✓\n"},
        {"blanks",
         xls::Blank(0, 0, 0) + xls::Number(1, 1, 0, 5) +
             xls::Rec(0x00BE, xls::U16(2) + xls::U16(0) + xls::U16(0) + xls::U16(0) + xls::U16(1)),
         "\t\n\t5\n"},
        {"blank cells after the values add no lines", xls::Number(1, 1, 0, 5) + xls::Blank(3, 0, 0), "\t5\n"},
        // The used range (DIMENSIONS: first row, last row + 1, first column, last column + 1)
        // is where the text starts, unless it leaves out a value.
        {"used range from A1",
         xls::Rec(0x0200, xls::U32(0) + xls::U32(3) + xls::U16(0) + xls::U16(3) + xls::U16(0)) +
             xls::Number(1, 1, 0, 5),
         "\t\n\t5\n"},
        {"used range that leaves out a value",
         xls::Rec(0x0200, xls::U32(2) + xls::U32(3) + xls::U16(2) + xls::U16(3) + xls::U16(0)) +
             xls::Number(1, 1, 0, 5),
         "5\n"},
        {"used range record too short", xls::Rec(0x0200, xls::U32(0)) + xls::Number(1, 1, 0, 5), "5\n"},
        {"used range that leaves out a blank cell",
         xls::Rec(0x0200, xls::U32(1) + xls::U32(2) + xls::U16(1) + xls::U16(2) + xls::U16(0)) + xls::Blank(0, 0, 0) +
             xls::Number(1, 1, 0, 5),
         "\t\n\t5\n"},
        {"booleans", xls::BoolErr(0, 0, 0, 1, false) + xls::BoolErr(0, 1, 0, 0, false), "TRUE\tFALSE\n"},
        {"errors",
         xls::BoolErr(0, 0, 0, 0x00, true) + xls::BoolErr(0, 1, 0, 0x07, true) + xls::BoolErr(0, 2, 0, 0x0F, true) +
             xls::BoolErr(0, 3, 0, 0x17, true) + xls::BoolErr(0, 4, 0, 0x1D, true) + xls::BoolErr(0, 5, 0, 0x24, true) +
             xls::BoolErr(0, 6, 0, 0x2A, true),
         "#NULL!\t#DIV/0!\t#VALUE!\t#REF!\t#NAME?\t#NUM!\t#N/A\n"},
        {"formula number", xls::FormulaNumber(0, 0, 0, 2.25), "2.25\n"},
        {"formula text", xls::FormulaSpecial(0, 0, 0, 0) + xls::StringResult(u"joined"), "joined\n"},
        // A shared formula's record may stand between the formula and its text.
        {"formula text after shared formula",
         xls::FormulaSpecial(0, 0, 0, 0) + xls::Rec(0x04BC, std::string(10, '\0')) + xls::StringResult(u"shared"),
         "shared\n"},
        {"formula boolean", xls::FormulaSpecial(0, 0, 0, 1, 1) + xls::FormulaSpecial(0, 1, 0, 1, 0), "TRUE\tFALSE\n"},
        {"formula error", xls::FormulaSpecial(0, 0, 0, 2, 0x07) + xls::FormulaSpecial(0, 1, 0, 2, 0x2A),
         "#DIV/0!\t#N/A\n"},
        {"formula empty text", xls::FormulaSpecial(0, 0, 0, 3) + xls::Number(0, 1, 0, 1), "\t1\n"},
        // A cell beyond IV that shows text is told instead (sheetedge_test.cpp).
        {"cells beyond IV that show nothing are left out",
         xls::Number(0, 0, 0, 1) + xls::Blank(0, 256, 0) + xls::Blank(1, 300, 0) + xls::FormulaSpecial(2, 999, 0, 3) +
             xls::MulRk(3, 255, {{0, xls::RkInteger(3)}}),
         "1" + std::string(255, '\t') + "\n" + std::string(255, '\t') + "\n" + std::string(255, '\t') + "\n" +
             std::string(255, '\t') + "3\n"},
        {"a text needing quotes", xls::Label(0, 0, 0, u"say \"hi\"\tnow"), "\"say \"\"hi\"\"\tnow\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CellsText(c.cells), c.text);
    }
}

TEST(BiffWorkbook, CellsOfAnEmbeddedChartAreNotTheSheets) {
    const std::string chart = xls::Rec(0x0809, xls::U16(0x0600) + xls::U16(0x0020) + std::string(12, '\0')) +
                              xls::Number(5, 5, 0, 99) + xls::Rec(0x000A, "");
    EXPECT_EQ(CellsText(xls::Number(0, 0, 0, 1) + chart + xls::Number(1, 0, 0, 2)), "1\n2\n");
}

TEST(BiffWorkbook, SharedStringsAcrossContinueRecords) {
    const std::u16string longLatin(300, u'é');
    std::u16string wideThenNarrow = u"Ω";  // its continuation holds one-byte characters only
    wideThenNarrow += std::u16string(100, u'a');
    std::u16string narrowThenWide(60, u'b');
    narrowThenWide += u"ΩΩΩ";
    struct Case {
        const char* what;
        std::vector<xls::SstString> strings;
        size_t maxRecord;
    };
    const Case cases[] = {
        {"one record", {{u"alpha"}, {u"beta"}}, 8224},
        {"long one-byte text split", {{u"x"}, {longLatin}}, 64},
        {"two-byte text split", {{std::u16string(50, u'Ж')}}, 41},
        {"width changes at the split", {{wideThenNarrow}, {narrowThenWide}}, 30},
        {"rich runs and phonetic data across the split", {{u"rich", 5}, {u"kana", 2, 37}, {u"after"}}, 24},
        {"empty string", {{u""}, {u"z"}}, 8224},
        {"many strings over many records", {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xls::Workbook book;
        book.strings = c.strings;
        if (book.strings.empty())
            for (int i = 0; i < 500; ++i)
                book.strings.push_back({u"string number " + std::u16string(i % 7, u'+') + char16_t(u'A' + i % 26)});
        book.maxRecord = c.maxRecord;
        std::string cells, expected;
        for (uint32_t i = 0; i < book.strings.size(); ++i) {
            cells += xls::LabelSst(static_cast<uint16_t>(i), 0, 0, i);
            expected += QString::fromStdU16String(book.strings[i].text).toStdString() + "\n";
        }
        EXPECT_EQ(CellsText(cells, book), expected);
    }
}

TEST(BiffWorkbook, LongFormulaTextContinues) {
    // A formula result longer than one record goes on in CONTINUE records.
    const std::u16string text(9000, u'q');
    std::string data = xls::U16(9000) + std::string(1, '\0') + std::string(8000, 'q');
    const std::string records = xls::Rec(0x0207, data) + xls::Rec(
                                                             0x003C, std::string(1, '\x01') + [] {
                                                                 std::string wide;
                                                                 for (int i = 0; i < 1000; ++i)
                                                                     wide += xls::U16(u'q');
                                                                 return wide;
                                                             }());
    EXPECT_EQ(CellsText(xls::FormulaSpecial(0, 0, 0, 0) + records), std::string(9000, 'q') + "\n");
}

TEST(BiffWorkbook, PasswordProtectedFilesNameTheFile) {
    xls::Workbook book;
    book.password = true;
    book.sheets = {{u"Sheet1", 0, 0, 0x0010, false, xls::Number(0, 0, 0, 1)}};
    const std::string encryptedOoxml = xls::CompoundFile(
        {{u"EncryptionInfo", std::string(200, '\1')}, {u"EncryptedPackage", std::string(5000, '\2')}});
    for (const std::string& bytes : {xls::File(book), encryptedOoxml}) {
        const std::string description = FailureOf(bytes);
        EXPECT_NE(description.find("is password-protected"), std::string::npos) << description;
        EXPECT_NE(description.find("/data/Budget.xls"), std::string::npos) << description;
    }
}

TEST(BiffWorkbook, NumberFormatsFromStylesAndTheDateSystem) {
    xls::Workbook book;
    // A file may store its own text for built-in formats: Excel's en-US text wins, except for
    // the currency formats, whose stored text is the one that shows.
    book.formats = {{14, u"DD.MM.YYYY"},
                    {7, u"#,##0.00\\ \"€\";\\-#,##0.00\\ \"€\""},
                    {164, u"0.000"},
                    {165, u"\"Name: \"@"},
                    {166, u"dddd, mmmm d, yyyy"}};
    book.xfFormats = {0, 14, 7, 164, 165, 166, 10, 2, 200, 30};
    book.sheets = {
        {u"Sheet1", 0, 0, 0x0010, false,
         xls::Number(0, 0, 1, 45306) + xls::Number(0, 1, 2, 1234.5) + xls::Number(0, 2, 3, 3.14159) +
             xls::Label(0, 3, 4, u"Ann") + xls::Number(0, 4, 5, 45306) + xls::Rk(0, 5, 6, xls::RkInteger(1, false)) +
             // Booleans and errors ignore the format; an unknown style shows General.
             xls::BoolErr(1, 0, 7, 1, false) + xls::FormulaSpecial(1, 1, 7, 2, 0x07) + xls::Number(1, 2, 8, 0.5) +
             xls::Number(1, 3, 99, 2.5) + xls::FormulaSpecial(1, 4, 4, 0) + xls::StringResult(u"Bo") +
             // A date id of East Asian versions, defined nowhere in the file.
             xls::Number(1, 5, 9, 45306)}};
    const std::string expected =
        "1/15/2024\t1,234.50 €\t3.142\tName: Ann\tMonday, January 15, 2024\t100.00%\n"
        "TRUE\t#DIV/0!\t0.5\t2.5\tName: Bo\t1/15/2024\n";
    EXPECT_EQ(SheetText(*Open(xls::File(book)), 0), expected);

    book.date1904 = true;  // the same serial is four years and a day later
    book.sheets[0].cells = xls::Number(0, 0, 1, 45306 - 1462);
    EXPECT_EQ(SheetText(*Open(xls::File(book)), 0), "1/15/2024\n");
}

TEST(BiffWorkbook, Excel95WorkbooksInTheirCodePage) {
    xls::Workbook book;
    book.version = 5;
    book.codepage = 1251;
    book.formats = {{164, u"0.0"}};
    book.xfFormats = {0, 164};
    book.sheets = {{u"\xCB\xE8\xF1\xF2", 0, 0, 0x0010, false,  // "Лист" in Windows-1251
                    xls::Label5(0, 0, 0, "\xCF\xF0\xE8\xE2\xE5\xF2") + xls::Number(0, 1, 1, 2) +
                        xls::FormulaSpecial(0, 2, 0, 0) + xls::Rec(0x0207, xls::U16(3) + "\xC4\xE0!")}};
    auto reader = Open(xls::File(book));
    ASSERT_EQ(reader->sheets().size(), 1u);
    EXPECT_EQ(reader->sheets()[0].name, "Лист");
    EXPECT_EQ(SheetText(*reader, 0), "Привет\t2.0\tДа!\n");

    book.codepage = -1;  // without a CODEPAGE record the text is Windows-1252
    book.sheets[0].cells = xls::Label5(0, 0, 0, "caf\xE9 \x80");
    EXPECT_EQ(SheetText(*Open(xls::File(book)), 0), "café €\n");
}

TEST(BiffWorkbook, CompoundDocumentLayouts) {
    // Small streams live in the mini stream; big ones in full sectors; past about 7 MB the
    // list of allocation sectors continues outside the header.
    const auto bookWithRows = [](int rows) {
        xls::Workbook book;
        std::string cells;
        for (int r = 0; r < rows; ++r)
            cells += xls::Number(static_cast<uint16_t>(r % 65536), static_cast<uint16_t>(r / 65536), 0, r);
        book.sheets = {{u"Data", 0, 0, 0x0010, false, cells}};
        return book.stream();
    };
    struct Case {
        const char* what;
        int rows;
        int sectorShift;
        bool scattered;
    };
    const Case cases[] = {
        {"mini stream", 3, 9, false},
        {"mini stream, 4096-byte sectors", 3, 12, false},
        {"full sectors", 1000, 9, false},
        {"full sectors out of order", 1000, 9, true},
        {"full sectors, 4096-byte sectors", 1000, 12, false},
        {"allocation list beyond the header", 420000, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            xls::CompoundFile({{u"SummaryInformation", std::string(300, 's')}, {u"Workbook", bookWithRows(c.rows)}},
                              c.sectorShift, c.scattered);
        auto reader = Open(bytes);
        SheetTextBuilder builder;
        reader->readSheet(0, builder);
        std::string last;
        builder.writeLines([&](std::string_view line) { last = line; });
        const int lastRow = c.rows - 1;
        std::string expected(static_cast<size_t>(lastRow / 65536), '\t');
        expected += std::to_string(lastRow);
        if (c.rows > 65536)
            EXPECT_EQ(builder.lineCount(), 65536u);
        else
            EXPECT_EQ(last, expected);
    }
}

TEST(BiffWorkbook, WorkbooksMadeByAnotherProgram) {
    // Saved by LibreOffice from tests/data/xls/make_fixtures.py, as Excel 97-2003 and Excel 95.
    const std::string summary =
        "Item\tAmount\tDate\tShare\n"
        "Apples\t1,234.50\t1/15/2024\t25.6%\n"
        "Pears\t-7.00\t12/31/1999\t100.0%\n"
        "Integer\t42\t0.1\t1.23457E+11\n"
        "2469\tApples and Pears\tTRUE\t#DIV/0!\n"
        "#N/A\tFALSE\t\t2024-03-01 13:45\n"
        "\t\t\t\"quote \"\" and\ttab\"\n";
    std::string longList;
    for (int i = 1; i <= 300; ++i)
        longList += QStringLiteral("Line %1 of the long list, with some words\t%2\n")
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .arg(i)
                        .toStdString();
    for (const char* name : {"kinds.xls", "kinds-excel95.xls"}) {
        SCOPED_TRACE(name);
        auto reader = OpenWorkbook(QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/xls/") + QLatin1String(name));
        const auto& sheets = reader->sheets();
        ASSERT_EQ(sheets.size(), 3u);
        EXPECT_EQ(sheets[0].name, "Summary");
        EXPECT_EQ(sheets[1].name, "Hidden notes");
        EXPECT_TRUE(sheets[1].hidden);
        EXPECT_EQ(sheets[2].name, "Long list");
        EXPECT_EQ(SheetText(*reader, 0), summary);
        EXPECT_EQ(SheetText(*reader, 1), "secret\t3\n\t\n\tend\n");
        EXPECT_EQ(SheetText(*reader, 2), longList);
    }
    auto dates = OpenWorkbook(QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/xls/dates1904.xls"));
    EXPECT_EQ(SheetText(*dates, 0), "1/15/2024\t1/2/1904\n5\t\n");
}
