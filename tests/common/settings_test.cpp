/*
 * Checks the settings store of common/settings. It covers values saved under the group and read
 * back from the INI file, converting text to truth values and integers, and scrambling stored text
 * with a key. It also covers what the store does when its file is garbage, a folder, a FIFO or a
 * symbolic link. The helpers in the anonymous namespace build those files and record the file type
 * and link target before and after, so a test can show that an unusable file was left as it stood.
 */
#include "common/settings.h"
#include "common/failure.h"
#include "common/paths.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

using namespace tonalith;

// With nothing saved, GetSetting returns the default given. An integer default comes back as the
// text "1".
TEST(Settings, SavedValueIsInTheFileUnderTheGroupAndReadsBack) {
    testkit::ClearSettings();
    EXPECT_EQ(GetSetting(QStringLiteral("Text1"), QStringLiteral("/home/u/Desktop/")),
              QStringLiteral("/home/u/Desktop/"));
    EXPECT_EQ(GetSetting(QStringLiteral("Option1"), 1), QStringLiteral("1"));

    // A value containing a comma reads back whole.
    SaveSetting(QStringLiteral("Text1"), QStringLiteral("/data/out, with comma/"));
    SaveSetting(QStringLiteral("Volume Level"), QStringLiteral("40"));
    EXPECT_EQ(GetSetting(QStringLiteral("Text1")), QStringLiteral("/data/out, with comma/"));

    // Flushed at once, under organization Quilvara and group Tonalith.
    ASSERT_TRUE(QFile::exists(testkit::SettingsFile()));
    // A second QSettings reads the file itself, so the value must have reached the disk and not
    // only memory.
    QSettings file(testkit::SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Tonalith/Volume Level")).toString(), QStringLiteral("40"));
}

// Any number but zero is true, including "-1" and "2.5", and padding spaces are allowed. Words
// other than true and false, an empty text and digits followed by letters all throw Failure.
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

// Leading digits are taken and the rest ignored, so "12abc" gives 12 and "abc" gives 0. Decimals
// round half to even: "2.5" gives 2, "3.5" gives 4 and "-2.5" gives -2. "99999" throws.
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
    // The round trip covers text that is not Latin, a single character, an empty string, and the
    // characters 0x7f and 0xff.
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
    // Each byte gains the code of the key character at the same place, the key restarting after
    // its end: 97 + 97 = 194, then 97 + 98 = 195, then 194 again.
    EXPECT_EQ(ScrambleText(QStringLiteral("aaa"), QStringLiteral("ab")),
              QString(QChar(97 + 97)) + QChar(97 + 98) + QChar(97 + 97));

    // Stored and read back byte for byte.
    SaveSetting(QStringLiteral("Snapshot"),
                ScrambleText(QStringLiteral("/x/Samples/ä.xls|/x/Samples/b.ods"), SnapshotKey));
    // The scrambled text passes through the settings file and back without change.
    EXPECT_EQ(UnscrambleText(GetSetting(QStringLiteral("Snapshot")), SnapshotKey),
              QStringLiteral("/x/Samples/ä.xls|/x/Samples/b.ods"));
}

namespace {

// Removes whatever stands at the settings file's place.
void RemoveSettingsFile() {
    // unlink removes a file, FIFO or link. When it fails, rmdir handles the case of an empty
    // folder.
    const QByteArray path = QFile::encodeName(testkit::SettingsFile());
    if (::unlink(path.constData()) != 0)
        ::rmdir(path.constData());
}

// A character device of our own where the system lets us make one; else the system's null
// device, which a user who cannot make devices cannot replace either.
QString CharacterDevice() {
    // mknod of a character device usually needs privilege; when it fails, the fallback is used.
    const QString own = testkit::MakeTempFolder(QStringLiteral("dev")) + QStringLiteral("/null");
    if (::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return own;
    return QStringLiteral("/dev/null");
}

// The file type bits from lstat and the link target. A type of 0 means nothing stands at the path.
struct Kind {
    mode_t type = 0;
    QString target;
};

Kind KindOf(const QString& path) {
    struct stat info {};
    // lstat rather than stat, so a link is reported as a link and not as what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_mode & S_IFMT, QFile::symLinkTarget(path)};
}

}  // namespace

// For each kind of file the store must do one of two things. Either it uses the file, or it keeps
// values in memory for the rest of the run, shows one message containing "cannot be stored", and
// leaves the path exactly as it found it.
TEST(Settings, EveryKindOfSettingsFile) {
    const QString file = testkit::SettingsFile();
    const QString elsewhere = testkit::MakeTempFolder(QStringLiteral("dotfiles")) + QStringLiteral("/Quilvara.conf");
    struct Case {
        const char* name;
        std::function<void()> make;
        bool stored;  // false: nothing is read from it or written to it, and it is told once
    };
    const Case cases[] = {
        {"missing", [] {}, true},
        {"garbage", [&] { WriteBytesFile("\x01\xff[[[=\n=x\n[Tonalith\nKind", file); }, true},
        {"a folder", [&] { QDir().mkpath(file); }, false},
        {"a FIFO", [&] { ::mkfifo(QFile::encodeName(file).constData(), 0600); }, false},
        {"a link to a regular file",
         [&] {
             WriteBytesFile("[Tonalith]\nOther=kept\n", elsewhere);
             QFile::link(elsewhere, file);
         },
         true},
        {"a link to a device", [&] { QFile::link(CharacterDevice(), file); }, false},
        {"a link to nothing", [&] { QFile::link(elsewhere + QStringLiteral(".gone"), file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing at the path.
        RemoveSettingsFile();
        GetSetting(QStringLiteral("Kind"));  // a usable store again: a file that goes bad is told anew
        c.make();
        const Kind before = KindOf(file);
        {
            // The dialogs are checked inside this scope. A message is expected only for the kinds
            // the store cannot use.
            testkit::ScriptedDialogs dialogs;
            if (!c.stored)
                dialogs.expectMessage();
            // The garbage file and the linked file both lack a Kind key, so the default comes back
            // for them too.
            EXPECT_EQ(GetSetting(QStringLiteral("Kind"), QStringLiteral("absent")), QStringLiteral("absent"));
            SaveSetting(QStringLiteral("Kind"), QStringLiteral("one"));
            // Two saves still give only one message; a second save to an unusable file does not
            // show it again.
            SaveSetting(QStringLiteral("Kind"), QStringLiteral("two"));
            EXPECT_EQ(GetSetting(QStringLiteral("Kind")), QStringLiteral("two")) << "kept for the rest of the run";
            if (!c.stored) {
                ASSERT_EQ(dialogs.messages().size(), 1);
                EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("cannot be stored")));
            }
        }
        if (c.stored) {
            QSettings written(file, QSettings::IniFormat);
            EXPECT_EQ(written.value(QStringLiteral("Tonalith/Kind")).toString(), QStringLiteral("two"));
        } else {
            // Type and link target must match, so a folder stays a folder and a dangling link
            // still points at the same ".gone" path.
            const Kind after = KindOf(file);
            EXPECT_EQ(after.type, before.type) << "never replaced";
            EXPECT_EQ(after.target, before.target);
        }
        // When the settings file is a link to a regular file, the write goes through the link. The
        // key already there, Other=kept, survives next to the new one.
        if (before.type == S_IFLNK && c.stored) {
            EXPECT_EQ(KindOf(file).type, mode_t(S_IFLNK)) << "the link stays and the target is written";
            QSettings target(elsewhere, QSettings::IniFormat);
            EXPECT_EQ(target.value(QStringLiteral("Tonalith/Kind")).toString(), QStringLiteral("two"));
            EXPECT_EQ(target.value(QStringLiteral("Tonalith/Other")).toString(), QStringLiteral("kept"));
        }
    }
    // The path is cleared so later tests do not find a link or FIFO there.
    RemoveSettingsFile();
}
