// Number-format renderer: the vector files in tests/data first, then a table of the
// cases spreadsheet users meet most.

#include "spreadsheet/numberformat/numberformat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tonalith::numfmt;

QByteArray readVectorFile(const char* name) {
    QFile f(QStringLiteral(TONALITH_SOURCE_DIR "/tests/data/number-formats/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read vector file " << name;
    return f.readAll();
}

QJsonArray readJson(const char* name) {
    const QJsonArray a = QJsonDocument::fromJson(readVectorFile(name)).array();
    if (a.isEmpty())
        ADD_FAILURE() << "no vectors in " << name;
    return a;
}

std::vector<QStringList> readTsv(const char* name) {
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(readVectorFile(name)).split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!l.isEmpty())
            rows.push_back(l.split(QLatin1Char('\t')));
    }
    return rows;
}

std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// Vectors where the library the files come from differs from Excel, or that
// need a feature we do not offer. Matched on code and value.
struct Skip {
    const char* code;
    double value;
    const char* why;
};
constexpr Skip kSkips[] = {
    // Hijri calendar (B2): we always show Gregorian dates.
    {"B2yyyymmdd", 0, "Hijri calendar not supported"},
    // The library ends its continued fraction early (480894/3901729) and pads
    // the numerator to the denominator's width; we go on while the
    // denominator fits its nine placeholders and keep each placeholder's width.
    {"# ?"
     "?/?????????",
     0.123251512342345, "numerator width"},
    {"# ?? / ?????????", 0.123251512342345, "numerator width"},
    // The library drops '#' decimals that stand between '0' decimals; # only
    // hides trailing zeros, so we show a digit for every placeholder left of
    // the last '0'.
    {"0#######0.##0##0######00######0", 12.3456789, "inner # decimals"},
    {"0#######0.##0##0######00######0", 123456789, "inner # decimals"},
    // The library keeps the minus of a number its section's condition chose; Excel shows
    // -25 as "25" under [<=-25] (and the table in SectionsConditionsAndText).
    {"[Red][<=-25]General;[Blue][>=25]General;[Green]General;[Yellow]General", -25, "condition drops the minus"},
};

bool skipped(const std::string& code, double value) {
    for (const Skip& s : kSkips)
        if (code == s.code && value == s.value)
            return true;
    return false;
}

TEST(NumberFormatVectors, General) {
    for (const QJsonValue& e : readJson("general.json")) {
        const QJsonArray a = e.toArray();
        if (a[0].isBool())  // booleans are not numbers: the readers show TRUE/FALSE themselves
            continue;
        if (a[0].isString()) {
            EXPECT_EQ(formatText(str(a[0]), "General"), str(a[2]));
            continue;
        }
        const double v = a[0].toDouble();
        EXPECT_EQ(formatGeneral(v), str(a[2])) << "value " << v;
        EXPECT_EQ(formatValue(v, "General"), str(a[2])) << "value " << v;
    }
}

// The library knows id 14 as m/d/yy and 47 as mmss.0, shows 39 and 40 without
// the `_)` space and leaves dates out of range empty; rewrite its expectations
// to what Excel en-US shows.
std::string excelExpectation(int id, double v, std::string expected) {
    if (expected.empty())
        return std::string(kOutOfRange);
    if (id == 14 || id == 22) {
        const size_t yearAt = expected.rfind('/') + 1;
        const size_t yearEnd = expected.find(' ', yearAt);
        expected.replace(yearAt, yearEnd == std::string::npos ? std::string::npos : yearEnd - yearAt,
                         formatValue(v, "yyyy"));
    }
    if ((id == 39 || id == 40) && v >= 0)
        expected += ' ';
    if (id == 47)
        expected.insert(2, ":");
    return expected;
}

TEST(NumberFormatVectors, BuiltinIds) {
    auto check = [](double v, int id, const std::string& expected) {
        EXPECT_EQ(formatValue(v, builtinCode(id)), excelExpectation(id, v, expected)) << "id " << id << " value " << v;
    };
    for (const QJsonValue& e : readJson("implied.json")) {
        const QJsonArray a = e.toArray();
        if (a.size() == 3) {
            check(a[0].toDouble(), a[1].toInt(), str(a[2]));
            continue;
        }
        for (const QJsonValue& p : a[1].toArray())
            check(a[0].toDouble(), p.toArray()[0].toInt(), str(p.toArray()[1]));
    }
}

TEST(NumberFormatVectors, Fractions) {
    for (const QJsonValue& e : readJson("fraction.json")) {
        const QJsonArray a = e.toArray();
        const std::string code = str(a[1]);
        if (!skipped(code, a[0].toDouble())) {
            EXPECT_EQ(formatValue(a[0].toDouble(), code), str(a[2])) << code << " value " << a[0].toDouble();
        }
    }
}

TEST(NumberFormatVectors, Oddities) {
    for (const QJsonValue& e : readJson("oddities.json")) {
        const QJsonArray a = e.toArray();
        const std::string code = a[0].isDouble() ? builtinCode(a[0].toInt()) : str(a[0]);
        for (qsizetype i = 1; i < a.size(); ++i) {
            const QJsonArray c = a[i].toArray();
            if (c.size() == 1) {  // a code Excel refuses: we fall back to General
                EXPECT_FALSE(isValidCode(code)) << code;
                if (c[0].isDouble()) {
                    EXPECT_EQ(formatValue(c[0].toDouble(), code), formatGeneral(c[0].toDouble())) << code;
                }
                continue;
            }
            // A third element marks a case the library itself gets wrong.
            if (c.size() != 2)
                continue;
            if (c[0].isString()) {
                EXPECT_EQ(formatText(str(c[0]), code), str(c[1])) << code << " text " << str(c[0]);
            } else if (!skipped(code, c[0].toDouble())) {
                EXPECT_EQ(formatValue(c[0].toDouble(), code), str(c[1])) << code << " value " << c[0].toDouble();
            }
        }
    }
}

// First row: codes; then a value and the expected text under each code. A
// leading '|' marks a case the library gets wrong.
void checkTable(const char* file) {
    const auto rows = readTsv(file);
    ASSERT_GT(rows.size(), 1u) << "no vectors in " << file;
    for (size_t r = 1; r < rows.size(); ++r) {
        const double v = rows[r][0].toDouble();
        for (qsizetype c = 1; c < rows[r].size() && c < rows[0].size(); ++c) {
            const std::string expected = rows[r][c].toStdString();
            if (expected.rfind('|', 0) == 0)
                continue;
            const std::string code = rows[0][c].toStdString();
            EXPECT_EQ(formatValue(v, code), expected) << code << " value " << v;
        }
    }
}

TEST(NumberFormatVectors, Commas) { checkTable("comma.tsv"); }
TEST(NumberFormatVectors, Scientific) { checkTable("exp.tsv"); }

TEST(NumberFormatVectors, ValidCodesAreAccepted) {
    for (const QStringList& row : readTsv("valid.tsv")) {
        const std::string code = row.join(QLatin1Char('\t')).toStdString();
        EXPECT_TRUE(isValidCode(code)) << code;
        for (double v : {0.0, -1.5, 1234.5678, 1e300})
            formatValue(v, code);  // must not crash
    }
}

TEST(NumberFormatVectors, DateDetection) {
    for (const QJsonValue& e : readJson("is_date.json")) {
        const QJsonArray a = e.toArray();
        EXPECT_EQ(isDateCode(str(a[0])), a[1].toBool()) << str(a[0]);
    }
}

struct Case {
    const char* code;
    double value;
    const char* expected;
};

void checkCases(std::initializer_list<Case> cases, bool date1904 = false) {
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.code, date1904), c.expected) << c.code << " value " << c.value;
}

// Excel's text export writes a date it cannot show as 255 '#', however wide the column.
const std::string noDate(255, '#');

TEST(NumberFormat, DatesAndTimes) {
    checkCases({
        {"m/d/yyyy", 45000, "3/15/2023"},
        {"dddd, mmmm d, yyyy", 45000, "Wednesday, March 15, 2023"},
        {"ddd d-mmm-yy", 45000, "Wed 15-Mar-23"},
        {"mmmmm yy", 45000, "M 23"},
        {"[$-409]mmmm d, yyyy;@", 45000, "March 15, 2023"},
        {"[$-x-sysdate]dddd, mmmm dd, yyyy", 45000, "Wednesday, March 15, 2023"},
        {"[$-x-systime]h:mm:ss AM/PM", 0.5, "12:00:00 PM"},
        {"dd/mm/yyyy", 1, "01/01/1900"},
        {"ddd", 1, "Sun"},                 // Excel's 1900-01-01 is a Sunday
        {"yyyy-mm-dd", 60, "1900-02-29"},  // the leap day Excel keeps from Lotus
        {"yyyy-mm-dd ddd", 61, "1900-03-01 Thu"},
        {"m/d/yyyy", 0, "1/0/1900"},
        {"yyyy-mm-dd", 2958465, "9999-12-31"},
        {"yyyy-mm-dd", 2958466, noDate.c_str()},  // 1 January 10000
        {"m/d/yyyy", -1, noDate.c_str()},
        {"h:mm", -0.25, noDate.c_str()},
        {"h:mm AM/PM", 0, "12:00 AM"},
        {"h:mm AM/PM", 0.5, "12:00 PM"},
        {"hh:mm:ss a/p", 0.75, "06:00:00 p"},
        {"h:mm:ss", 0.9999999, "0:00:00"},  // rounds up into the next day
        {"m/d/yyyy h:mm", 45000.9999999, "3/16/2023 0:00"},
        {"mm:ss", 1.0 / 48, "30:00"},  // mm before ss is minutes
        {"h:mm:ss.000", 0.70707, "16:58:10.848"},
        {"mm:ss.0", 0.0000123, "00:01.1"},
        {"[h]:mm", 1.75, "42:00"},
        {"[mm]:ss", 0.1, "144:00"},
        {"[s]", 0.001, "86"},
        // A duration in one unit keeps its sign; with more units, or as a time of day, it has none.
        {"[h]", -1.2, "-28"},
        {"[mm]", -1.2, "-1728"},
        {"[ss]", -0.001, "-86"},
        {"[h]:mm", -1.2, noDate.c_str()},
        // The system's long date and time stand for their own formats, whatever follows them.
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", 1, "Sunday, January 1, 1900"},
        {"[$-x-sysdate]dddd", 45306, "Monday, January 15, 2024"},
        {"[$-F400]h:mm:ss\\ AM/PM", 0.5, "12:00:00 PM"},
        {"yyyy\\-mm\\-dd\\Thh:mm", 45000.5, "2023-03-15T12:00"},
    });
    checkCases({{"yyyy-mm-dd", 0, "1904-01-01"},
                {"m/d/yyyy ddd", 43538, "3/15/2023 Wed"},
                {"m/d/yyyy", -1, noDate.c_str()},
                {"yyyy-mm-dd", 2957003, "9999-12-31"},
                {"yyyy-mm-dd", 2957004, noDate.c_str()}},
               true);
    EXPECT_EQ(formatValue(45000.75, builtinCode(22)), "3/15/2023 18:00");
}

TEST(NumberFormat, CurrencyAccountingAndPercent) {
    checkCases({
        {"0%", 0.256, "26%"},
        {"0.00%", -0.05, "-5.00%"},
        {"$#,##0.00", -5, "-$5.00"},
        {"[$€-407]#,##0.00", 1234.5, "€1,234.50"},
        {"#,##0.00 [$€-40C]", 1234.5, "1,234.50 €"},
        {"[$USD] 0", 3, "USD 3"},
        {"#,##0,\"K\"", 1234567, "1,235K"},
        {"0.0,,", 1234567, "1.2"},
        {"0.00", 1.005, "1.01"},  // rounds on 15 significant digits, as Excel
        {"0", -0.4, "-0"},
    });
    const std::string usd = builtinCode(7), acct = builtinCode(44);
    checkCases({
        {builtinCode(5).c_str(), 1234, "$1,234 "},
        {builtinCode(5).c_str(), -1234, "($1,234)"},
        {usd.c_str(), 1234.5, "$1,234.50 "},
        {usd.c_str(), -0.5, "($0.50)"},
        {acct.c_str(), 1234.5, " $1,234.50 "},
        {acct.c_str(), -1234.5, " $(1,234.50)"},
        {acct.c_str(), 0, " $-   "},
        {builtinCode(41).c_str(), 0, " - "},
        {builtinCode(38).c_str(), -7, "(7)"},
    });
    EXPECT_EQ(formatText("abc", acct), " abc ");
}

TEST(NumberFormat, SectionsConditionsAndText) {
    checkCases({
        {"0.00;[Red]-0.00;\"zero\"", 0, "zero"},
        {"0.00;[Red]-0.00;\"zero\"", -1, "-1.00"},
        {"0;(0)", -5, "(5)"},
        {";;;", 5, ""},
        {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", 1500000, "1.5M"},
        {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", 2500, "2.5K"},
        {"[>=1000000]0.0,,\"M\";[>=1000]0.0,\"K\";0", 12, "12"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"# ?/8", 1.5, "1 4/8"},
        {"?/?", 0.5, "1/2"},
        {"[Red", 1.5, "1.5"},  // refused code: General
        {"[> 10 ]\"big\";0", 11, "big"},
        // A section its condition chose shows no minus, General too; the one that takes the
        // remaining numbers keeps it.
        {"[Red][<-25]General;[Blue][>25]General;[Green]General", -26, "26"},
        {"[Red][<-25]General;[Blue][>25]General;[Green]General", -25, "-25"},
        {"[Red][<-25]General;[Blue][>25]General;[Green]General", 26, "26"},
        {"[<=-25]General;[>25]General;General", -25, "25"},
        {"[<=-25]0.0;[>25]0.0;0.0", -30, "30.0"},
        {"[>=100]0;0", -5, "-5"},
        {"0;0;0;0;0", 2, "2"},
    });
    EXPECT_EQ(formatText("Bob", "\"Name: \"@"), "Name: Bob");
    EXPECT_EQ(formatText("Bob", "0.00"), "Bob");
    EXPECT_EQ(formatText("Bob", "0;0;0;\"n/a\""), "n/a");
}

// Values show by their first 15 significant digits. Short decimals take a quicker route to
// them than values that need 16 or 17 digits to be told apart, or subnormal ones; both routes
// must land on the same digits, so the table holds values on either side of that line.
TEST(NumberFormat, FifteenSignificantDigits) {
    const char* fifteen = "0.00000000000000E+00";
    checkCases({
        {fifteen, 0.1 + 0.2, "3.00000000000000E-01"},
        {fifteen, 123456789012345.6, "1.23456789012346E+14"},
        {fifteen, 5095.587589021935, "5.09558758902193E+03"},  // the 16th digit 5 is a little less
        {fifteen, 0.123456789012345, "1.23456789012345E-01"},
        {fifteen, 999999999999999.0, "9.99999999999999E+14"},
        {fifteen, 9007199254740993.0, "9.00719925474099E+15"},
        {fifteen, 1e22, "1.00000000000000E+22"},
        {fifteen, 1e23, "1.00000000000000E+23"},
        {fifteen, 2.5e-310, "2.50000000000002E-310"},
        {fifteen, 3e-7, "3.00000000000000E-07"},
        {fifteen, 43000.5, "4.30005000000000E+04"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"#,##0.00", 1234567.125, "1,234,567.13"},
    });
    EXPECT_EQ(formatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatGeneral(123456.125), "123456.125");
}

TEST(NumberFormat, GeneralAndBuiltins) {
    for (auto [v, text] : std::initializer_list<std::pair<double, const char*>>{{1e15, "1E+15"},
                                                                                {-0.5, "-0.5"},
                                                                                {1.23456789e100, "1.2346E+100"},
                                                                                {99999999999.7, "1E+11"},
                                                                                {0.9999999999, "1"},
                                                                                {2.0 / 3, "0.666666667"}})
        EXPECT_EQ(formatGeneral(v), text) << v;
    EXPECT_EQ(builtinCode(14), "m/d/yyyy");
    EXPECT_EQ(builtinCode(22), "m/d/yyyy h:mm");
    EXPECT_EQ(builtinCode(30), "");
    EXPECT_EQ(builtinCode(50), "");
    EXPECT_TRUE(isDateCode(builtinCode(14)));
    EXPECT_TRUE(isDateCode("[h]:mm"));
    EXPECT_FALSE(isDateCode("\"d\"0.00"));
    EXPECT_FALSE(isDateCode(builtinCode(44)));
}

}  // namespace
