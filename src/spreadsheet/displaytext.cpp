#include "spreadsheet/displaytext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace tonalith {
namespace {

bool equalsGeneral(std::string_view code) {
    static constexpr std::string_view general = "general";
    return code.size() == general.size() && std::equal(code.begin(), code.end(), general.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Text is shown through the code only when the code has an "@" or a fourth section; every
// other code leaves text as it is.
bool hasTextSection(std::string_view code) {
    int sections = 1;
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\')
            ++i;
        else if (c == '@')
            return true;
        else if (c == ';')
            ++sections;
    }
    return sections >= 4;
}

}  // namespace

CellFormat::CellFormat(std::string code) : m_code(std::move(code)) {
    m_general = m_code.empty() || equalsGeneral(m_code);
    m_touchesText = !m_general && hasTextSection(m_code);
    if (!m_general)
        m_parsed = numfmt::parseCode(m_code);
    m_date = !m_general && numfmt::isDateCode(m_code);
}

std::string CellFormat::number(double value, bool date1904) const {
    if (!m_general)
        return numfmt::formatValue(value, m_parsed, date1904);
    // Whole numbers of up to ten digits show as they are under General; they are the most
    // common cells of all, so they skip the general rule.
    if (value > -1e10 && value < 1e10 && value == static_cast<double>(static_cast<int64_t>(value))) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value)).ptr;
        return std::string(digits, end);
    }
    return numfmt::formatGeneral(value);
}

std::string CellFormat::text(std::string_view value) const {
    return m_touchesText ? numfmt::formatText(value, m_code) : std::string(value);
}

CellFormat BuiltinFormat(int id) {
    if (id <= 0 || id > 49)
        return CellFormat();
    return CellFormat(numfmt::builtinCode(id));
}

std::string_view ErrorCodeText(uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return {};
    }
}

}  // namespace tonalith
