#pragma once
// A line of the chunk files as each speech engine is to read it. The cleaning keeps the signs
// of amounts ("-500", "-5%", "$12", "12 \u20ac" in UTF-8); the engines read those signs in
// ways that lose their meaning: espeak-ng says "dash" for a minus after another number and
// "dollar twelve" for "$12", Flite drops the minus before "$" and in "-1,234.00" and says
// nothing for any letter or sign outside ASCII. These rewrites give each engine a form it
// reads right.

#include "voice/numberforms.h"

#include <string>
#include <string_view>

namespace tonalith {

enum class AmountForm {
    // The English words, which both engines read the same way in every context:
    // "-$12.50" -> "minus 12 dollars 50 cents", "\u20ac1" -> "1 euro", "-5%" -> "minus 5 percent".
    Words,
    // Signs that espeak-ng reads in the voice's own language: the minus sign U+2212 (which it
    // says wherever it stands), the currency sign after the number, "%" as it is:
    // "-$12.50" -> "\u221212.50 $".
    Signs,
};

// How a language other than English reads the Signs form: its decimal sign (group separators
// are left out), and its minus (see numberforms.h).
struct SignsLanguage {
    char decimal = '.';
    Minus minus = Minus::Sign;
    std::string minusWord;  // for Minus::Word, with a space after it; U+2212 when empty
};

// Rewrites every amount in a UTF-8 line: a sign (hyphen or U+2212) that begins a number, a
// currency sign before or after it, a percent sign after it; ".5" becomes "0.5", which
// espeak-ng would read "dot five". A hyphen after a letter, digit or decimal mark is no sign.
// Everything else passes unchanged.
// In the Signs form the number is written as the language reads one number (see SignsLanguage).
std::string SpokenAmounts(std::string_view utf8, AmountForm form, const SignsLanguage& language = {});

// For Flite, which reads ASCII only and drops every other byte (splitting the word there):
// letters lose their accents ("caf\u00e9" -> "cafe"), a few become their usual ASCII spelling
// ("stra\u00dfe" -> "strasse", "\u0153uvre" -> "oeuvre"); any other character outside ASCII
// becomes a space.
std::string FoldToAscii(std::string_view utf8);

}  // namespace tonalith
