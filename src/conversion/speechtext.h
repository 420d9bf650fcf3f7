#pragma once
// The text of the chunk files: each gathered line cleaned for speech, so that the speech
// engine reads words and numbers rather than symbols.

#include <QString>

#include <string>
#include <string_view>

namespace tonalith {

// The cleaning for speech: every character that has a Windows-1252 code and is not a digit,
// an ASCII letter, a space or one of . , ? ! ; becomes one space; every other character
// (those with no Windows-1252 code) passes unchanged. The length in characters stays the same.
// Bytes that are not valid UTF-8 count as one character each and become spaces.
std::string CleanSpeechText(std::string_view utf8);
QString CleanSpeechText(const QString& text);

// One input line as the chunk files hold it: every "&#xa0;" removed (exact match, one pass),
// lower-cased (Unicode), then cleaned as CleanSpeechText does. The result replaces out;
// returns its length in characters.
size_t PrepareSpeechLine(std::string_view utf8, std::string& out);

}  // namespace tonalith
