/*
 * Converts error values to and from the text they show, writes numbers as formula text and reads
 * text as a number the way a cell's text is coerced. TextToNumber trims spaces, then tries a plain
 * number, an accountant's negative in parentheses, a mixed fraction and last a date or time
 * through TextToDateTime, stopping at the first that succeeds. plainNumber and mixedFraction write
 * `number` only on success, so a failed attempt leaves it for the next.
 */
#include "spreadsheet/formula/formulavalue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace tonalith::formula {

std::string_view ErrorText(Error error) {
    switch (error) {
    case Error::Null: return "#NULL!";
    case Error::Div0: return "#DIV/0!";
    case Error::Value: return "#VALUE!";
    case Error::Ref: return "#REF!";
    case Error::Name: return "#NAME?";
    case Error::Num: return "#NUM!";
    case Error::NA: return "#N/A";
    // Unsupported and Circular fall here and get an empty view; the loop in ErrorFromText visits
    // only the seven errors above, so it never returns either of them by a match.
    default: return {};
    }
}

Error ErrorFromText(std::string_view text) {
    for (auto error : {Error::Null, Error::Div0, Error::Value, Error::Ref, Error::Name, Error::Num, Error::NA})
        if (text == ErrorText(error))
            return error;
    return Error::Unsupported;
}

std::string NumberText(double value) {
    // Checked first so that negative zero prints as "0" and not as "-0".
    if (value == 0)
        return "0";
    char buffer[40];
    // %.15G keeps 15 significant digits and drops trailing zeros: 0.1+0.2 gives "0.3", and 1e20
    // switches to exponent form, "1E+20".
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

namespace {
// A plain number: sign, currency sign, thousands separators between digits, a percent sign.
bool plainNumber(std::string_view text, double& number) {
    bool negative = false;
    // The sign comes before a currency sign: "-$5" is read as -5.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$')
        text.remove_prefix(1);
    bool percent = false;
    // "50%" leaves "50", later divided by 100 to give 0.5.
    if (!text.empty() && text.back() == '%') {
        percent = true;
        text.remove_suffix(1);
    }
    if (text.empty())
        return false;
    std::string plain;
    plain.reserve(text.size());
    // Thousands separators only between digits.
    for (size_t i = 0; i < text.size(); ++i) {
        // A comma survives unless it sits between two digits, so "1,000" becomes "1000", while
        // ",5" or "1,,000" keep a comma and then fail to parse.
        if (text[i] == ',' && i > 0 && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        plain.push_back(text[i]);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
    // The whole text must be consumed, and from_chars also reads "inf" and "nan", which the finite
    // check turns away.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return false;
    if (percent)
        value /= 100;
    number = negative ? -value : value;
    return true;
}

bool digitsOnly(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number and a fraction: "1 1/2", "-0 3/4".
bool mixedFraction(std::string_view text, double& number) {
    const size_t space = text.find(' ');
    const size_t slash = text.find('/');
    // The space must come before the slash: "1 1/2" splits into whole "1", top "1" and bottom "2",
    // giving 1.5.
    if (space == std::string_view::npos || slash == std::string_view::npos || slash < space)
        return false;
    std::string_view whole = text.substr(0, space);
    // The sign applies to the whole sum, so "-0 3/4" gives -0.75.
    const bool negative = !whole.empty() && whole.front() == '-';
    if (negative)
        whole.remove_prefix(1);
    const std::string_view top = text.substr(space + 1, slash - space - 1), bottom = text.substr(slash + 1);
    // Digits only and at most 15 of them per part, so each part holds an exact double and stod
    // cannot run out of range.
    if (!digitsOnly(whole) || !digitsOnly(top) || !digitsOnly(bottom) || whole.size() > 15 || top.size() > 15 ||
        bottom.size() > 15)
        return false;
    const double denominator = std::stod(std::string(bottom));
    if (denominator == 0)
        return false;
    const double value = std::stod(std::string(whole)) + std::stod(std::string(top)) / denominator;
    number = negative ? -value : value;
    return true;
}
}  // namespace

bool TextToNumber(std::string_view text, double& number) {
    // Only spaces are trimmed; a tab or other blank stays and makes the parse fail.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (plainNumber(text, number))
        return true;
    // An accountant's negative number: "(5)", "($1,000)".
    if (text.size() > 2 && text.front() == '(' && text.back() == ')' && text[1] != '-' && text[1] != '+' &&
        plainNumber(text.substr(1, text.size() - 2), number)) {
        number = -number;
        return true;
    }
    return mixedFraction(text, number) || TextToDateTime(text, number);
}

}  // namespace tonalith::formula
