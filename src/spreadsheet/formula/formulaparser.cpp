// A recursive-descent parser that writes postfix code as it goes. Excel's precedence, from
// loosest to tightest: comparisons, "&", "+ -", "* /", "^", "%", unary minus; so -2^2 is 4.
#include "spreadsheet/formula/formulaparser.h"

#include "spreadsheet/formula/formulafunctions.h"
#include "spreadsheet/formula/formulavalue.h"
#include "spreadsheet/workbooklimits.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tonalith::formula {
namespace {

// Excel refuses formulas longer than this, and nesting deeper than 64 functions; a little room
// above both still keeps a hostile formula from exhausting the stack.
constexpr size_t MaxFormulaBytes = 16384;
// m_depth counts nested expression, call and unary-minus levels together, so this bounds their
// sum, not parentheses alone.
constexpr int MaxDepth = 200;

// run() catches this and returns an empty program marked unsupported, so no caller ever sees
// half-written code.
struct Unsupported {};  // thrown inside the parser only

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// '$' and '.' count as name characters so that "$A$1" and "STDEV.S" are read whole before
// nameOrReference decides what they are.
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '$'; }

// Upper-cases each char on its own through std::toupper; used for case-insensitive matching of
// functions, errors and TRUE/FALSE.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// "AB" -> 27 (1-based); 0 when not letters or past the last column.
uint32_t columnNumber(std::string_view letters) {
    // More than three letters can never be a column, so a name such as "Total" gives 0 here. Each
    // letter counts 1 to 26 in base 26: "AA" is 1*26+1 = 27, "ZZ" is 26*26+26 = 702.
    if (letters.empty() || letters.size() > 3)
        return 0;
    uint32_t number = 0;
    for (char c : letters) {
        if (!isLetter(c))
            return 0;
        number = number * 26 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    return number <= limits::MaxColumns ? number : 0;
}

// Returns the 1-based row. Empty text, leftover characters, an overflow reported by from_chars,
// "0", and anything above limits::MaxRows all give 0.
uint32_t rowNumber(std::string_view digits) {
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number == 0 ||
        number > limits::MaxRows)
        return 0;
    return number;
}

// Reads one formula left to right at m_at. Each grammar level calls the next tighter one and emits
// its operator after both operands, so "1+2*3" becomes 1 2 3 Multiply Add. Literals go into the
// program's number, text, array and reference tables, and each instruction carries its entry's
// index. The finders are held by reference, so they must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, uint32_t row, uint32_t column, const SheetFinder& findSheet,
           const NameFinder& findName)
        : m_text(text), m_row(row), m_column(column), m_findSheet(findSheet), m_findName(findName) {}

    // After the one expression the whole text must be used up, so "1 2" or a stray ")" is
    // unsupported; on any Unsupported the partial program is discarded.
    Program run() {
        try {
            if (m_text.size() > MaxFormulaBytes)
                throw Unsupported{};
            expression();
            skipSpace();
            if (m_at != m_text.size())
                throw Unsupported{};
        } catch (const Unsupported&) {
            m_program = Program{};
            m_program.supported = false;
        }
        // Also when the formula cannot be calculated: SUBTOTAL leaves such a cell out all the same.
        m_program.callsSubtotal = m_callsSubtotal;
        return std::move(m_program);
    }

private:
    // Every instruction starts with overArrays false; only call() sets it, and only on its own
    // Call.
    void emit(Op op, uint32_t index = 0, uint8_t count = 0) { m_program.code.push_back({op, count, false, index}); }
    // Only spaces and line breaks are skipped; any other character, a tab included, reaches the
    // grammar as it is.
    void skipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    char peek() {
        skipSpace();
        return m_at < m_text.size() ? m_text[m_at] : '\0';
    }
    // Matches the exact bytes, case-sensitively. Space is skipped even when the match fails, but
    // the position moves past the text only on a match.
    bool take(std::string_view what) {
        skipSpace();
        if (m_text.substr(m_at, what.size()) != what)
            return false;
        m_at += what.size();
        return true;
    }

    // Comparisons chain from the left: "1<2=TRUE" compares 1<2 first, then that result with TRUE.
    // The two-character operators are tried first, so "<=" is never split into "<" and a "=" that
    // no operand can start with.
    void expression() {
        if (++m_depth > MaxDepth)
            throw Unsupported{};
        concat();
        for (;;) {
            Op op;
            if (take("<="))
                op = Op::LessEqual;
            else if (take(">="))
                op = Op::GreaterEqual;
            else if (take("<>"))
                op = Op::NotEqual;
            else if (take("<"))
                op = Op::Less;
            else if (take(">"))
                op = Op::Greater;
            else if (take("="))
                op = Op::Equal;
            else
                break;
            concat();
            emit(op);
        }
        --m_depth;
    }
    // "a"&"b"&"c" emits "a" "b" Concat "c" Concat.
    void concat() {
        additive();
        while (take("&")) {
            additive();
            emit(Op::Concat);
        }
    }
    // Subtraction groups from the left: 5-2-1 emits 5 2 Subtract 1 Subtract, which is 2, not 4.
    void additive() {
        term();
        for (;;) {
            if (take("+")) {
                term();
                emit(Op::Add);
            } else if (take("-")) {
                term();
                emit(Op::Subtract);
            } else {
                return;
            }
        }
    }
    // Division groups from the left: 8/4/2 is (8/4)/2 = 1.
    void term() {
        power();
        for (;;) {
            if (take("*")) {
                power();
                emit(Op::Multiply);
            } else if (take("/")) {
                power();
                emit(Op::Divide);
            } else {
                return;
            }
        }
    }
    // The loop makes "^" group from the left: 2^3^2 emits 2 3 Power 2 Power, which is 64, not 512.
    void power() {
        percent();
        while (take("^")) {
            percent();
            emit(Op::Power);
        }
    }
    // Postfix and repeatable: "50%%" emits 50 Percent Percent. It applies to what unary()
    // returned, so in -50% the negation is emitted first.
    void percent() {
        unary();
        while (take("%"))
            emit(Op::Percent);
    }
    // Only a minus emits code and counts toward MaxDepth; a leading plus is dropped, so +A1
    // compiles exactly as A1.
    void unary() {
        if (take("-")) {
            if (++m_depth > MaxDepth)
                throw Unsupported{};
            unary();
            --m_depth;
            emit(Op::Negate);
        } else if (take("+")) {
            unary();
        } else {
            primary();
        }
    }

    // The first character after any space picks the form. The ++m_at skips the '(' that peek
    // found. A '.' goes to numbers before names, even though it is also a name character.
    void primary() {
        const char c = peek();
        if (c == '(') {
            ++m_at;
            expression();
            if (!take(")"))
                throw Unsupported{};
        } else if (c == '"') {
            emit(Op::Text, addText(stringLiteral()));
        } else if (c == '#') {
            emit(Op::ErrorValue, static_cast<uint32_t>(errorLiteral()));
        } else if (c == '{') {
            arrayConstant();
        } else if (isDigit(c) || c == '.') {
            numberOrRows();
        } else if (c == '\'' || c == '[' || isNameChar(c)) {
            nameOrReference();
        } else {
            throw Unsupported{};
        }
    }

    // Each literal gets a new entry, even one equal to an earlier literal; the returned position
    // becomes the instruction's index.
    uint32_t addText(std::string text) {
        m_program.texts.push_back(std::move(text));
        return static_cast<uint32_t>(m_program.texts.size() - 1);
    }
    uint32_t addNumber(double number) {
        m_program.numbers.push_back(number);
        return static_cast<uint32_t>(m_program.numbers.size() - 1);
    }

    // Starts on the opening quote. A doubled quote stands for one, so the text "say ""hi""" gives
    // say "hi". Reaching the end without a closing quote is unsupported.
    std::string stringLiteral() {
        ++m_at;  // the opening quote
        std::string text;
        for (;;) {
            if (m_at >= m_text.size())
                throw Unsupported{};
            const char c = m_text[m_at++];
            if (c == '"') {
                if (m_at < m_text.size() && m_text[m_at] == '"') {
                    text.push_back('"');
                    ++m_at;
                    continue;
                }
                return text;
            }
            text.push_back(c);
        }
    }

    // Names match case-insensitively, so "#n/a" reads as #N/A. The name's position is cast to
    // Error, so this list must follow Error's order. The size check keeps a shorter tail from
    // being compared. An error name not listed here is unsupported.
    Error errorLiteral() {
        static constexpr std::string_view names[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                     "#NAME?", "#NUM!",   "#N/A"};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (m_text.size() - m_at >= names[i].size() && upper(m_text.substr(m_at, names[i].size())) == names[i]) {
                m_at += names[i].size();
                return static_cast<Error>(i);
            }
        }
        throw Unsupported{};
    }

    // Takes digits and dots, then an exponent only when a digit follows the "e" and its optional
    // sign, so in "2E" the "E" is left unread. from_chars must use every character taken: "1.2.3"
    // stops after "1.2" and is unsupported.
    double numberLiteral() {
        const size_t start = m_at;
        while (m_at < m_text.size() && (isDigit(m_text[m_at]) || m_text[m_at] == '.'))
            ++m_at;
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            size_t at = m_at + 1;
            if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
                ++at;
            if (at < m_text.size() && isDigit(m_text[at])) {
                m_at = at;
                while (m_at < m_text.size() && isDigit(m_text[m_at]))
                    ++m_at;
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(m_text.data() + start, m_text.data() + m_at, value);
        if (error != std::errc() || end != m_text.data() + m_at)
            throw Unsupported{};
        return value;
    }

    // A number, or whole rows such as "2:5".
    void numberOrRows() {
        // Looks ahead over the digits only. A ':' right after them means whole rows such as 2:5,
        // reread from the start as a reference. Otherwise it rewinds and reads a number, so "2.5"
        // stays a number.
        const size_t start = m_at;
        while (m_at < m_text.size() && isDigit(m_text[m_at]))
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == ':') {
            m_at = start;
            reference(std::nullopt);
            return;
        }
        m_at = start;
        emit(Op::Number, addNumber(numberLiteral()));
    }

    // Cells are separated by ',' and rows end with ';' or '}': "{1,2;3,4}" gives rows 2, columns
    // 2, and four cells in row order. The first row fixes the width, so "{1,2;3}" is unsupported.
    // A minus is allowed only before a number and is folded into it. TRUE and FALSE must be
    // written in upper case.
    void arrayConstant() {
        ++m_at;  // "{"
        ArrayLiteral array;
        uint32_t columns = 0;
        for (;;) {
            Instruction cell{Op::Number};
            bool negative = take("-");
            const char c = peek();
            if (c == '"' && !negative) {
                cell = {Op::Text, 0, false, addText(stringLiteral())};
            } else if (c == '#' && !negative) {
                cell = {Op::ErrorValue, 0, false, static_cast<uint32_t>(errorLiteral())};
            } else if (isDigit(c) || c == '.') {
                const double number = numberLiteral();
                cell = {Op::Number, 0, false, addNumber(negative ? -number : number)};
            } else if (!negative && take("TRUE")) {
                cell = {Op::Boolean, 0, false, 1};
            } else if (!negative && take("FALSE")) {
                cell = {Op::Boolean, 0, false, 0};
            } else {
                throw Unsupported{};
            }
            array.cells.push_back(cell);
            ++columns;
            if (take(",")) {
                continue;
            } else if (take(";") || take("}")) {
                if (array.rows == 0)
                    array.columns = columns;
                else if (columns != array.columns)
                    throw Unsupported{};
                ++array.rows;
                columns = 0;
                // take() has just moved past the separator it matched, so the character before
                // m_at tells whether that separator was the closing brace.
                if (m_text[m_at - 1] == '}')
                    break;
            } else {
                throw Unsupported{};
            }
        }
        m_program.arrays.push_back(std::move(array));
        emit(Op::ArrayConstant, static_cast<uint32_t>(m_program.arrays.size() - 1));
    }

    // A name: a function call, TRUE or FALSE, a sheet prefix, or a reference.
    void nameOrReference() {
        // The whole run of name characters is read first, and what follows decides. '(' makes a
        // call and '!' a sheet prefix; otherwise it is TRUE/FALSE, then a defined name, then a
        // reference reread from the start. That last case is how "$A$1" reaches reference().
        skipSpace();
        if (m_text[m_at] == '[')
            throw Unsupported{};  // another workbook
        if (m_text[m_at] == '\'') {
            reference(quotedSheet());
            return;
        }
        const size_t start = m_at;
        while (m_at < m_text.size() && isNameChar(m_text[m_at]))
            ++m_at;
        const std::string_view name = m_text.substr(start, m_at - start);
        if (m_at < m_text.size() && m_text[m_at] == '(') {
            ++m_at;
            call(name);
            return;
        }
        if (m_at < m_text.size() && m_text[m_at] == '!') {
            ++m_at;
            reference(sheetNamed(name));
            return;
        }
        const std::string named = upper(name);
        // TRUE or FALSE followed by ':' is not read as a Boolean and goes on to names and
        // references.
        if ((named == "TRUE" || named == "FALSE") && !(m_at < m_text.size() && m_text[m_at] == ':')) {
            emit(Op::Boolean, named == "TRUE" ? 1 : 0);
            return;
        }
        if (definedName(name))
            return;
        m_at = start;
        reference(std::nullopt);
    }

    // A defined name, compiled where it stands as the text it stands for (in parentheses, so
    // that "Rate*2" with Rate "1+1" is 4). False when it names none.
    bool definedName(std::string_view name) {
        // Only text starting with a letter, '_' or '\' is looked up, so "$A$1" never reaches the
        // finder; with no finder there are no names.
        if (!m_findName || name.empty() || !(isLetter(name.front()) || name.front() == '_' || name.front() == '\\'))
            return false;
        const auto text = m_findName(name);
        if (!text)
            return false;
        // m_names counts every name expanded in this formula and is never lowered, so a name whose
        // text uses itself stops after 64 expansions.
        if (++m_names > MaxNames)
            throw Unsupported{};
        // The outer text and position are saved because the name's text is parsed in place of
        // m_text. Relative references in it are still placed against the formula's own row and
        // column. The name's text must parse whole.
        const std::string_view outer = m_text;
        const size_t at = m_at;
        std::string_view inner = *text;
        if (!inner.empty() && inner.front() == '=')
            inner.remove_prefix(1);
        m_text = inner;
        m_at = 0;
        expression();
        skipSpace();
        if (m_at != m_text.size())
            throw Unsupported{};
        m_text = outer;
        m_at = at;
        return true;
    }

    // The sheet a prefix names; a sheet the workbook lacks makes the reference #REF!.
    struct Prefix {
        bool found = false;
        uint32_t sheet = 0;
    };
    // With no finder, or a sheet the finder does not know, this gives found false and sheet 0;
    // reference() still reads the cell text and then emits #REF!.
    Prefix sheetNamed(std::string_view name) {
        if (name.find(':') != std::string_view::npos)
            throw Unsupported{};  // Sheet1:Sheet3!A1 spans sheets
        const auto found = m_findSheet ? m_findSheet(name) : std::nullopt;
        return {found.has_value(), found.value_or(0)};
    }

    // Starts on the opening quote; a doubled quote stands for one, so 'It''s'!A1 names the sheet
    // It's. The quoted name must be followed by '!'.
    Prefix quotedSheet() {
        ++m_at;
        std::string name;
        for (;;) {
            if (m_at >= m_text.size())
                throw Unsupported{};
            const char c = m_text[m_at++];
            if (c == '\'') {
                if (m_at < m_text.size() && m_text[m_at] == '\'') {
                    name.push_back('\'');
                    ++m_at;
                    continue;
                }
                break;
            }
            name.push_back(c);
        }
        if (!name.empty() && name.front() == '[')
            throw Unsupported{};
        if (m_at >= m_text.size() || m_text[m_at] != '!')
            throw Unsupported{};
        ++m_at;
        return sheetNamed(name);
    }

    // One end of a reference: "$B$3", "B", "3". Sets what it found.
    struct End {
        bool hasColumn = false, hasRow = false, columnAbsolute = false, rowAbsolute = false;
        uint32_t column = 0, row = 0;  // 0-based
    };
    // Reads an optional '$' and letters for the column, then an optional '$' and digits for the
    // row, all stored 0-based. "$B$3" gives column 1 and row 2, both absolute; "B" gives a column
    // only, "3" a row only. It works on a local index and sets m_at only on success.
    End referenceEnd() {
        End end;
        size_t at = m_at;
        bool dollar = at < m_text.size() && m_text[at] == '$';
        size_t letters = at + (dollar ? 1 : 0);
        size_t digitsFrom = letters;
        while (digitsFrom < m_text.size() && isLetter(m_text[digitsFrom]))
            ++digitsFrom;
        if (digitsFrom > letters) {
            const uint32_t column = columnNumber(m_text.substr(letters, digitsFrom - letters));
            if (column == 0)
                throw Unsupported{};  // a defined name, or a column past the sheet
            end.hasColumn = true;
            end.columnAbsolute = dollar;
            end.column = column - 1;
            at = digitsFrom;
            dollar = at < m_text.size() && m_text[at] == '$';
        }
        size_t digits = at + (dollar ? 1 : 0);
        size_t after = digits;
        while (after < m_text.size() && isDigit(m_text[after]))
            ++after;
        if (after > digits) {
            const uint32_t row = rowNumber(m_text.substr(digits, after - digits));
            if (row == 0)
                throw Unsupported{};
            end.hasRow = true;
            end.rowAbsolute = dollar;
            end.row = row - 1;
            at = after;
        } else if (dollar) {
            throw Unsupported{};
        }
        if (at < m_text.size() && (isNameChar(m_text[at]) || m_text[at] == '('))
            throw Unsupported{};  // a name that starts like a reference ("A1B"), or a function
        m_at = at;
        return end;
    }

    // Both ends must be of the same kind, and a single end must be a full cell: "A:C" is whole
    // columns, "2:5" whole rows, while "A1:B" or a lone "B" is unsupported. With no prefix the
    // reference is to the formula's own sheet.
    void reference(std::optional<Prefix> sheet) {
        const End first = referenceEnd();
        Reference ref;
        ref.ownSheet = !sheet.has_value();
        ref.sheet = sheet ? sheet->sheet : 0;
        End last = first;
        const bool range = m_at < m_text.size() && m_text[m_at] == ':';
        if (range) {
            ++m_at;
            last = referenceEnd();
        }
        if (!first.hasColumn && !first.hasRow)
            throw Unsupported{};
        if (first.hasColumn != last.hasColumn || first.hasRow != last.hasRow ||
            (!range && !(first.hasColumn && first.hasRow)))
            throw Unsupported{};
        ref.wholeColumns = !first.hasRow;
        ref.wholeRows = !first.hasColumn;
        // An absolute end keeps its 0-based position. A relative end stores its distance from the
        // anchor and sets its bit in ref.relative: with m_row 4, "A3" stores 2-4 = -2.
        auto place = [&](uint32_t value, bool absolute, uint32_t anchor, uint8_t flag) {
            if (absolute)
                return static_cast<int32_t>(value);
            ref.relative |= flag;
            return static_cast<int32_t>(value) - static_cast<int32_t>(anchor);
        };
        // Excel puts the ends of a range in order whichever way they were written.
        End top = first, bottom = last;
        // Rows and columns are ordered separately, each carrying its '$' flag along: "B5:A2"
        // becomes top row 1, bottom row 4, left column 0, right column 1, the range A2:B5.
        if (first.hasRow && last.row < first.row)
            std::swap(top.row, bottom.row), std::swap(top.rowAbsolute, bottom.rowAbsolute);
        if (first.hasColumn && last.column < first.column)
            std::swap(top.column, bottom.column), std::swap(top.columnAbsolute, bottom.columnAbsolute);
        if (!ref.wholeRows) {
            ref.column = place(top.column, top.columnAbsolute, m_column, Reference::ColumnRelative);
            ref.lastColumn = place(bottom.column, bottom.columnAbsolute, m_column, Reference::LastColumnRelative);
        }
        if (!ref.wholeColumns) {
            ref.row = place(top.row, top.rowAbsolute, m_row, Reference::RowRelative);
            ref.lastRow = place(bottom.row, bottom.rowAbsolute, m_row, Reference::LastRowRelative);
        }
        // The reference was read in full first, so parsing carries on after it; an unknown sheet
        // then compiles to #REF! with no reference entry.
        if (sheet && !sheet->found) {
            emit(Op::ErrorValue, static_cast<uint32_t>(Error::Ref));
            return;
        }
        m_program.references.push_back(ref);
        emit(Op::Reference, static_cast<uint32_t>(m_program.references.size() - 1));
    }

    // Strips at most one prefix, trying "_XLFN._XLWS." before "_XLFN." so the longer one wins:
    // "_xlfn.XLOOKUP" is looked up as XLOOKUP and counts as prefixed.
    void call(std::string_view name) {
        std::string named = upper(name);
        bool prefixed = false;
        for (std::string_view prefix : {"_XLFN._XLWS.", "_XLFN.", "_XLWS."}) {
            if (named.starts_with(prefix)) {
                named.erase(0, prefix.size());
                prefixed = true;
                break;
            }
        }
        // Set before the table lookup: AGGREGATE is not in the table and throws just after, yet
        // run() still passes the flag on.
        if (named == "SUBTOTAL" || named == "AGGREGATE")
            m_callsSubtotal = true;
        const auto function = FindFunction(named);
        if (!function)
            throw Unsupported{};
        if (++m_depth > MaxDepth)
            throw Unsupported{};
        const FunctionInfo& info = Functions()[*function];
        // The flag is set for each argument from that argument's letter and restored after the
        // call. In SUMPRODUCT(LEN(A1:A3)) the argument takes an array, so LEN's Call is emitted
        // with overArrays true.
        const bool overArrays = m_overArrays;
        const size_t argumentsStart = m_program.code.size();
        unsigned count = 0;
        if (!take(")")) {
            for (;;) {
                const char c = peek();
                m_overArrays = overArrays || info.takes(count) == Takes::Array;
                // An empty argument, as in IF(A1,,3), emits Missing and still counts toward the
                // total.
                if (c == ',' || c == ')')
                    emit(Op::Missing);
                else
                    expression();
                ++count;
                if (count > 255)
                    throw Unsupported{};
                if (take(","))
                    continue;
                if (take(")"))
                    break;
                throw Unsupported{};
            }
        }
        --m_depth;
        m_overArrays = overArrays;
        if (count < info.fewest || count > info.most)
            throw Unsupported{};  // Excel would not have stored it
        // The arguments were parsed only to reach the closing parenthesis; their code is cut back
        // off and the call becomes #NAME?, as for a bare XLOOKUP(...).
        if (info.newer() && !prefixed) {
            // A newer function under its bare name is one Excel does not know in a file.
            m_program.code.resize(argumentsStart);
            emit(Op::ErrorValue, static_cast<uint32_t>(Error::Name));
            return;
        }
        // The count is at most 255 and within fewest..most, so it fits the uint8_t field.
        // overArrays is the state around this call, not inside it.
        emit(Op::Call, *function, static_cast<uint8_t>(count));
        m_program.code.back().overArrays = overArrays;
    }

    std::string_view m_text;
    size_t m_at = 0;
    uint32_t m_row;
    uint32_t m_column;
    const SheetFinder& m_findSheet;
    const NameFinder& m_findName;
    // Names within names, all told: a name that stands for itself ends here.
    static constexpr int MaxNames = 64;
    int m_names = 0;
    Program m_program;
    int m_depth = 0;
    bool m_callsSubtotal = false;
    bool m_overArrays = false;  // inside an argument that takes an array
};

}  // namespace

// Works on the raw text without parsing. It finds "SUBTOTAL(" or "AGGREGATE(" anywhere, in any
// case, even inside a quoted string, but not when a space comes before the parenthesis.
bool CallsSubtotal(std::string_view text) {
    const std::string named = upper(text);
    return named.find("SUBTOTAL(") != std::string::npos || named.find("AGGREGATE(") != std::string::npos;
}

// Drops one leading '=' so text with or without it compiles the same. Each call builds a fresh
// Parser, so no state carries over from one formula to the next.
Program Compile(std::string_view text, uint32_t row, uint32_t column, const SheetFinder& findSheet,
                const NameFinder& findName) {
    if (!text.empty() && text.front() == '=')
        text.remove_prefix(1);
    return Parser(text, row, column, findSheet, findName).run();
}

}  // namespace tonalith::formula
