#include "common/settings.h"
#include "common/failure.h"
#include "support/testenv.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tonalith;

TEST(Settings, SavedValueIsInTheFileUnderTheGroupAndReadsBack) {
    testkit::ClearSettings();
    EXPECT_EQ(GetSetting(QStringLiteral("Text1"), QStringLiteral("/home/u/Desktop/")),
              QStringLiteral("/home/u/Desktop/"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option1"), 1), QStringLiteral("1"));

    SaveSetting(QStringLiteral("Text1"), QStringLiteral("/data/out, with comma/"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("40"));
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QStringLiteral("/data/out, with comma/"));

    // Flushed at once, under organization Quilvara and group Tonalith.
    ASSERT_TRUE(QFile::exists(testkit::SettingsFile()));
    QSettings file(testkit::SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Tonalith/Volume Level")).toString(), QStringLiteral("40"));
}

TEST(Settings, TruthValues) {
    const std::pair<const char*, bool> good[] = {
        {"True", true}, {"true", true}, {"TRUE", true}, {"False", false}, {"false", false},
        {"1", true},    {"0", false},   {"-1", true},   {"2.5", true},    {" 0 ", false},
    };
    for (const auto& [text, value] : good)
        EXPECT_EQ(TextToBool(QString::fromUtf8(text)), value) << text;
    for (const char* bad : {"maybe", "", "12abc", "yes"})
        EXPECT_THROW(TextToBool(QString::fromUtf8(bad)), Failure) << bad;
    EXPECT_EQ(BoolToText(true), QStringLiteral("True"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("False"));
}

TEST(Settings, Integers) {
    const std::pair<const char*, int> cases[] = {
        {"100", 100}, {"-3", -3}, {"12abc", 12}, {"abc", 0},   {"", 0},   {"  7", 7},
        {"2.5", 2},   {"3.5", 4}, {"-2.5", -2},  {"40.6", 41}, {"+5", 5},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TextToInt(QString::fromUtf8(text)), value) << text;
    EXPECT_THROW(TextToInt(QStringLiteral("99999")), Failure);
}

TEST(Settings, ScrambleRoundTripsAndWrapsAt255) {
    for (const QString& text : {QStringLiteral("/opt/tonalith/Samples/Budget.xlsx|/opt/tonalith/Samples/Прайс.ods"),
                                QStringLiteral("a"), QString(), QString(QChar(0x7f)) + QStringLiteral("~\u00ff")}) {
        const QString scrambled = ScrambleText(text, SnapshotKey);
        EXPECT_EQ(UnscrambleText(scrambled, SnapshotKey), text);
    }
    // "l" is 108: 147 + 108 = 255 stays 255; 148 + 108 = 256 wraps to 1. The key restarts
    // after its last character.
    const QString key = QStringLiteral("l");
    const QString bytes = QString::fromUtf8("\u00d3");  // UTF-8 C3 93: 0x93 = 147
    const QString scrambled = ScrambleText(bytes, key);
    ASSERT_EQ(scrambled.size(), 2);
    EXPECT_EQ(scrambled[1].unicode(), 255);
    EXPECT_EQ(ScrambleText(QString::fromUtf8("\u00d4"), key)[1].unicode(), 1);  // 0x94 = 148
    EXPECT_EQ(ScrambleText(QStringLiteral("aaa"), QStringLiteral("ab")),
              QString(QChar(97 + 97)) + QChar(97 + 98) + QChar(97 + 97));

    // Stored and read back byte for byte.
    SaveSetting(QStringLiteral("Snapshot"),
                ScrambleText(QStringLiteral("/x/Samples/ä.xls|/x/Samples/b.ods"), SnapshotKey));
    EXPECT_EQ(UnscrambleText(GetSetting(QStringLiteral("Snapshot")), SnapshotKey),
              QStringLiteral("/x/Samples/ä.xls|/x/Samples/b.ods"));
}
