#pragma once
// The text of the chunk files: each gathered line cleaned for speech, so that the speech
// engine reads words and numbers rather than symbols.

#include <QString>

#include <string>
#include <string_view>

namespace tonalith {

// The cleaning for speech: every character that has a Windows-1252 code and is not a digit,
// a letter (ASCII, accented, or another Latin one such as the sharp s), a space or one of
// . , ? ! ; becomes one space; every other character (those with no Windows-1252 code) passes
// unchanged. What a number means is kept with it:
//   - a hyphen that begins a number is its minus sign ("-500", "-.5", "-$12", "1200\t-500"); one
//     after a letter or digit joins words or dates ("well-known", "2024-03-05") and is spaced;
//   - a cell holding only a bracketed amount is a negative one: "(1,234.00)" becomes "-1,234.00 ";
//   - % right after a number, and the signs of dollar, cent, pound, yen and euro next to one
//     (a space between allowed), are kept.
// The length in characters stays the same. Bytes that are not valid UTF-8 count as one
// character each and become spaces.
std::string CleanSpeechText(std::string_view utf8);
QString CleanSpeechText(const QString& text);

// What a chunk line holds between two cells of a row: one tab, which each voice's backend
// turns into a pause its engine makes (a clause break for eSpeak NG, a piece of its own for
// Flite) and which no voice reads as part of a number. Cells one space apart were heard as one
// number by the German, French, Dutch, Polish and Nordic voices ("2 250" as two thousand two
// hundred fifty), digit by digit by Flite, and without a pause by all.
inline constexpr char CellBoundary = '\t';

// One input line as the chunk files hold it: every "&#xa0;" removed (exact match, one pass),
// lower-cased (Unicode), then cleaned as CleanSpeechText does, except that the tabs between the
// line's cells are kept and then joined as CellBoundary (blank cells, and the spaces around a
// boundary, dropped; nothing before the first cell or after the last). The result replaces out;
// returns its length in characters.
size_t PrepareSpeechLine(std::string_view utf8, std::string& out);

}  // namespace tonalith
