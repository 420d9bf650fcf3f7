// Excel binary workbooks: what each kind of cell record shows, how sheets are found, and how
// damaged record streams are reported.
#include "spreadsheet/ooxml/ooxmlworkbook.h"
#include "spreadsheet/package.h"
#include "spreadsheet/workbook.h"
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlsbwriter.h"

#include "common/failure.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonalith {
namespace {

namespace x = testkit::xlsb;
using Lines = std::vector<std::string>;

// Builds Excel binary workbooks with testkit::xlsb::Xlsb, writes them to temporary folders with
// writeOne, and reads them back through testkit::SheetLines. The tab-separated rows are compared
// with what each record should show. Cell tests set styles on the book once and swap in a one-cell
// sheet per case. Record and workbook tests feed parts into a MemoryPackage, or rewrite
// relationship targets before zipping. failureOf opens a file and reads every sheet. It returns
// the Failure text, checked to begin with the path and " cannot be read: ", or an empty string on
// success. The damage cases search that text for their reason.
QString writeOne(const x::Xlsb& book, const char* name = "book.xlsb") {
    return book.write(testkit::MakeTempFolder() + QLatin1Char('/') + QLatin1String(name));
}

// Writes the book to a fresh folder as book.xlsb and returns one sheet's lines, so each call reads
// an independent file.
Lines linesOf(const x::Xlsb& book, size_t sheet = 0) { return testkit::SheetLines(writeOne(book), sheet); }

// The reason a workbook cannot be read, or an empty text when it can.
std::string failureOf(const QString& path) {
    // Every sheet is read, not only opened, so damage inside a sheet part, such as a bad cell
    // record, also ends in a Failure.
    try {
        auto workbook = OpenWorkbook(path);
        for (size_t i = 0; i < workbook->sheets().size(); ++i)
            testkit::SheetLines(path, i);
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().startsWith(path + QStringLiteral(" cannot be read: ")))
            << failure.description().toStdString();
        return failure.description().toStdString();
    }
    // Reached only when opening and reading every sheet both succeeded.
    return {};
}

// An empty shown means the sheet yields no lines at all, not one empty line.
struct CellCase {
    const char* what;
    std::string cell;  // one cell record in row 1, column A
    std::string shown;
};

TEST(XlsbCells, EachCellRecordShowsWhatExcelShows) {
    x::Xlsb book;
    book.strings = {{"plain"}, {"rich runs", 2, "\xE3\x82\x8B\xE3\x81\xB3"}, {"\xF0\x9F\x98\x80 smile"}};
    // Id 164 is a custom two-decimal code. Id 165 puts the text between "<" and ">" through its
    // text section.
    book.formats = {{164, "0.00"}, {165, "\"<\"@\">\""}};
    // Cell formats 0..5; the cell style formats in front of them are all "0.00", so a reader
    // that counted them would show every number below with two decimals.
    book.cellXfFormats = {0, 14, 164, 300, 57, 165};
    // Cell format 3 uses id 300, which no format record defines, and cell format 4 uses id 57. The
    // cases below expect General and 1/15/2024 for them.
    book.cellStyleXfFormats = {164, 164, 164};
    // RkInteger(1234, true) sets the hundredths bit, so 1234 shows as 12.34. RkDouble(250.0, true)
    // shows 2.5. 123456789012 has twelve digits, too many for General, so it shows as 1.23457E+11.
    // The lone surrogate is built from UTF-16 units by hand, because UTF-8 cannot carry one. In
    // the last case, cell() would mask the style word 0x01000002 to 24 bits. Building type 5
    // directly keeps the high byte, and the reader must still use index 2 (0.00), giving 1.00.
    const std::vector<CellCase> cases = {
        {"RK whole number", x::Rk(0, x::RkInteger(-42)), "-42"},
        {"RK whole number in hundredths", x::Rk(0, x::RkInteger(1234, true)), "12.34"},
        {"RK double", x::Rk(0, x::RkDouble(0.5)), "0.5"},
        {"RK double in hundredths", x::Rk(0, x::RkDouble(250.0, true)), "2.5"},
        {"real", x::Real(0, 3.25), "3.25"},
        {"real too wide for General", x::Real(0, 123456789012.0), "1.23457E+11"},
        {"real that is not a number", x::Real(0, std::numeric_limits<double>::quiet_NaN()), "#NUM!"},
        {"blank", x::Blank(0, 1), ""},
        {"shared string", x::Isst(0, 0), "plain"},
        {"rich shared string: runs and phonetic text left out", x::Isst(0, 1), "rich runs"},
        {"shared string beyond the BMP", x::Isst(0, 2), "\xF0\x9F\x98\x80 smile"},
        {"inline string", x::St(0, "in cell"), "in cell"},
        {"lone surrogate", x::Rec(6, x::U32(0) + x::U32(0) + x::Wide(std::u16string(u"a\xD83Dz"))), "a\xEF\xBF\xBDz"},
        {"boolean true", x::Bool(0, true), "TRUE"},
        {"boolean false under a number format", x::Bool(0, false, 2), "FALSE"},
        {"error", x::Error(0, 0x07), "#DIV/0!"},
        {"error code Excel never writes", x::Error(0, 0x99), ""},
        {"formula number", x::FmlaNum(0, 2, 2), "2.00"},
        {"formula string", x::FmlaString(0, "Ab"), "Ab"},
        {"formula boolean", x::FmlaBool(0, true), "TRUE"},
        {"formula error", x::FmlaError(0, 0x2A), "#N/A"},
        {"built-in date id 14", x::Rk(0, x::RkInteger(45306), 1), "1/15/2024"},
        {"custom code", x::Real(0, 3.14159, 2), "3.14"},
        {"unknown format id falls back to General", x::Rk(0, x::RkInteger(7), 3), "7"},
        {"East Asian date id left undefined", x::Rk(0, x::RkInteger(45306), 4), "1/15/2024"},
        {"text through a text section", x::St(0, "t", 5), "<t>"},
        {"cell format index past the table", x::Real(0, 2.5, 40), "2.5"},
        {"high bits of the style word are not part of the index", x::Rec(5, x::U32(0) + x::U32(0x01000002) + x::F64(1)),
         "1.00"},
    };
    for (const CellCase& c : cases) {
        // Each case replaces the whole sheet: a header for row 1, then the one cell record.
        book.sheets = {{"Sheet1", 0, x::RowHdr(0) + c.cell}};
        EXPECT_EQ(linesOf(book), c.shown.empty() ? Lines{} : Lines{c.shown}) << c.what;
    }
}

TEST(XlsbCells, The1904DateSystemShiftsDates) {
    x::Xlsb book;
    book.cellXfFormats = {0, 14};
    book.date1904 = true;
    // Both cells use cell format 1 (built-in id 14). Under date1904, serial 0 is 1/1/1904 and
    // serial 1 the day after.
    book.sheets = {{"Sheet1", 0, x::RowHdr(0) + x::Rk(0, x::RkInteger(0), 1) + x::Rk(1, x::RkInteger(1), 1)}};
    EXPECT_EQ(linesOf(book), Lines{"1/1/1904\t1/2/1904"});
}

TEST(XlsbCells, RowsAndColumnsComeFromTheRecords) {
    // Rows may skip; cells land in the row of the BrtRowHdr before them. The text starts at the
    // used range the part stores, unless that range leaves out a value (the writer's A1).
    const std::string records =
        x::RowHdr(1) + x::Rk(2, x::RkInteger(1)) + x::Rk(3, x::RkInteger(2)) + x::RowHdr(3) + x::St(1, "x");
    struct Case {
        const char* what;
        std::string usedRange;
        Lines lines;
    };
    // The records put 1 and 2 in C2 and D2 and x in B4. Without a usable range the text starts at
    // B2, so the first line is an empty B2, then 1, then 2. A1:D4 adds a leading row and column.
    // The impossible range has first row 3 after last row 1 and is ignored, as is the stale A1
    // that leaves values out.
    const std::vector<Case> cases = {
        {"stale A1", x::WsDim(0, 0, 0, 0), {"\t1\t2", "\t\t", "x\t\t"}},
        {"none stored", "", {"\t1\t2", "\t\t", "x\t\t"}},
        {"A1:D4", x::WsDim(0, 3, 0, 3), {"\t\t\t", "\t\t1\t2", "\t\t\t", "\tx\t\t"}},
        {"B2:D4", x::WsDim(1, 3, 1, 3), {"\t1\t2", "\t\t", "x\t\t"}},
        {"impossible", x::WsDim(3, 1, 0, 0), {"\t1\t2", "\t\t", "x\t\t"}},
    };
    for (const Case& c : cases) {
        x::Xlsb book;
        // A sheet entry is name, state, records, then used range. SheetPart writes that range
        // before the sheet data.
        book.sheets = {{"Sheet1", 0, records, c.usedRange}};
        EXPECT_EQ(linesOf(book), c.lines) << c.what;
    }
}

TEST(XlsbCells, MergedAreasShowTheirValueInTheTopLeftCellOnly) {
    x::Xlsb book;
    // A1:C1 merges three cells, so "hidden" in B1 disappears while 9 in D1, outside the area,
    // stays. B2:B3 has 6 in its top-left cell, so 6 stays.
    book.sheets = {{"Sheet1", 0,
                    x::RowHdr(0) + x::St(0, "Title") + x::St(1, "hidden") + x::Rk(3, x::RkInteger(9)) + x::RowHdr(1) +
                        x::Rk(0, x::RkInteger(5)) + x::Rk(1, x::RkInteger(6)),
                    x::WsDim(0, 1, 0, 3), x::MergeCell(0, 0, 0, 2) + x::MergeCell(1, 2, 1, 1)}};
    EXPECT_EQ(linesOf(book), (Lines{"Title\t\t\t9", "5\t6\t\t"}));
}

TEST(XlsbRecords, HeadersOfEveryWidthAndRecordsAcrossPieces) {
    // Unknown records with two-byte types and three- and four-byte lengths are stepped over;
    // a string long enough to cross the pieces a package hands out still arrives whole.
    const std::string longText(9000, 'w');
    // Type 0x3FFF takes two type bytes. 20000 needs three seven-bit length groups and 3 MiB needs
    // four, so the headers are 2+3=5 and 2+4=6 bytes long.
    const std::string records = x::RowHdr(0) + x::Rec(0x3FFF, std::string(20000, '\x80')) + x::St(0, longText) +
                                x::Rec(0x1234, std::string(3 << 20, '\xFF')) + x::Rk(1, x::RkInteger(1));
    EXPECT_EQ(x::Header(0x3FFF, 20000).size(), 5u);
    EXPECT_EQ(x::Header(0x1234, 3 << 20).size(), 6u);
    // The parts go straight into a MemoryPackage opened with OpenOoxmlWorkbook, so no zip file is
    // written.
    auto package = std::make_unique<MemoryPackage>(QStringLiteral("pieces.xlsb"));
    x::Xlsb book;
    book.sheets = {{"Sheet1", 0, records}};
    for (const auto& [name, bytes] : book.parts())
        package->add(name, bytes);
    auto workbook = OpenOoxmlWorkbook(std::move(package));
    SheetTextBuilder out;
    workbook->readSheet(0, out);
    Lines lines;
    // readSheet fills the builder. writeLines then passes each line as a view, which is copied
    // into a string here.
    out.writeLines([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, Lines{longText + "\t1"});
}

TEST(XlsbWorkbook, SheetsComeInWorkbookOrderThroughTheirRelationships) {
    x::Xlsb book;
    book.sheets = {{"First", 0, x::RowHdr(0) + x::St(0, "one")},
                   {"Second", 1, x::RowHdr(0) + x::St(0, "two")},
                   {"Third", 2, x::RowHdr(0) + x::St(0, "three")}};
    // A chart sheet between them is left out.
    book.extraBundles = x::Xlsb::Bundle(0, "rId9", "Chart");
    book.extraRelationships =
        "<Relationship Id=\"rId9\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
        "Target=\"chartsheets/sheet1.bin\"/>";
    testkit::Parts parts = book.parts();
    for (auto& [name, bytes] : parts) {
        if (name == "xl/_rels/workbook.bin.rels") {
            // First points at sheet3.bin and Third at sheet1.bin; the part names differ in case.
            for (auto [from, to] :
                 {std::pair{"sheet1.bin", "sheetX.bin"}, {"sheet3.bin", "Sheet1.bin"}, {"sheetX.bin", "SHEET3.bin"}})
                bytes.replace(bytes.find(from), 10, to);
        }
    }
    const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/order.xlsb"), parts);
    auto workbook = OpenWorkbook(path);
    // Sheet states 1 and 2 are read as hidden, while names keep bundle order and do not follow the
    // part files.
    EXPECT_EQ(testkit::SheetNames(path), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_FALSE(workbook->sheets()[0].hidden);
    EXPECT_TRUE(workbook->sheets()[1].hidden);
    EXPECT_TRUE(workbook->sheets()[2].hidden);
    // First now points at SHEET3.bin, which holds Third's records, so sheet 0 shows "three". Part
    // names are matched regardless of case.
    EXPECT_EQ(testkit::SheetLines(path, 0), Lines{"three"});
    EXPECT_EQ(testkit::SheetLines(path, 2), Lines{"one"});
}

TEST(XlsbWorkbook, ReadByContentWhateverTheName) {
    x::Xlsb book;
    book.sheets = {{"Sheet1", 0, x::RowHdr(0) + x::St(0, "a")}};
    for (const char* name : {"renamed.xlsx", "renamed.ods", "renamed"})
        EXPECT_EQ(testkit::SheetLines(writeOne(book, name)), Lines{"a"}) << name;
}

TEST(XlsbWorkbook, DamagedOrLockedFilesSayWhy) {
    const auto sheetWith = [](std::string records) {
        x::Xlsb book;
        book.sheets = {{"Sheet1", 0, std::move(records)}};
        return book.parts();
    };
    // Drops every part whose name contains the given text, for example the shared strings part.
    const auto withoutPart = [](testkit::Parts parts, const std::string& named) {
        std::erase_if(parts, [&](const auto& part) { return part.first.find(named) != std::string::npos; });
        return parts;
    };
    // Column 0 and style 0: the eight bytes in front of every cell value.
    const std::string cellHead = x::U32(0) + x::U32(0);
    struct Case {
        const char* what;
        testkit::Parts parts;
        const char* reason;
    };
    // In order: a real needs eight value bytes but gets four; a string claims 50 units but holds
    // two bytes; the length bytes all carry the continuation bit past four bytes; column 16384 is
    // one past XFD's zero-based 16383; row index 1<<20 is the 1,048,577th row.
    std::vector<Case> cases = {
        {"record cut off by the end of the part", {}, "the part ends inside a record"},
        {"cell record too short for its value", sheetWith(x::RowHdr(0) + x::Rec(5, cellHead + "1234")),
         "ends too early"},
        {"string longer than its record", sheetWith(x::RowHdr(0) + x::Rec(6, cellHead + x::U32(50) + "ab")),
         "runs past its end"},
        {"length of five bytes", sheetWith(x::RowHdr(0) + std::string("\x05\xFF\xFF\xFF\xFF\x01", 6)),
         "runs past four bytes"},
        {"column beyond XFD", sheetWith(x::RowHdr(0) + x::Rk(16384, x::RkInteger(1))), "past column 16,384"},
        {"row beyond 1,048,576", sheetWith(x::RowHdr(1u << 20) + x::Rk(0, x::RkInteger(1))), "past row 1,048,576"},
        {"cell before any row", sheetWith(x::Rk(0, x::RkInteger(1))), "before any row"},
        // A string cell whose string is not there is damage, not a blank cell.
        {"shared string past the table", sheetWith(x::RowHdr(0) + x::Isst(0, 5)), "shared string that is not there"},
        {"string cell without a string table", withoutPart(sheetWith(x::RowHdr(0) + x::Isst(0, 0)), "sharedStrings"),
         "shared string that is not there"},
        {"sheet part missing", sheetWith(""), "is missing from it"},
    };
    // The first case is built after the list: a header declaring 100 bytes followed by only five
    // is appended, so the part ends inside that record.
    cases[0].parts = sheetWith(x::RowHdr(0));
    for (auto& [name, bytes] : cases[0].parts)
        if (name == "xl/worksheets/sheet1.bin")
            bytes += x::Header(6, 100) + "short";
    // The last case removes the sheet part and leaves its relationship in place. The loop stops at
    // the first match, because erase invalidates the iterator.
    for (auto it = cases.back().parts.begin(); it != cases.back().parts.end(); ++it)
        if (it->first == "xl/worksheets/sheet1.bin") {
            cases.back().parts.erase(it);
            break;
        }
    for (const Case& c : cases) {
        const QString path = testkit::WriteZip(testkit::MakeTempFolder() + QStringLiteral("/damaged.xlsb"), c.parts);
        // failureOf also checks the path prefix, so each case checks the prefix as well as its
        // reason.
        EXPECT_NE(failureOf(path).find(c.reason), std::string::npos) << c.what << ": " << failureOf(path);
    }
    // A password-protected .xlsb is a compound file around the encrypted package, as an
    // .xlsx is.
    const QString locked =
        testkit::WriteCompoundFile(testkit::MakeTempFolder() + QStringLiteral("/locked.xlsb"),
                                   {{"EncryptionInfo", std::string(64, '\x04')}, {"EncryptedPackage", "xyz"}});
    // A compound file with the same streams as the xlsx case, but under an .xlsb name, must get
    // the same reason.
    EXPECT_NE(failureOf(locked).find("it is password-protected."), std::string::npos);
}

}  // namespace
}  // namespace tonalith
