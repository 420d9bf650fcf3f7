// What the voices say for the signs of amounts and for accented words, taken from the engines'
// own reading: espeak-ng's phonemes, Flite's words.
#include "conversion/speechtext.h"
#include "spreadsheet/numberformat/numberformat.h"
#include "voice/speechengine.h"
#include "voice/spokentext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace tonalith;

namespace {

VoiceToken Voice(const char* id) {
    for (const VoiceToken& voice : TheSpeechEngine()->voices())
        if (voice.id == QLatin1String(id))
            return voice;
    ADD_FAILURE() << "no voice " << id;
    return {};
}

std::string Reading(const VoiceToken& voice, const std::string& line) {
    return TheSpeechEngine()->reading(voice, line);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool HasWord(const std::string& text, const std::string& word) {
    const std::vector<std::string> words = Words(text);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A household budget row as the chunk file holds it.
std::string BudgetLine() {
    std::string line;
    PrepareSpeechLine(
        "Rent\t-500\t-5%\t(1,234.00)\t\xe2\x82\xac"
        "12\tCaf\xc3\xa9",
        line);
    return line;
}

}  // namespace

TEST(SpokenText, EspeakSaysTheSignsAndTheWholeWordInTheVoicesLanguage) {
    // The reference words are read by the same voice, so each is compared in its phonemes.
    struct Case {
        const char* voice;
        const char* minus;
        const char* percent;
        const char* currency;
        const char* dash;  // what a hyphen after a number would be read as
    } cases[] = {
        {"espeak:gmw/en-US", "minus", "percent", "euros", "dash"},
        {"espeak:gmw/en", "minus", "percent", "euros", "dash"},
        {"espeak:gmw/de", "minus", "prozent", "euro", "strich"},
    };
    const std::string line = BudgetLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const VoiceToken voice = Voice(c.voice);
        const std::string said = Reading(voice, line);
        EXPECT_EQ(Occurrences(said, Reading(voice, c.minus)), 3u) << said;
        EXPECT_EQ(Occurrences(said, Reading(voice, c.dash)), 0u) << said;
        EXPECT_NE(said.find(Reading(voice, c.percent)), std::string::npos) << said;
        EXPECT_NE(said.find(Reading(voice, c.currency)), std::string::npos) << said;
        EXPECT_TRUE(HasWord(said, Reading(voice, "caf\xc3\xa9"))) << said;
    }
}

// An invoice row: in one space apart the German, French, Dutch, Polish and Nordic voices heard
// "2 250 500" as one number, two million two hundred fifty thousand five hundred, Flite as
// digits, and no voice paused between the cells. Every voice reads each cell as it reads it
// alone, and pauses after it.
TEST(SpokenText, EveryVoicePausesBetweenCellsAndReadsEachOnItsOwn) {
    const std::vector<std::string> cells = {"pens", "2", "250", "500", "12", "1200"};
    std::string line;
    PrepareSpeechLine("Pens\t2\t \t250\t500\t12\t1200\t", line);
    for (const char* id :
         {"espeak:gmw/en", "espeak:gmw/en-US", "espeak:gmw/de", "espeak:roa/fr", "espeak:roa/es", "espeak:roa/pt",
          "espeak:roa/pt-BR", "espeak:gmw/nl", "espeak:zlw/pl", "espeak:gmq/sv", "espeak:urj/fi", "espeak:urj/hu",
          "espeak:gmq/nb", "espeak:roa/it", "espeak:zle/ru", "flite:slt"}) {
        SCOPED_TRACE(id);
        const VoiceToken voice = Voice(id);
        std::string apart;
        for (const std::string& cell : cells)
            apart += (apart.empty() ? "" : " | ") + Reading(voice, cell);
        EXPECT_EQ(Reading(voice, line), apart);
    }
}

TEST(SpokenText, FliteSaysTheSignsAndTheWholeWord) {
    const std::string said = Reading(Voice("flite:slt"), BudgetLine());
    const std::vector<std::string> words = Words(said);
    EXPECT_EQ(std::count(words.begin(), words.end(), "minus"), 3) << said;
    for (const char* word : {"percent", "euros", "cafe"})
        EXPECT_TRUE(HasWord(said, word)) << word << " in: " << said;
}

// The sign form ("12.50 $") shares words with the word form ("dollar", "euros"), so each
// voice's reading of the cleaned amounts is compared whole with its reading of the expected
// form.
TEST(SpokenText, EveryEnglishVoiceSaysMoneyInWords) {
    std::string line;
    PrepareSpeechLine(
        "$12.50\t\xc2\xa3"
        "3\t1 \xe2\x82\xac",
        line);
    const std::string words = "12 dollars 50 cents, 3 pounds, 1 euro";
    const std::string signs = "12.50 $, 3 \xc2\xa3, 1 \xe2\x82\xac";
    for (const char* id : {"espeak:gmw/en", "espeak:gmw/en-US", "espeak:gmw/en-GB-scotland", "espeak:gmw/de"}) {
        SCOPED_TRACE(id);
        const VoiceToken voice = Voice(id);
        const bool english = std::string_view(id).starts_with("espeak:gmw/en");
        EXPECT_EQ(Reading(voice, line), Reading(voice, english ? words : signs));
    }
    EXPECT_EQ(Words(Reading(Voice("flite:slt"), line)),
              Words(Reading(Voice("flite:slt"), "12 dollars 50 cents. 3 pounds. 1 euro")));
}

// A date cell shows digits ("05/01/2024"); the chunk holds its spoken form, which each voice
// must read as a date: the month's name, the day and the year as numbers, no digit by digit.
TEST(SpokenText, EveryVoiceReadsDatesAndTimesAsWords) {
    const auto chunkLine = [](const char* code, double value) {
        std::string line;
        PrepareSpeechLine(numfmt::spokenValue(value, numfmt::parseCode(code)), line);
        return line;
    };
    const std::string date = chunkLine("dd/mm/yyyy", 45296);   // 2024-01-05
    const std::string time = chunkLine("h:mm:ss", 0.567);      // 13:36:29
    const std::string early = chunkLine("hh:mm", 0.37847222);  // 09:05
    const std::string late = chunkLine("hh:mm", 0.94166667);   // 22:36
    // Each reading begins with the words a person says; what follows ("p m", "a m") is read
    // as the voice reads it anywhere.
    const struct {
        const std::string& line;
        const char* begins;
    } cases[] = {{date, "fifth january"},  // Flite's ordinal; eSpeak NG says "five"
                 {time, "one thirty six"},
                 {early, "nine oh five"},
                 {late, "ten thirty six"}};
    for (const char* id : {"espeak:gmw/en", "espeak:gmw/en-US"}) {
        SCOPED_TRACE(id);
        const VoiceToken voice = Voice(id);
        for (const auto& c : cases) {
            const std::string said = Reading(voice, c.line);
            const std::string begins = Reading(voice, c.line == date ? "five january" : c.begins);
            EXPECT_EQ(said.substr(0, begins.size()), begins) << c.line;
            EXPECT_EQ(said.find(Reading(voice, "zero")), std::string::npos) << said;
        }
        EXPECT_NE(Reading(voice, time).find(Reading(voice, "seconds")), std::string::npos);
    }
    const VoiceToken flite = Voice("flite:slt");
    for (const auto& c : cases) {
        const std::vector<std::string> said = Words(Reading(flite, c.line));
        const std::vector<std::string> begins = Words(c.begins);
        ASSERT_GE(said.size(), begins.size()) << c.line;
        EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + begins.size()), begins) << c.line;
        EXPECT_EQ(std::count(said.begin(), said.end(), "zero"), 0) << c.line;
    }
}

TEST(SpokenText, AmountsInWordsAndSigns) {
    struct Case {
        const char* in;
        const char* words;
        const char* signs;
    } cases[] = {
        {"1200 -500", "1200 minus 500",
         "1200 \xe2\x88\x92"
         "500"},
        {"1200 \xe2\x88\x92"
         "500",
         "1200 minus 500",
         "1200 \xe2\x88\x92"
         "500"},
        {"-$12.50", "minus 12 dollars 50 cents",
         "\xe2\x88\x92"
         "12.50 $"},
        {"$-1", "minus 1 dollar",
         "\xe2\x88\x92"
         "1 $"},
        {"$0.01 $10 $1.00", "1 cent 10 dollars 1 dollar", "0.01 $ 10 $ 1.00 $"},
        {"\xc2\xa3"
         "2.05",
         "2 pounds 5 pence", "2.05 \xc2\xa3"},
        {"12 \xe2\x82\xac \xc2\xa5"
         "3.5 7\xc2\xa2",
         "12 euros 3.5 yen 7 cents", "12 \xe2\x82\xac 3.5 \xc2\xa5 7 \xc2\xa2"},
        {"-5% 5 %", "minus 5 percent 5 percent",
         "\xe2\x88\x92"
         "5% 5%"},
        {"-.5", "minus 0.5",
         "\xe2\x88\x92"
         "0.5"},
        {"-1,234.00", "minus 1,234.00",
         "\xe2\x88\x92"
         "1234.00"},
        // Not signs: hyphens inside words, dates and ranges, numbers inside words.
        {"x-5 well-known 1-2 a12%", "x-5 well-known 1-2 a12%", "x-5 well-known 1-2 a12%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SpokenAmounts(c.in, AmountForm::Words), c.words);
        EXPECT_EQ(SpokenAmounts(c.in, AmountForm::Signs), c.signs);
    }
}

TEST(SpokenText, FoldsToAsciiWithoutChangingNumbers) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"caf\xc3\xa9 na\xc3\xafve cr\xc3\xa8me", "cafe naive creme"},
        {"stra\xc3\x9f"
         "e \xc5\x93uvre \xc3\xa6on \xc3\xb8l \xef\xac\x81le",
         "strasse oeuvre aeon ol file"},
        {"\xc2\xbd \xe4\xb8\xad 5", "    5"},  // a fraction sign would leave "1"; no ASCII form: a space
        {"\xf0\x9f\x98\x80!", " !"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldToAscii(c.in), c.out) << c.in;
}
