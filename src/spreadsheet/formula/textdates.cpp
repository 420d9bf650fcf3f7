// Text that Excel reads as a date, a time or both when a formula needs a number: "2024-03-01",
// "3/1/2024", "March 5, 2024", "5-Mar-24", "12:00", "3:30 PM", "2024-03-01 12:00". English
// month names and the month-first order of the United States, as Excel set up for English
// reads them.
#include "spreadsheet/formula/formulaargs.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tonalith::formula {
namespace {

// TextDates installs the date system and the current serial for this thread; day and thisYear read
// them while text is parsed.
thread_local bool t_date1904 = false;
thread_local double t_now = 0;

// The result is 1 to 12 for a full English month name, its first three letters or "sept", ignoring
// case. Anything else gives 0, including names shorter than three letters.
int monthNamed(const QString& name) {
    static const std::array<const char*, 12> months = {"january",   "february", "march",    "april",
                                                       "may",       "june",     "july",     "august",
                                                       "september", "october",  "november", "december"};
    const QString lower = name.toLower();
    if (lower.size() < 3)
        return 0;
    for (size_t i = 0; i < months.size(); ++i) {
        const QString full = QLatin1String(months[i]);
        if (full == lower || full.left(3) == lower || (i == 8 && lower == QLatin1String("sept")))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int fullYear(const QString& digits) {
    // Two-digit years split at 30: "24" is 2024 and "45" is 1945. Four digits are taken as
    // written.
    const int year = digits.toInt();
    if (digits.size() <= 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

int thisYear() {
    // A date written without a year falls in the year of t_now, read in the active date system.
    int year = 0, month = 0, day = 0;
    SerialDate(t_now, t_date1904, year, month, day);
    return year;
}

// The serial number of a real day of the calendar, or nothing.
std::optional<double> day(int year, int month, int dayOfMonth) {
    // The table allows 29 days in February, and the leap test below turns that day away in common
    // years. 29 February 1900 passes in the 1900 system only. Years run from the system's first
    // year to 9999.
    static constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < (t_date1904 ? 1904 : 1900) || year > 9999 || month < 1 || month > 12 || dayOfMonth < 1 ||
        dayOfMonth > lengths[size_t(month - 1)])
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && dayOfMonth == 29 && !leap && !(year == 1900 && !t_date1904))
        return std::nullopt;
    return DateSerial(year, month, dayOfMonth, t_date1904);
}

std::optional<double> dateText(const QString& text) {
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    static const QRegularExpression monthFirst(QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})(?:[-/](\\d{2}|\\d{4}))?$"));
    static const QRegularExpression nameFirst(
        QStringLiteral("^([A-Za-z]+)\\.?[- ](\\d{1,2})(?:(?:, ?|[- ])(\\d{2}|\\d{4}))?$"));
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[- ]([A-Za-z]+)\\.?(?:[- ,]+(\\d{2}|\\d{4}))?$"));
    static const QRegularExpression monthYear(QStringLiteral("^([A-Za-z]+)\\.?[- ](\\d{4})$"));
    // Forms are tried in this order, and the first that matches decides, even if day then rejects
    // it. "3/1/2024" is month 3, day 1, and "3/1" uses the current year. "March 2024" is the first
    // of the month, and "5-Mar-24" is 5 March 2024.
    if (auto m = yearFirst.match(text); m.hasMatch())
        return day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = monthFirst.match(text); m.hasMatch())
        return day(m.hasCaptured(3) ? fullYear(m.captured(3)) : thisYear(), m.captured(1).toInt(),
                   m.captured(2).toInt());
    if (auto m = monthYear.match(text); m.hasMatch() && monthNamed(m.captured(1)))
        return day(m.captured(2).toInt(), monthNamed(m.captured(1)), 1);
    if (auto m = nameFirst.match(text); m.hasMatch() && monthNamed(m.captured(1)))
        return day(m.hasCaptured(3) ? fullYear(m.captured(3)) : thisYear(), monthNamed(m.captured(1)),
                   m.captured(2).toInt());
    if (auto m = dayFirst.match(text); m.hasMatch() && monthNamed(m.captured(2)))
        return day(m.hasCaptured(3) ? fullYear(m.captured(3)) : thisYear(), monthNamed(m.captured(2)),
                   m.captured(1).toInt());
    return std::nullopt;
}

std::optional<double> timeText(const QString& text) {
    static const QRegularExpression clock(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}(?:\\.\\d+)?))? ?([AaPp][Mm]?)?$"));
    static const QRegularExpression hourOnly(QStringLiteral("^(\\d{1,2}) ?([AaPp][Mm]?)$"));
    double hours = 0, minutes = 0, seconds = 0;
    QString half;
    // Seconds may carry a fraction. The marker may be A, P, AM or PM in any case, and only its
    // first letter decides.
    if (auto m = clock.match(text); m.hasMatch()) {
        hours = m.captured(1).toDouble();
        minutes = m.captured(2).toDouble();
        seconds = m.hasCaptured(3) ? m.captured(3).toDouble() : 0;
        half = m.captured(4).toUpper();
    } else if (auto h = hourOnly.match(text); h.hasMatch()) {
        hours = h.captured(1).toDouble();
        half = h.captured(2).toUpper();
    } else {
        return std::nullopt;
    }
    // Minutes and seconds must each stay below 60.
    if (minutes >= 60 || seconds >= 60)
        return std::nullopt;
    if (!half.isEmpty()) {
        // With a marker, hours run 1 to 12, and 12 maps to 0 before an afternoon adds 12. "12:30
        // AM" is 0:30 and "12 PM" is noon. "3:30 PM" is 15:30, or 55800 / 86400 = 0.6458 of a day.
        if (hours < 1 || hours > 12)
            return std::nullopt;
        hours = std::fmod(hours, 12) + (half.startsWith(QLatin1Char('P')) ? 12 : 0);
    } else if (hours >= 24) {
        return std::nullopt;
    }
    return (hours * 3600 + minutes * 60 + seconds) / 86400;
}

}  // namespace

// The constructor saves the thread's settings and installs new ones, and the destructor puts the
// saved ones back. Guards may therefore nest, and parsing sees the installed values only while a
// guard is alive.
TextDates::TextDates(bool date1904, double now) : m_date1904(t_date1904), m_now(t_now) {
    t_date1904 = date1904;
    t_now = now;
}
TextDates::~TextDates() {
    t_date1904 = m_date1904;
    t_now = m_now;
}

// On success, number is set to a day serial, a fraction of a day, or the two added. A time alone
// is tried first, then a date alone.
bool TextToDateTime(std::string_view utf8, double& number) {
    // Every form holds a digit; most text that is not a date is turned away here.
    if (utf8.size() > 64 || std::none_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // simplified trims the ends and turns each run of white space into one space, so the split
    // below meets single spaces and never one at position 0. The 64 limit is checked again, now in
    // UTF-16 units.
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).simplified();
    if (text.isEmpty() || text.size() > 64)
        return false;
    if (const auto time = timeText(text)) {
        number = *time;
        return true;
    }
    if (const auto date = dateText(text)) {
        number = *date;
        return true;
    }
    // A date and a time of day after it.
    for (qsizetype space = text.indexOf(QLatin1Char(' ')); space > 0;
         space = text.indexOf(QLatin1Char(' '), space + 1)) {
        // Every space is tried as the split from left to right, so a date that holds spaces still
        // works. In "March 5, 2024 3:30 PM", the split after 2024 is the first that gives both a
        // date and a time. The time is parsed only after the date succeeds.
        const auto date = dateText(text.left(space));
        const auto time = date ? timeText(text.mid(space + 1)) : std::nullopt;
        if (date && time) {
            number = *date + *time;
            return true;
        }
    }
    return false;
}

}  // namespace tonalith::formula
