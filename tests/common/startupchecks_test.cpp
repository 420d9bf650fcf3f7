/*
 * Tests the startup checks: the TEMP folder probe, reading a whole file whatever its encoding, and
 * the desktop path. TempOverride repoints TEMP for the length of one test, and ScriptedDialogs
 * stands in for message boxes, so that a failed check can be matched against the exact warning
 * text.
 */
#include "common/startupchecks.h"
#include "common/appinfo.h"
#include "common/paths.h"
#include "support/scripteddialogs.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tonalith;

namespace {
// Points TEMP somewhere else for one test.
struct TempOverride {
    // The default member initialiser runs before the constructor body, so the old value is
    // captured before it is overwritten, and the destructor puts it back.
    QByteArray saved = qgetenv("TEMP");
    explicit TempOverride(const QString& value) { qputenv("TEMP", value.toUtf8()); }
    ~TempOverride() { qputenv("TEMP", saved); }
};
}  // namespace

TEST(StartupChecks, TempFolderThatWorksPassesSilentlyAndLeavesNothing) {
    testkit::ScriptedDialogs dialogs;
    const QString temp = testkit::MakeTempFolder();
    TempOverride override(temp);
    // A usable folder passes, and the probe removes whatever it created, so the fresh folder is
    // still empty afterwards.
    EXPECT_TRUE(CheckTempFolder());
    EXPECT_TRUE(QDir(temp).isEmpty());
}

TEST(StartupChecks, TempFolderThatCannotBeWrittenWarnsOnceWithThePathOnItsOwnLine) {
    // A regular file in place of the folder: nothing can be created below it, even as root.
    const QString notAFolder = testkit::MakeTempFolder() + QStringLiteral("/plain-file");
    WriteBytesFile("x", notAFolder);
    TempOverride override(notAFolder);
    testkit::ScriptedDialogs dialogs;
    // The expected warning is the one built for the same path, so exactly that text must be shown.
    dialogs.expectMessage(TempFolderWarning(notAFolder));
    EXPECT_FALSE(CheckTempFolder());
    // The path sits between two CRLFs, so it stands on a line of its own.
    EXPECT_TRUE(TempFolderWarning(notAFolder).contains(QStringLiteral("\r\n") + notAFolder + QStringLiteral("\r\n")));
    EXPECT_TRUE(
        TempFolderWarning(notAFolder).startsWith(QStringLiteral("Software cannot access your TEMP folder.\r\n\r\n")));
    EXPECT_TRUE(
        TempFolderWarning(notAFolder)
            .endsWith(QStringLiteral("Please email ") + SupportEmail + QStringLiteral(" if you have any questions.")));
}

TEST(StartupChecks, ReadWholeFile) {
    const QString dir = testkit::MakeTempFolder();
    // A missing file gives an empty string, while an existing empty file gives the literal "empty
    // file", so callers can tell the two apart.
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/missing")), QString());
    WriteBytesFile(QByteArray(), dir + QStringLiteral("/empty"));
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/empty")), QStringLiteral("empty file"));
    WriteBytesFile(QByteArray("Caf\xc3\xa9\r\n"), dir + QStringLiteral("/utf8"));
    // UTF-8 bytes are decoded, and the CRLF is kept as it is.
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/utf8")), QStringLiteral("Café\r\n"));
    WriteBytesFile(QByteArray("\xff\xfe"
                              "A\0\xe9\0",
                              6),
                   dir + QStringLiteral("/le"));
    // The same text, written as UTF-16 in both byte orders with a leading order mark, reads back
    // identically to this.
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/le")), QStringLiteral("Aé"));
    WriteBytesFile(QByteArray("\xfe\xff\0A\0\xe9", 6), dir + QStringLiteral("/be"));
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/be")), QStringLiteral("Aé"));
}

TEST(StartupChecks, DesktopFolderEndsWithSlash) {
    const QString desktop = DesktopFolderPath();
    EXPECT_TRUE(desktop.endsWith(QLatin1Char('/')));
    // The path starts from HOME and ends with a slash, so a file name can be appended directly.
    EXPECT_TRUE(desktop.startsWith(QString::fromUtf8(qgetenv("HOME"))));
}
