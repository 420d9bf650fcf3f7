// The tokens of a parsed formula are read in order onto a stack of text pieces: an operand
// pushes its text, an operator or function takes its operands off and pushes what it makes.
// Each piece knows how tightly it binds, so parentheses go only where the formula parser
// would otherwise group the text differently from the tokens.
#include "spreadsheet/xlsb/xlsbformula.h"

#include "spreadsheet/displaytext.h"
#include "spreadsheet/formula/formulafunctions.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xlsb/xlsbrecords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace tonalith::xlsb {
namespace {

// The formula parser takes no longer text. Excel writes far shorter token streams and far
// fewer operands waiting at once than the bounds below; a hostile stream stops at them.
constexpr size_t MaxTextBytes = 16384;
constexpr size_t MaxTokenBytes = 1u << 17;
constexpr size_t MaxPieces = 1u << 13;

// How loosely a piece of text binds, tightest first, as the formula parser groups it: unary
// minus binds tighter than "%", which binds tighter than "^", and so on to the comparisons.
enum class Binding : uint8_t { Operand, Prefix, Percent, Power, Product, Sum, Join, Compare };

struct Piece {
    std::string text;
    Binding binding = Binding::Operand;
    bool name = false;  // a name, only good as the function of a call
};

struct Bad {};  // thrown inside the decoder only: the formula cannot be written as text

uint32_t le32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

std::string columnLetters(uint32_t column) {
    std::string letters;
    for (uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out + quote;
}

class Decoder {
public:
    Decoder(std::string_view tokens, uint32_t row, uint32_t column, const FormulaNames& names)
        : m_data(tokens), m_row(row), m_column(column), m_names(names) {}

    std::string run() {
        while (m_at < m_data.size())
            token(u8());
        if (m_stack.size() != 1 || m_stack.back().name)
            throw Bad{};
        return std::move(m_stack.back().text);
    }

private:
    std::string_view take(size_t count) {
        if (count > m_data.size() - m_at)
            throw Bad{};
        const std::string_view bytes = m_data.substr(m_at, count);
        m_at += count;
        return bytes;
    }
    uint8_t u8() { return static_cast<uint8_t>(take(1)[0]); }
    uint16_t u16() {
        const auto* b = reinterpret_cast<const unsigned char*>(take(2).data());
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t u32() { return le32(take(4).data()); }
    double f64() {
        const auto* b = reinterpret_cast<const unsigned char*>(take(8).data());
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | b[i];
        return std::bit_cast<double>(bits);
    }

    void push(std::string text, Binding binding = Binding::Operand, bool name = false) {
        if (text.size() > MaxTextBytes || m_stack.size() >= MaxPieces)
            throw Bad{};
        m_stack.push_back({std::move(text), binding, name});
    }
    Piece pop() {
        if (m_stack.empty() || m_stack.back().name)
            throw Bad{};
        Piece piece = std::move(m_stack.back());
        m_stack.pop_back();
        return piece;
    }
    // The piece's text, in parentheses where it binds looser than allowed.
    static std::string within(const Piece& piece, Binding loosest) {
        return piece.binding > loosest ? "(" + piece.text + ")" : piece.text;
    }

    void binary(std::string_view op, Binding binding) {
        const Piece right = pop();
        const Piece left = pop();
        // Operators of one level group from the left: a right operand of the same level keeps
        // its parentheses.
        const Binding rightLoosest = static_cast<Binding>(static_cast<uint8_t>(binding) - 1);
        push(within(left, binding) + std::string(op) + within(right, rightLoosest), binding);
    }
    void prefix(std::string_view op) { push(std::string(op) + within(pop(), Binding::Prefix), Binding::Prefix); }

    void token(uint8_t ptg) {
        switch (ptg) {
        case 0x03: return binary("+", Binding::Sum);
        case 0x04: return binary("-", Binding::Sum);
        case 0x05: return binary("*", Binding::Product);
        case 0x06: return binary("/", Binding::Product);
        case 0x07: return binary("^", Binding::Power);
        case 0x08: return binary("&", Binding::Join);
        case 0x09: return binary("<", Binding::Compare);
        case 0x0A: return binary("<=", Binding::Compare);
        case 0x0B: return binary("=", Binding::Compare);
        case 0x0C: return binary(">=", Binding::Compare);
        case 0x0D: return binary(">", Binding::Compare);
        case 0x0E: return binary("<>", Binding::Compare);
        case 0x12: return prefix("+");
        case 0x13: return prefix("-");
        case 0x14: return push(within(pop(), Binding::Percent) + "%", Binding::Percent);
        case 0x15: return push("(" + pop().text + ")");
        case 0x16: return push({});  // a missing argument
        case 0x17: return push(quoted(WideText(take(size_t{u16()} * 2)), '"'));
        case 0x19: return attribute(u8());
        case 0x1C: return error(u8());
        case 0x1D: return push(u8() ? "TRUE" : "FALSE");
        case 0x1E: return push(std::to_string(u16()));
        case 0x1F: return number(f64());
        default: break;
        }
        if (ptg < 0x20)
            throw Bad{};  // a shared formula's pointer, a data table, unions, tables, macro tokens
        // Operand tokens come in three classes (reference, value, array) that the text does not
        // tell apart.
        switch ((ptg & 0x1F) | 0x20) {
        case 0x21: return call(u16(), std::nullopt);
        case 0x22: {
            const uint8_t count = u8();
            return call(u16(), count);
        }
        case 0x23: return name(u32());
        case 0x24: return push(place(false));
        case 0x25: return push(area(false));
        case 0x26:  // PtgMemArea, PtgMemErr, PtgMemNoMem: the tokens they hold follow
        case 0x27:
        case 0x28: take(6); return;
        case 0x29: take(2); return;  // PtgMemFunc
        case 0x2A: take(6); return push("#REF!");
        case 0x2B: take(12); return push("#REF!");
        case 0x2C: return push(place(true));
        case 0x2D: return push(area(true));
        case 0x39: {
            const uint16_t sheetRange = u16();
            return addedName(sheetRange, u32());
        }
        case 0x3A:
        case 0x3B: {
            const bool isArea = (ptg & 0x1F) == 0x1B;
            const std::string sheet = sheetPrefix(u16());
            if (sheet.empty()) {
                take(isArea ? 12 : 6);
                return push("#REF!");
            }
            return push(sheet + (isArea ? area(false) : place(false)));
        }
        case 0x3C: take(8); return push("#REF!");
        case 0x3D: take(14); return push("#REF!");
        default: throw Bad{};  // array constants, structured references and the rest
        }
    }

    void attribute(uint8_t kind) {
        switch (kind) {
        case 0x04: take(size_t{u16()} * 2 + 2); return;  // CHOOSE's jump table
        case 0x10: take(2); return push("SUM(" + pop().text + ")");
        case 0x01:  // volatile
        case 0x02:  // IF's jump
        case 0x08:  // jump past the argument just taken
        case 0x20:
        case 0x21:
        case 0x40:  // spaces and line breaks
        case 0x41: take(2); return;
        default: throw Bad{};
        }
    }

    void error(uint8_t code) {
        const std::string_view text = ErrorCodeText(code);
        if (text.empty())
            throw Bad{};
        push(std::string(text));
    }

    void number(double value) {
        if (!std::isfinite(value))
            throw Bad{};
        std::array<char, 32> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value)).ptr;
        const std::string text(digits.data(), end);
        push(std::signbit(value) ? "-" + text : text, std::signbit(value) ? Binding::Prefix : Binding::Operand);
    }

    // A function call: `count` arguments, or the function's fixed count.
    void call(uint16_t tab, std::optional<uint8_t> count) {
        if (tab & 0x8000)
            throw Bad{};  // a macro command
        std::string function;
        size_t arguments = 0;
        if (tab == 0xFF && count) {
            // A function called by name (newer functions, add-ins, the user's own): the name
            // comes first among the arguments.
            if (*count == 0 || *count > m_stack.size() || !m_stack[m_stack.size() - *count].name)
                throw Bad{};
            arguments = *count - 1u;
        } else {
            // Functions by Excel's numbers (Ftab); newer ones have none and are called by name.
            const auto index = formula::FindXlsbFunction(tab);
            if (!index)
                throw Bad{};
            const auto& info = formula::Functions()[*index];
            function = info.name;
            if (count) {
                arguments = *count;
            } else {
                if (info.fewest != info.most)
                    throw Bad{};
                arguments = info.fewest;
            }
        }
        if (arguments > m_stack.size())
            throw Bad{};
        const size_t start = m_stack.size() - arguments;
        std::string text;
        for (size_t i = start; i < m_stack.size(); ++i) {
            if (m_stack[i].name)
                throw Bad{};
            if (i > start)
                text += ',';
            text += m_stack[i].text;
        }
        m_stack.resize(start);
        if (function.empty()) {
            function = std::move(m_stack.back().text);
            m_stack.pop_back();
            if (function.empty())
                throw Bad{};  // a name not kept
        }
        push(function + "(" + text + ")");
    }

    void name(uint32_t index) {
        if (index == 0 || index > m_names.definedNames.size())
            throw Bad{};
        push(m_names.definedNames[index - 1], Binding::Operand, true);
    }

    void addedName(uint16_t sheetRange, uint32_t index) {
        if (sheetRange >= m_names.externSheets.size())
            throw Bad{};
        const uint32_t link = m_names.externSheets[sheetRange].link;
        if (link >= m_names.links.size() || m_names.links[link] == FormulaNames::Link::Other)
            throw Bad{};  // a name in another workbook
        const auto& added = m_names.added[link];
        if (index == 0 || index > added.size())
            throw Bad{};
        push(added[index - 1], Binding::Operand, true);
    }

    // "'Sheet name'!" for a 3-D reference to one sheet of this workbook; empty for a sheet that
    // is gone.
    std::string sheetPrefix(uint16_t sheetRange) {
        if (sheetRange >= m_names.externSheets.size())
            throw Bad{};
        const FormulaNames::SheetRange& range = m_names.externSheets[sheetRange];
        if (range.link >= m_names.links.size() || m_names.links[range.link] != FormulaNames::Link::Self)
            throw Bad{};
        if (range.first < 0 || range.last < 0)
            return {};
        if (range.first != range.last || static_cast<size_t>(range.first) >= m_names.sheets.size())
            throw Bad{};  // spans sheets
        return quoted(m_names.sheets[static_cast<size_t>(range.first)], '\'') + "!";
    }

    // One corner: a row and a column with its relative flags. Offsets (shared form) wrap
    // around the sheet as Excel's do.
    struct Corner {
        uint32_t row, column;
        bool rowRelative, columnRelative;
    };
    Corner corner(uint32_t row, uint16_t column, bool offsets) {
        Corner at{row, column & 0x3FFFu, (column & 0x8000) != 0, (column & 0x4000) != 0};
        if (offsets && at.rowRelative)
            at.row = static_cast<uint32_t>((int64_t{m_row} + static_cast<int32_t>(row)) & (limits::MaxRows - 1));
        if (offsets && at.columnRelative)
            at.column = (m_column + at.column) & (limits::MaxColumns - 1);
        if (at.row >= limits::MaxRows)
            throw Bad{};
        return at;
    }
    static std::string columnText(const Corner& at) {
        return (at.columnRelative ? "" : "$") + columnLetters(at.column);
    }
    static std::string rowText(const Corner& at) { return (at.rowRelative ? "" : "$") + std::to_string(at.row + 1); }

    std::string place(bool offsets) {
        const uint32_t row = u32();
        const Corner at = corner(row, u16(), offsets);
        return columnText(at) + rowText(at);
    }

    std::string area(bool offsets) {
        const uint32_t firstRow = u32();
        const uint32_t lastRow = u32();
        const uint16_t firstColumn = u16();
        const uint16_t lastColumn = u16();
        const Corner first = corner(firstRow, firstColumn, offsets);
        const Corner last = corner(lastRow, lastColumn, offsets);
        // Whole columns and whole rows are written as Excel shows them ("A:B", "1:3").
        const bool allRows = first.row == 0 && last.row == limits::MaxRows - 1;
        const bool allColumns = first.column == 0 && last.column == limits::MaxColumns - 1;
        if (allRows && !allColumns)
            return columnText(first) + ":" + columnText(last);
        if (allColumns)
            return rowText(first) + ":" + rowText(last);
        return columnText(first) + rowText(first) + ":" + columnText(last) + rowText(last);
    }

    std::string_view m_data;
    size_t m_at = 0;
    uint32_t m_row;
    uint32_t m_column;
    const FormulaNames& m_names;
    std::vector<Piece> m_stack;
};

}  // namespace

std::optional<ParsedFormula> SplitParsedFormula(std::string_view data) {
    const auto length = [&](size_t at) -> std::optional<size_t> {
        if (data.size() < at + 4 || le32(data.data() + at) > data.size() - at - 4)
            return std::nullopt;
        return le32(data.data() + at);
    };
    const auto tokens = length(0);
    if (!tokens)
        return std::nullopt;
    ParsedFormula formula{data.substr(4, *tokens), {}};
    if (const auto extra = length(4 + *tokens))
        formula.extra = data.substr(8 + *tokens, *extra);
    return formula;
}

std::optional<std::pair<uint32_t, uint32_t>> SharedFormulaCell(const ParsedFormula& formula) {
    if (formula.tokens.size() != 5 || formula.tokens[0] != 0x01 || formula.extra.size() < 4)
        return std::nullopt;
    const uint32_t row = le32(formula.tokens.data() + 1);
    const uint32_t column = le32(formula.extra.data());
    if (row >= limits::MaxRows || column >= limits::MaxColumns)
        return std::nullopt;
    return std::pair{row, column};
}

std::optional<std::string> FormulaText(std::string_view tokens, uint32_t row, uint32_t column,
                                       const FormulaNames& names) {
    if (tokens.size() > MaxTokenBytes)
        return std::nullopt;
    try {
        return Decoder(tokens, row, column, names).run();
    } catch (const Bad&) {
        return std::nullopt;
    }
}

}  // namespace tonalith::xlsb
