#pragma once
// How each eSpeak NG language reads a number as one number: the decimal sign it reads as one
// (the other sign it reads as a group separator or as a word, "1,200.00" in German being "one
// comma two zero zero"), and a minus it says in its own words. U+2212 is silent in Portuguese
// and said as the English word "minus" in most languages; a hyphen before a number is silent in
// French, Spanish and Polish. The table is what eSpeak NG itself answers
// (scripts/probe_espeak_numbers.py), and the voice tests check it against the installed one.

#include <string>
#include <string_view>

namespace tonalith {

enum class Minus {
    Sign,    // U+2212, which the voice says in its language wherever it stands
    Hyphen,  // "-" right before the digits, after a space
    Word,    // neither: the language's own word, from ICU's spelled-out numbers
};

struct NumberForm {
    const char* language;  // eSpeak NG's name for the voice's language ("de", "fr-fr")
    char decimal;          // '.' or ','
    Minus minus;
};

// The form for an eSpeak NG language name; a language missing from the table (a newer eSpeak NG)
// gets the decimal point and U+2212, which eSpeak NG reads in most languages.
const NumberForm& NumberFormFor(std::string_view language);

// Every row of the table, for the tests.
std::basic_string_view<NumberForm> NumberForms();

// The language's word for a number's minus, as ICU spells out -1 ("moins" in French), followed
// by a space; empty when ICU has no spelled-out form for the language.
std::string MinusWord(std::string_view language);

}  // namespace tonalith
