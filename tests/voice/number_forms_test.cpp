// Numbers as each eSpeak NG language reads them: the table of decimal signs and minus forms is
// checked against the installed eSpeak NG, language by language, through its phonemes.
#include "conversion/speechtext.h"
#include "voice/numberforms.h"
#include "voice/speechengine.h"
#include "voice/spokentext.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tonalith;

namespace {

// The eSpeak NG voice of a language by the name the engine gives it ("de", "fr-fr").
std::optional<VoiceToken> VoiceOfLanguage(std::string_view language) {
    for (const VoiceToken& voice : TheSpeechEngine()->voices()) {
        const QStringList parts = voice.description.split(QStringLiteral(" - "));
        if (voice.id.startsWith(QLatin1String("espeak:")) && parts.size() == 3 &&
            parts[1] == QLatin1String(language.data(), qsizetype(language.size())))
            return voice;
    }
    return std::nullopt;
}

std::string Reading(const VoiceToken& voice, const std::string& line) {
    return TheSpeechEngine()->reading(voice, line);
}

// What eSpeak NG itself says for a text, without the program's rewriting.
std::string ReadingAsIs(const VoiceToken& voice, const std::string& text) {
    return TheSpeechEngine()->reading(voice, text, true);
}

// The phonemes without pauses and stress, which differ between a number read whole or in parts.
std::string Plain(std::string phonemes) {
    std::string out;
    for (size_t i = 0; i < phonemes.size(); ++i) {
        const char c = phonemes[i];
        if (c == '_' && i + 1 < phonemes.size() && std::string_view("!|:").find(phonemes[i + 1]) != std::string::npos)
            ++i;
        else if (c != '_' && c != '\'' && c != ',' && c != ' ' && c != '|')
            out += c;
    }
    return out;
}

// A chunk line as the run writes it.
std::string ChunkLine(const char* sheetLine) {
    std::string line;
    PrepareSpeechLine(sheetLine, line);
    return line;
}

// Whether the voice says something for text that it does not for without, and not in English.
bool Said(const VoiceToken& voice, const std::string& text, const std::string& without) {
    const std::string reading = ReadingAsIs(voice, text);
    return reading.find("(en)") == std::string::npos && Plain(reading) != Plain(ReadingAsIs(voice, without));
}

// A row of the table as eSpeak NG answers it (scripts/probe_espeak_numbers.py asks the same).
NumberForm AskEspeak(const VoiceToken& voice, const char* language) {
    NumberForm form{language, '.', Minus::Word};
    const std::string whole = Plain(ReadingAsIs(voice, "1234"));
    if (Plain(ReadingAsIs(voice, "1.234")) == whole && Plain(ReadingAsIs(voice, "1,234")) != whole)
        form.decimal = ',';
    else if (Plain(ReadingAsIs(voice, "1,234")) == whole)
        form.decimal = '.';
    else  // neither is a group separator: the one it says a word for, the comma first
        form.decimal = Said(voice, "1,5", "1 5") ? ',' : '.';
    if (Said(voice,
             "x \xe2\x88\x92"
             "5",
             "x 5"))
        form.minus = Minus::Sign;
    else if (Said(voice, "x -5", "x 5") && Said(voice, "x, -5", "x, 5"))
        form.minus = Minus::Hyphen;
    return form;
}

const char* MinusName(Minus minus) {
    return minus == Minus::Sign ? "Sign" : minus == Minus::Hyphen ? "Hyphen" : "Word";
}

}  // namespace

// The table is what the installed eSpeak NG answers, for every language of the voice list: the
// decimal sign is the one the voice does not read as a group separator, and the minus is one
// it says in its own language (not silent, not the English word). A failure prints the row.
TEST(NumberForms, TheTableIsWhatEspeakSays) {
    int checked = 0;
    for (const NumberForm& form : NumberForms()) {
        const std::optional<VoiceToken> voice = VoiceOfLanguage(form.language);
        if (!voice)
            continue;  // not installed here
        ++checked;
        const NumberForm asked = AskEspeak(*voice, form.language);
        EXPECT_TRUE(asked.decimal == form.decimal && asked.minus == form.minus)
            << "    {\"" << form.language << "\", '" << asked.decimal << "', Minus::" << MinusName(asked.minus) << "},";
    }
    EXPECT_GT(checked, 0) << "no eSpeak NG language of the table is installed";
}

// A number with group separators is one number in every language, its decimals after the
// language's own decimal sign; the minus is said before it.
TEST(NumberForms, AnInvoiceTotalIsOneNumberInEveryMajorLanguage) {
    struct Case {
        const char* language;
        const char* handed;  // what "-1,200.50" becomes
    } cases[] = {
        {"de",
         "\xe2\x88\x92"
         "1200,50"},
        {"fr-fr", "moins 1200,50"},
        {"es", "menos 1200,50"},
        {"pt", "-1200,50"},
        {"nl", "-1200,50"},
        {"pl", "minus 1200,50"},
        {"it",
         "\xe2\x88\x92"
         "1200,50"},
        {"sv", "-1200,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::optional<VoiceToken> voice = VoiceOfLanguage(c.language);
        ASSERT_TRUE(voice);
        EXPECT_EQ(TheSpeechEngine()->handed(*voice, ChunkLine("-1,200.50")), c.handed);
        const std::string said = Reading(*voice, ChunkLine("-1,200.50"));
        EXPECT_EQ(said, ReadingAsIs(*voice, c.handed));
        // Whole: twelve hundred, not "one" then "two hundred".
        EXPECT_NE(Plain(said).find(Plain(ReadingAsIs(*voice, "1200"))), std::string::npos) << said;
    }
}
