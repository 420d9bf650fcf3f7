// Formulas as workbook files hold them: the token streams of binary workbooks (.xlsb), calculated
// when the workbook asks to be calculated on load, and the hidden rows of both workbook forms
// that SUBTOTAL 101-111 leaves out.
#include "support/testenv.h"
#include "support/workbookfiles.h"
#include "xlsbwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonalith {
namespace {

namespace x = testkit::xlsb;
namespace p = testkit::xlsb::ptg;

// Operators, as tokens.
const std::string Add = p::Op(0x03), Sub = p::Op(0x04), Mul = p::Op(0x05), Pow = p::Op(0x07), Cat = p::Op(0x08),
                  Eq = p::Op(0x0B), Gt = p::Op(0x0D), Union = p::Op(0x10), Neg = p::Op(0x13), Pct = p::Op(0x14),
                  Paren = p::Op(0x15), Missing = p::Op(0x16);
// Function numbers.
constexpr uint16_t If = 1, Sum = 4, Round = 27, Sin = 15, Choose = 100, Subtotal = 344, Edate = 449, IfError = 480,
                   ByName = 255;
constexpr uint8_t NA = 0x2A, Div0 = 0x07;

// Data: A1 10, A2 20 (a hidden row), A3 30, B1 "apple". 'My Sheet': A1 100, A2 5.
// Supporting links: this workbook, an add-in with EDATE. 3-D references: 'My Sheet', a sheet
// that is gone, the add-in, and Data:'My Sheet'. Names: _xlfn.CONCAT, MyMacro, TaxRate, and one
// without its text (as a name past the bound on names is kept).
x::Xlsb workbook(const std::string& formulaRecords, bool fullCalcOnLoad = true) {
    x::Xlsb book;
    book.fullCalcOnLoad = fullCalcOnLoad;
    const std::string data = x::RowHdr(0) + x::Real(0, 10) + x::St(1, "apple") + x::RowHdr(1, true) + x::Real(0, 20) +
                             x::RowHdr(2) + x::Real(0, 30) + formulaRecords;
    book.sheets = {{"Data", 0, data}, {"My Sheet", 0, x::RowHdr(0) + x::Real(0, 100) + x::RowHdr(1) + x::Real(0, 5)}};
    book.externals = x::Xlsb::SupSelf() + x::Xlsb::SupAddin({"EDATE"}) +
                     x::Xlsb::ExternSheet({{0, 1, 1}, {0, -1, -1}, {1, -2, -2}, {0, 0, 1}}) +
                     x::Xlsb::DefinedName("_xlfn.CONCAT") + x::Xlsb::DefinedName("MyMacro") +
                     x::Xlsb::DefinedName("TaxRate") + x::Xlsb::DefinedName("");
    return book;
}

std::vector<std::string> linesOf(const x::Xlsb& book) {
    return testkit::SheetLines(book.write(testkit::MakeTempFolder() + QStringLiteral("/book.xlsb")));
}

// Field `column` of a tab-delimited line.
std::string field(const std::string& line, size_t column) {
    size_t start = 0;
    for (size_t i = 0; i < column && start != std::string::npos; ++i)
        start = line.find('\t', start) == std::string::npos ? std::string::npos : line.find('\t', start) + 1;
    if (start == std::string::npos)
        return {};
    return line.substr(start, line.find('\t', start) - start);
}

struct TokenCase {
    const char* what;
    std::string tokens;
    const char* shown;  // empty where it cannot be calculated
};

TEST(XlsbFormulas, TokenStreamsAreCalculatedAsExcelWould) {
    const std::string a1 = p::Ref(0, 0), a2 = p::Ref(1, 0), a1to3 = p::Area(0, 2, 0, 0);
    const std::vector<TokenCase> cases = {
        {"precedence", p::Int(1) + p::Int(2) + p::Int(3) + Mul + Add, "7"},
        {"a right operand of the same level keeps its grouping",
         p::Int(2) + p::Int(3) + Sub + p::Int(4) + p::Int(5) + Sub + Sub, "0"},
        {"unary minus binds tighter than ^", p::Int(2) + Neg + p::Int(2) + Pow, "4"},
        {"minus of a power", p::Int(2) + p::Int(2) + Pow + Neg, "-4"},
        {"a negative number", p::Num(-1.5) + p::Int(2) + Pow, "2.25"},
        {"percent", p::Int(50) + Pct + a1 + Mul, "5"},
        {"parentheses", p::Int(1) + p::Int(2) + Add + Paren + p::Int(3) + Mul, "9"},
        {"text with quotes, joined", p::Str("say \"hi\" ") + a1 + Cat, "\"say \"\"hi\"\" 10\""},
        {"comparison", p::Str("a") + p::Str("A") + Eq, "TRUE"},
        {"truth value", p::Bool(true) + p::Int(1) + Add, "2"},
        {"error value", p::Err(Div0), "#DIV/0!"},
        {"absolute and relative references", p::Ref(0, 0, false, false) + a2 + Add, "30"},
        {"area", a1to3 + p::FuncVar(1, Sum), "60"},
        {"SUM of one argument as an attribute", a1to3 + p::Attr(0x10), "60"},
        {"whole column", p::Area(0, 1048575, 0, 0) + p::FuncVar(1, Sum), "60"},
        {"another sheet", p::Ref3d(0, 0, 0) + p::Area3d(0, 0, 1, 0, 0) + p::FuncVar(1, Sum) + Add, "205"},
        {"a sheet that is gone", p::Ref3d(1, 0, 0), "#REF!"},
        {"a reference Excel marked broken", std::string("\x2A") + std::string(6, '\0'), "#REF!"},
        {"IF with its jumps and a space",
         a1 + p::Int(5) + Gt + p::Attr(0x02) + p::Str("big") + p::Attr(0x08) +
             p::Attr(0x40, std::string("\x00\x01", 2)) + p::Str("small") + p::Attr(0x08) + p::FuncVar(3, If),
         "big"},
        {"CHOOSE with its jump table",
         p::Int(2) + p::Attr(0x04, std::string("\x02\x00", 2) + std::string(6, '\0')) + p::Str("a") + p::Attr(0x08) +
             p::Str("b") + p::Attr(0x08) + p::FuncVar(3, Choose),
         "b"},
        {"a missing argument", a1 + Missing + p::Int(2) + p::FuncVar(3, If), "0"},
        {"a function of fixed arguments", p::Num(2.675) + p::Int(2) + p::Func(Round), "2.68"},
        {"IFERROR", p::Err(NA) + p::Str("none") + p::Func(IfError), "none"},
        {"EDATE by number", p::Int(45306) + p::Int(1) + p::Func(Edate), "45337"},
        {"EDATE as an add-in name", p::NameX(2, 1) + p::Int(45306) + p::Int(1) + p::FuncVar(3, ByName), "45337"},
        {"a newer function by its name", p::Name(1) + p::Str("A") + p::Str("b") + p::FuncVar(3, ByName), "Ab"},
        {"SUBTOTAL 109 leaves the hidden row out", p::Int(109) + a1to3 + p::FuncVar(2, Subtotal), "40"},
        {"SUBTOTAL 9 counts it", p::Int(9) + a1to3 + p::FuncVar(2, Subtotal), "60"},
        {"tokens inside a PtgMemFunc", std::string("\x29\x0D\x00", 3) + a1to3 + p::FuncVar(1, Sum), "60"},
        // What the formula parser cannot be given is left out: the workbook asks for every formula
        // to be calculated, so its stored result is only a placeholder.
        {"the user's own function", p::Name(2) + p::Int(1) + p::FuncVar(2, ByName), ""},
        {"a defined name as a value", p::Name(3), ""},
        {"a function by a name without text", p::Name(4) + p::Int(5) + p::FuncVar(2, ByName), ""},
        {"a name past the names", p::Name(5) + p::Int(5) + p::FuncVar(2, ByName), ""},
        {"a function this program does not calculate", p::Int(1) + p::Func(Sin), ""},
        {"a macro command", p::Int(1) + p::FuncVar(1, 0x8000 | 1), ""},
        {"a reference over two sheets", p::Ref3d(3, 0, 0), ""},
        {"a union", a1 + a2 + Union + p::FuncVar(1, Sum), ""},
        {"an array constant", std::string("\x60") + std::string(14, '\0'), ""},
        {"a token cut short", std::string("\x1E\x01", 2), ""},
        {"an operator without operands", Add, ""},
        {"two values left over", p::Int(1) + p::Int(2), ""},
    };
    std::string records;
    for (size_t i = 0; i < cases.size(); ++i)
        records += x::RowHdr(static_cast<uint32_t>(10 + i)) + x::FmlaNum(7, 12345, 0, x::Formula(cases[i].tokens));
    const auto lines = linesOf(workbook(records));
    ASSERT_LE(lines.size(), 10 + cases.size());
    // The rows after the last one with anything to show are not there.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(10 + i < lines.size() ? field(lines[10 + i], 7) : "", cases[i].shown) << cases[i].what;
}

TEST(XlsbFormulas, SharedAndArrayFormulasFollowTheirFirstCell) {
    // D4:D6 share =A1*2 (relative: each row reads its own), E4:E5 hold one array formula over
    // two cells, F4 a single-cell array formula. Every stored result is a placeholder.
    const std::string timesTwo = p::RefN(-3, -3) + p::Int(2) + Mul;
    const auto member = [](uint32_t column, double stored, uint32_t firstRow, uint32_t firstColumn) {
        return x::FmlaNum(column, stored, 0, x::Formula(p::Exp(firstRow), x::U32(firstColumn)));
    };
    const std::string records =
        x::RowHdr(3) + member(3, 1, 3, 3) + x::ShrFmla(3, 5, 3, 3, x::Formula(timesTwo)) + member(4, 7, 3, 4) +
        x::ArrFmla(3, 4, 4, 4, x::Formula(p::Area(0, 2, 0, 0))) + member(5, 1, 3, 5) +
        x::ArrFmla(3, 3, 5, 5, x::Formula(p::Area(0, 2, 0, 0) + p::Int(2) + Mul + p::FuncVar(1, Sum))) + x::RowHdr(4) +
        member(3, 1, 3, 3) + member(4, 8, 3, 4) + x::RowHdr(5) + member(3, 1, 3, 3);
    const auto lines = linesOf(workbook(records));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(field(lines[3], 3) + " " + field(lines[4], 3) + " " + field(lines[5], 3), "20 40 60");
    EXPECT_EQ(field(lines[3], 4) + field(lines[4], 4), "") << "an array over cells is not calculated";
    EXPECT_EQ(field(lines[3], 5), "120") << "a single-cell array formula is calculated";
}

TEST(XlsbFormulas, StoredResultsStandUnlessTheWorkbookAsksForCalculation) {
    const std::string stale = x::RowHdr(5) + x::FmlaNum(1, 99, 0, x::Formula(p::Int(1) + p::Int(2) + Add));
    EXPECT_EQ(field(linesOf(workbook(stale, false)).at(5), 1), "99");
    EXPECT_EQ(field(linesOf(workbook(stale, true)).at(5), 1), "3");
}

TEST(FormulaFiles, XlsxHiddenRowsAreLeftOutBySubtotal101To111) {
    testkit::Xlsx book;
    book.sheets = {{"Data",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>10</v></c></row>"
                    "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>20</v></c></row>"
                    "<row r=\"3\"><c r=\"A3\"><v>30</v></c></row>"
                    "<row r=\"4\"><c r=\"A4\"><f>SUBTOTAL(109,A1:A3)</f></c><c r=\"B4\"><f>SUBTOTAL(9,A1:A3)</f></c>"
                    "<c r=\"C4\"><f>SUBTOTAL(9,A1:B4)</f></c></row></sheetData>",
                    ""}};
    const auto lines = testkit::SheetLines(book.write(testkit::MakeTempFolder() + QStringLiteral("/book.xlsx")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "40\t60\t60");
}

}  // namespace
}  // namespace tonalith

namespace tonalith {
namespace {

// Defined names of the workbook and of one sheet stand for their text, a sheet's own name
// before the workbook's; a name of a sheet that is not read is of no formula.
TEST(FormulaFiles, XlsxDefinedNamesStandForTheirText) {
    testkit::Xlsx book;
    book.sheets = {{"Data",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><v>10</v></c><c r=\"B1\"><v>0.5</v></c></row>"
                    "<row r=\"2\"><c r=\"A2\"><v>20</v></c><c r=\"B2\"><f>Rate*2</f></c>"
                    "<c r=\"C2\"><f>SUM(Amounts)*Rate</f></c><c r=\"D2\"><f>Bonus+0</f></c></row></sheetData>",
                    ""},
                   {"Other",
                    "<sheetData><row r=\"1\"><c r=\"A1\"><f>Rate*2</f></c><c r=\"B1\"><f>Bonus</f></c>"
                    "</row></sheetData>",
                    ""}};
    book.definedNames =
        "<definedName name=\"Rate\">Data!$B$1</definedName>"
        "<definedName name=\"amounts\">Data!$A$1:$A$2</definedName>"
        "<definedName name=\"Rate\" localSheetId=\"1\">0.25</definedName>"
        "<definedName name=\"Bonus\" localSheetId=\"0\">Rate+1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Data!$A$1:$D$2</definedName>";
    const QString path = book.write(testkit::MakeTempFolder() + QStringLiteral("/names.xlsx"));
    const auto data = testkit::SheetLines(path, 0);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1], "20\t1\t15\t1.5");
    const auto other = testkit::SheetLines(path, 1);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0], "0.5") << "Bonus is Data's own name";
}

}  // namespace
}  // namespace tonalith
