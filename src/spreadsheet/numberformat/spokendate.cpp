// A date said the way a person reads it aloud: the month by its name, the day and the year as
// numbers, in the order the code shows them; a time of day in hours and minutes on the
// twelve-hour clock; a duration in its units. The words are English, as are the month names Excel shows here, and use
// only letters, digits, spaces and commas, which the cleaning for speech keeps.

#include "spreadsheet/numberformat/spokendate.h"
#include "spreadsheet/numberformat/date.h"

#include <algorithm>
#include <optional>

namespace tonalith::numfmt::detail {
namespace {

bool isMomentToken(const Token& t) {
    return t.kind == Tok::Date || t.kind == Tok::Elapsed || t.kind == Tok::AmPm || t.kind == Tok::SubSec;
}

std::string literalText(const std::vector<Token>& tokens, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i)
        if (tokens[i].kind == Tok::Lit || tokens[i].kind == Tok::DigitLit)
            text += tokens[i].text;
    return text;
}

std::string count(long long n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); }

// What the section shows of a date, and where (token positions; npos when not shown).
struct Shown {
    size_t day = std::string::npos, month = std::string::npos, year = std::string::npos;
    size_t weekday = std::string::npos, time = std::string::npos;
    bool hour = false, minute = false, second = false, buddhistYear = false;
    const Token* elapsed = nullptr;
};

Shown shownParts(const Section& s) {
    Shown shown;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        const auto note = [&](size_t& at) { at = std::min(at, i); };
        if (t.kind == Tok::Elapsed) {
            shown.elapsed = shown.elapsed ? shown.elapsed : &t;
            note(shown.time);
        } else if (t.kind == Tok::Date) {
            switch (t.ch) {
            case 'd': note(t.count <= 2 ? shown.day : shown.weekday); break;
            case 'm': note(shown.month); break;
            case 'b': shown.buddhistYear = true; [[fallthrough]];
            case 'y':
            case 'e': note(shown.year); break;
            case 'h': shown.hour = true, note(shown.time); break;
            case 'n': shown.minute = true, note(shown.time); break;
            case 's': shown.second = true, note(shown.time); break;
            default: break;
            }
        }
    }
    return shown;
}

std::string dateWords(const Shown& shown, const Moment& m) {
    const bool dayFirst = shown.day < shown.month;
    const std::string month = shown.month != std::string::npos ? kMonthNames[m.month - 1] : "";
    const std::string day = shown.day != std::string::npos ? std::to_string(m.day) : "";
    std::string words;
    if (!month.empty() && !day.empty())
        words = dayFirst ? day + " " + month : month + " " + day;
    else
        words = month.empty() ? day : month;
    if (shown.year != std::string::npos) {
        const std::string year = std::to_string(m.year + (shown.buddhistYear ? 543 : 0));
        words = words.empty() ? year : words + (!dayFirst && !day.empty() && !month.empty() ? ", " : " ") + year;
    }
    if (shown.weekday != std::string::npos)
        words = words.empty() ? kDayNames[m.weekday] : std::string(kDayNames[m.weekday]) + ", " + words;
    return words;
}

std::string secondsWords(const Moment& m, long long seconds, int subSecondDigits) {
    if (subSecondDigits == 0 || m.subSecond == 0)
        return count(seconds, "second");
    std::string fraction = std::to_string(m.subSecond);
    fraction.insert(0, static_cast<size_t>(std::max(0, subSecondDigits - static_cast<int>(fraction.size()))), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return std::to_string(seconds) + "." + fraction + " seconds";
}

// A duration: the elapsed unit in full, the smaller units shown after it as what remains.
std::string durationWords(const Shown& shown, const Moment& m, int subSecondDigits) {
    std::vector<std::string> parts;
    const char unit = shown.elapsed ? shown.elapsed->ch : shown.minute ? 'm' : 's';
    // Without an elapsed unit ("mm:ss") the minutes and seconds are those of the time of day.
    const long long total = !shown.elapsed ? (unit == 'm' ? m.minute : m.second)
                            : unit == 'h'  ? m.totalSeconds / 3600
                            : unit == 'm'  ? m.totalSeconds / 60
                                           : m.totalSeconds;
    if (unit == 's')
        return secondsWords(m, total, subSecondDigits);
    parts.push_back(count(total, unit == 'h' ? "hour" : "minute"));
    if (unit == 'h' && shown.minute && m.minute != 0)
        parts.push_back(count(m.minute, "minute"));
    if (shown.second && (m.second != 0 || m.subSecond != 0))
        parts.push_back(secondsWords(m, m.second, subSecondDigits));
    std::string words;
    for (const std::string& part : parts)
        words += (words.empty() ? "" : " ") + part;
    return words;
}

// A time of day as it is said on the twelve-hour clock, the hour in a word: "one 36 PM",
// "nine oh 5 AM", "twelve PM", seconds after it. Flite reads a two-digit number before another
// one digit by digit ("13 36" as "one three thirty six"); the word keeps both engines right.
std::string timeWords(const Shown& shown, const Moment& m, int subSecondDigits) {
    if (!shown.hour)
        return durationWords(shown, m, subSecondDigits);
    static constexpr const char* hours[] = {"twelve", "one",   "two",   "three", "four", "five",
                                            "six",    "seven", "eight", "nine",  "ten",  "eleven"};
    std::string words = hours[m.hour % 12];
    if (shown.minute && m.minute != 0)
        words += (m.minute < 10 ? " oh " : " ") + std::to_string(m.minute);
    words += m.hour < 12 ? " AM" : " PM";
    if (shown.second && (m.second != 0 || m.subSecond != 0))
        words += " and " + secondsWords(m, m.second, subSecondDigits);
    return words;
}

std::string speakMoment(const Section& s, const std::optional<Moment>& moment) {
    const auto first = std::find_if(s.tokens.begin(), s.tokens.end(), isMomentToken);
    if (!moment || first == s.tokens.end())
        return {};
    const auto last = std::find_if(s.tokens.rbegin(), s.tokens.rend(), isMomentToken).base();
    const Shown shown = shownParts(s);
    const std::string date = dateWords(shown, *moment);
    const bool timeShown = shown.time != std::string::npos;
    const std::string time = timeShown ? timeWords(shown, *moment, s.subSecDigits) : std::string();
    std::string words;
    if (date.empty() || time.empty())
        words = date + time;
    else if (shown.time < std::min({shown.day, shown.month, shown.year, shown.weekday}))
        words = time + ", " + date;
    else
        words = date + ", " + time;
    const auto at = [&](auto it) { return static_cast<size_t>(it - s.tokens.begin()); };
    return literalText(s.tokens, 0, at(first)) + words + literalText(s.tokens, at(last), s.tokens.size());
}

// A negative duration said as "minus" and the duration itself.
std::string minus(const std::string& words) { return words.empty() ? words : "minus " + words; }

}  // namespace

std::string speakDate(const Section& s, double value, bool date1904) {
    if (value < 0 && showsSignedDuration(s))
        return minus(speakDate(s, -value, date1904));
    return speakMoment(s, momentOf(s, value, date1904));
}

std::string speakDays(const Section& s, double days) {
    // A count of days keeps its sign under every elapsed unit ("-28:48" under [h]:mm); under any
    // other code a negative count is a date before 1899-12-30 or a time of the day before.
    const bool elapsed =
        std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) { return t.kind == Tok::Elapsed; });
    if (days < 0 && elapsed)
        return minus(speakDays(s, -days));
    return speakMoment(s, momentOfDays(s, days));
}

}  // namespace tonalith::numfmt::detail
