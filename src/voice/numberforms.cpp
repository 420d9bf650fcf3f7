// The number forms of eSpeak NG's languages, as scripts/probe_espeak_numbers.py prints them.
#include "voice/numberforms.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace tonalith {
namespace {

// clang-format off
const NumberForm Forms[] = {
    {"af", '.', Minus::Sign},
    {"am", '.', Minus::Word},
    {"an", ',', Minus::Hyphen},
    {"ar", '.', Minus::Word},
    {"as", '.', Minus::Word},
    {"az", ',', Minus::Word},
    {"ba", '.', Minus::Word},
    {"be", '.', Minus::Word},
    {"bg", ',', Minus::Word},
    {"bn", '.', Minus::Word},
    {"bpy", '.', Minus::Word},
    {"bs", ',', Minus::Hyphen},
    {"ca", ',', Minus::Hyphen},
    {"chr-US-Qaaa-x-west", '.', Minus::Word},
    {"cmn", '.', Minus::Word},
    {"cmn-latn-pinyin", '.', Minus::Word},
    {"cs", ',', Minus::Hyphen},
    {"cv", '.', Minus::Word},
    {"cy", '.', Minus::Word},
    {"da", ',', Minus::Word},
    {"de", ',', Minus::Sign},
    {"el", ',', Minus::Word},
    {"eo", ',', Minus::Hyphen},
    {"es", ',', Minus::Word},
    {"es-419", ',', Minus::Word},
    {"et", ',', Minus::Hyphen},
    {"eu", ',', Minus::Word},
    {"fa", '.', Minus::Word},
    {"fa-latn", '.', Minus::Word},
    {"fi", ',', Minus::Hyphen},
    {"fr-be", ',', Minus::Word},
    {"fr-ch", ',', Minus::Word},
    {"fr-fr", ',', Minus::Word},
    {"ga", '.', Minus::Word},
    {"gd", '.', Minus::Word},
    {"gn", '.', Minus::Word},
    {"grc", '.', Minus::Word},
    {"gu", '.', Minus::Word},
    {"hak", '.', Minus::Word},
    {"haw", '.', Minus::Word},
    {"he", '.', Minus::Word},
    {"hi", '.', Minus::Word},
    {"hr", ',', Minus::Hyphen},
    {"ht", '.', Minus::Word},
    {"hu", ',', Minus::Sign},
    {"hy", ',', Minus::Word},
    {"hyw", '.', Minus::Word},
    {"ia", ',', Minus::Word},
    {"id", ',', Minus::Hyphen},
    {"io", ',', Minus::Word},
    {"is", ',', Minus::Word},
    {"it", ',', Minus::Sign},
    {"ja", '.', Minus::Word},
    {"jbo", '.', Minus::Word},
    {"ka", '.', Minus::Word},
    {"kk", '.', Minus::Word},
    {"kl", ',', Minus::Word},
    {"kn", '.', Minus::Word},
    {"ko", '.', Minus::Word},
    {"kok", '.', Minus::Word},
    {"ku", '.', Minus::Word},
    {"ky", '.', Minus::Word},
    {"la", '.', Minus::Word},
    {"lb", '.', Minus::Hyphen},
    {"lfn", ',', Minus::Word},
    {"lt", ',', Minus::Hyphen},
    {"ltg", ',', Minus::Hyphen},
    {"lv", ',', Minus::Hyphen},
    {"mi", '.', Minus::Word},
    {"mk", ',', Minus::Hyphen},
    {"ml", '.', Minus::Word},
    {"mr", '.', Minus::Word},
    {"ms", ',', Minus::Hyphen},
    {"mt", '.', Minus::Word},
    {"my", '.', Minus::Word},
    {"nb", ',', Minus::Hyphen},
    {"nci", '.', Minus::Word},
    {"ne", '.', Minus::Word},
    {"nl", ',', Minus::Hyphen},
    {"nog", '.', Minus::Word},
    {"om", '.', Minus::Word},
    {"or", '.', Minus::Word},
    {"pa", '.', Minus::Word},
    {"pap", ',', Minus::Word},
    {"piqd", '.', Minus::Word},
    {"pl", ',', Minus::Word},
    {"pt", ',', Minus::Hyphen},
    {"pt-br", ',', Minus::Hyphen},
    {"py", '.', Minus::Word},
    {"qdb", ',', Minus::Word},
    {"qu", '.', Minus::Word},
    {"quc", '.', Minus::Word},
    {"qya", '.', Minus::Word},
    {"ro", ',', Minus::Hyphen},
    {"ru", ',', Minus::Word},
    {"ru-lv", ',', Minus::Word},
    {"sd", '.', Minus::Word},
    {"shn", '.', Minus::Word},
    {"si", '.', Minus::Word},
    {"sjn", '.', Minus::Word},
    {"sk", ',', Minus::Sign},
    {"sl", ',', Minus::Word},
    {"smj", ',', Minus::Word},
    {"sq", ',', Minus::Word},
    {"sr", ',', Minus::Hyphen},
    {"sv", ',', Minus::Hyphen},
    {"sw", '.', Minus::Word},
    {"ta", '.', Minus::Hyphen},
    {"te", '.', Minus::Word},
    {"th", ',', Minus::Word},
    {"tk", '.', Minus::Word},
    {"tn", '.', Minus::Word},
    {"tr", ',', Minus::Word},
    {"tt", ',', Minus::Word},
    {"ug", '.', Minus::Word},
    {"uk", ',', Minus::Word},
    {"ur", '.', Minus::Word},
    {"uz", '.', Minus::Word},
    {"vi", ',', Minus::Hyphen},
    {"vi-vn-x-central", ',', Minus::Hyphen},
    {"vi-vn-x-south", ',', Minus::Hyphen},
    {"yue", '.', Minus::Word},
};
// clang-format on

const NumberForm Unknown{"", '.', Minus::Sign};

}  // namespace

const NumberForm& NumberFormFor(std::string_view language) {
    for (const NumberForm& form : Forms)
        if (language == form.language)
            return form;
    // "fr-fr" before "fr": a regional name missing from the table takes its language's form.
    const std::string_view base = language.substr(0, language.find('-'));
    for (const NumberForm& form : Forms)
        if (base == form.language)
            return form;
    return Unknown;
}

std::basic_string_view<NumberForm> NumberForms() { return {Forms, std::size(Forms)}; }

std::string MinusWord(std::string_view language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language), status);
    if (U_FAILURE(status))
        return {};
    const auto spellout = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString negative;
    icu::UnicodeString positive;
    spellout->format(int32_t(-1), negative);
    spellout->format(int32_t(1), positive);
    // "moins un" less "un"; a language that puts its word after the number has none before it.
    if (negative.length() <= positive.length() || !negative.endsWith(positive))
        return {};
    std::string word;
    negative.tempSubString(0, negative.length() - positive.length()).trim().toUTF8String(word);
    return word.empty() ? word : word + ' ';
}

}  // namespace tonalith
