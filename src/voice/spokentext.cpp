#include "spokentext.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace tonalith {
namespace {

struct Currency {
    char16_t sign;
    const char* one;
    const char* many;
    const char* minorOne;  // nullptr: amounts keep their decimals ("12.5 yen")
    const char* minorMany;
};

const Currency Currencies[] = {
    {u'$', "dollar", "dollars", "cent", "cents"},     {u'\u20AC', "euro", "euros", "cent", "cents"},
    {u'\u00A3', "pound", "pounds", "penny", "pence"}, {u'\u00A5', "yen", "yen", nullptr, nullptr},
    {u'\u00A2', "cent", "cents", nullptr, nullptr},
};

const Currency* FindCurrency(QStringView sign) {
    for (const Currency& c : Currencies)
        if (!sign.isEmpty() && sign.front() == c.sign)
            return &c;
    return nullptr;
}

// An amount: a sign, a currency sign before the number (maybe with the sign after it, "$-12"),
// the number, a currency sign after it, a percent sign. Groups: sign, leading currency, sign
// after it, number, trailing currency, percent.
const QRegularExpression& AmountPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\p{L}\p{N}_.,])([-\x{2212}]?)(?:([$\x{20AC}\x{A3}\x{A5}]) ?)?([-\x{2212}]?))"
                       R"((\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?|\.\d+))"
                       R"((?: ?([$\x{20AC}\x{A3}\x{A5}\x{A2}]))?( ?%)?(?![\p{L}\p{N}_]))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// "1", "1.0", "1.00": a count of one takes the singular.
bool IsOne(QStringView number) {
    if (!number.startsWith(u'1'))
        return false;
    number = number.mid(1);
    if (number.isEmpty())
        return true;
    if (!number.startsWith(u'.'))
        return false;
    number = number.mid(1);
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c == u'0'; });
}

// "12 dollars", "1 dollar"; with exactly two decimals in whole and minor units, as people say
// them: "12 dollars 50 cents", "1 cent" (espeak-ng would say "twelve point five zero dollars").
QString AmountInWords(const QString& number, const Currency& currency) {
    const auto unit = [](QStringView count, const char* one, const char* many) {
        return count.toString() + u' ' + QLatin1String(IsOne(count) ? one : many);
    };
    const qsizetype dot = number.indexOf(u'.');
    if (!currency.minorOne || dot < 0 || number.size() - dot - 1 != 2)
        return unit(number, currency.one, currency.many);
    const QStringView whole = QStringView(number).left(dot);
    QStringView minor = QStringView(number).mid(dot + 1);
    if (minor.front() == u'0')
        minor = minor.mid(1);
    const bool noWhole = whole == u"0";
    if (minor == u"0")
        return unit(whole, currency.one, currency.many);
    const QString cents = unit(minor, currency.minorOne, currency.minorMany);
    return noWhole ? cents : unit(whole, currency.one, currency.many) + u' ' + cents;
}

QString SpokenAmount(const QRegularExpressionMatch& m, AmountForm form, const SignsLanguage& language) {
    const bool negative = !m.capturedView(1).isEmpty() || !m.capturedView(3).isEmpty();
    const Currency* currency = FindCurrency(m.capturedView(2));
    if (!currency)
        currency = FindCurrency(m.capturedView(5));
    const bool percent = !m.capturedView(6).isEmpty();
    QString number = m.captured(4);
    if (number.startsWith(u'.'))
        number.prepend(u'0');

    QString out;
    if (form == AmountForm::Words) {
        if (negative)
            out += QStringLiteral("minus ");
        out += currency ? AmountInWords(number, *currency) : number;
        if (percent)
            out += QStringLiteral(" percent");
    } else {
        if (negative) {
            if (language.minus == Minus::Hyphen)
                out += u'-';
            else if (language.minus == Minus::Word && !language.minusWord.empty())
                out += QString::fromStdString(language.minusWord);
            else
                out += u'\u2212';
        }
        // One number as the language reads it: no group separators, its own decimal sign.
        number.remove(u',');
        number.replace(u'.', QChar::fromLatin1(language.decimal));
        out += number;
        if (currency) {
            out += u' ';
            out += QChar(currency->sign);
        }
        if (percent)
            out += u'%';
    }
    return out;
}

// The usual ASCII spelling of the Latin letters that do not decompose into a letter and marks.
const char* AsciiSpelling(char32_t c) {
    switch (c) {
    case U'\u00DF': return "ss";
    case U'\u00E6': return "ae";
    case U'\u00C6': return "AE";
    case U'\u0153': return "oe";
    case U'\u0152': return "OE";
    case U'\u00F8': return "o";
    case U'\u00D8': return "O";
    case U'\u0142': return "l";
    case U'\u0141': return "L";
    case U'\u0111':
    case U'\u00F0': return "d";
    case U'\u0110':
    case U'\u00D0': return "D";
    case U'\u00FE': return "th";
    case U'\u00DE': return "Th";
    case U'\u0131': return "i";
    default: return nullptr;
    }
}

}  // namespace

std::string SpokenAmounts(std::string_view utf8, AmountForm form, const SignsLanguage& language) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString out;
    qsizetype last = 0;
    for (auto it = AmountPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += SpokenAmount(m, form, language);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toStdString();
}

std::string FoldToAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (const char* spelling = AsciiSpelling(c)) {
            out += spelling;
            continue;
        }
        // The compatibility decomposition splits an accented letter into the letter and its
        // marks, and turns ligatures, full-width forms and odd spaces into ASCII where it can.
        // Only a character that is wholly ASCII but for its marks is kept: "\u00bd" would become
        // "1" and a fraction sign, a different number.
        std::string ascii;
        bool whole = true;
        for (const char32_t d : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
            if (d < 0x80)
                ascii += static_cast<char>(d);
            else if (QChar::category(d) != QChar::Mark_NonSpacing)
                whole = false;
        }
        out += whole && !ascii.empty() ? ascii : std::string(" ");
    }
    return out;
}

}  // namespace tonalith
