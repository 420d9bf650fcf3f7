#include "spreadsheet/formula/formulavalue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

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
    if (value == 0)
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

bool TextToNumber(std::string_view text, double& number) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$')
        text.remove_prefix(1);
    bool percent = false;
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
        if (text[i] == ',' && i > 0 && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        plain.push_back(text[i]);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return false;
    if (percent)
        value /= 100;
    number = negative ? -value : value;
    return true;
}

}  // namespace tonalith::formula
