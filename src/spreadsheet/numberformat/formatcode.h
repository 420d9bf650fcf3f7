#pragma once

// Parsed form of a number-format code: its tokens and sections, shared by the renderer's
// source files.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::numfmt::detail {

enum class Tok : unsigned char {
    Lit,       // text shown as is
    DigitLit,  // an unquoted digit 1-9: a literal, or part of a fixed denominator
    Ph,        // digit placeholder, ch is '0', '#' or '?'
    Point,     // decimal point
    Comma,     // thousands separator or scaling comma (shows nothing)
    Percent,
    Slash,  // fraction bar (a literal '/' outside fractions)
    At,     // the text placeholder @
    General,
    Exp,      // E+ / E-: ch is the sign, text the letter as written
    Date,     // ch: y m d h s e b g, or n for minutes; count = run length
    AmPm,     // ch 'A' for AM/PM; ch 'a' for A/P with the letters kept in text
    Elapsed,  // [h] [m] [s]: ch h/m/s, count = run length
    SubSec,   // fraction of a second, count = digits
};

struct Token {
    Tok kind;
    char ch = 0;
    int count = 0;
    std::string text;
};

enum class Kind : unsigned char { Empty, Literal, General, Number, Scientific, Fraction, Date, Text };

struct Condition {
    enum Op : unsigned char { None, Lt, Le, Gt, Ge, Eq, Ne } op = None;
    double bound = 0;
    bool test(double v) const;
};

// The digit placeholders of a run of tokens, split at its first decimal point.
struct Layout {
    std::vector<char> intPh, fracPh;
    size_t point = std::string::npos;  // token index of the decimal point
};

struct Section {
    std::vector<Token> tokens;
    Kind kind = Kind::Empty;
    Condition cond;
    int percent = 0;  // each % multiplies by 100
    int scale = 0;    // each scaling comma divides by 1000
    bool thousands = false;
    bool twelveHour = false;
    int subSecDigits = 0;  // largest fraction-of-second precision in the section
    Layout layout;         // of all the tokens, for number sections: worked out once per code
};

struct Format {
    bool valid = true;
    std::vector<Section> sections;
    int textSection = -1;             // index into sections, -1 when none
    std::vector<int> numberSections;  // at most three, in order
    bool hasCondition = false;
};

// Parses a code; the result is cached per thread, so repeated codes are cheap.
// The reference is valid until the next call on the same thread.
const Format& cachedFormat(std::string_view code);
// The same parsed code, held for as long as the caller keeps it.
std::shared_ptr<const Format> sharedFormat(std::string_view code);
Format parseFormat(std::string_view code);

}  // namespace tonalith::numfmt::detail
