// Output folders shared with other runs, and MP3s that last a power cut: tonalith-cli convert
// run as the built program.
#include "clitool.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tonalith::testkit {
namespace {

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Two runs at once into one folder, each of a different workbook of the same name: each gets an
// MP3 of its own and names it; run again, each replaces its own.
TEST(SharedOutputFolder, TwoRunsOfDifferentWorkbooksWithOneNameKeepBoth) {
    const ToolWorld world = MakeToolWorld();
    const QString out = MakeTempFolder(QStringLiteral("out"));
    const QString first = WriteCsv(MakeTempFolder(QStringLiteral("first")) + QStringLiteral("/Book.csv"), 3, "apple");
    const QString second = WriteCsv(MakeTempFolder(QStringLiteral("second")) + QStringLiteral("/Book.csv"), 3, "pear");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<QProcess> a = StartCli({"convert", "--quiet", "--output-dir", out, first}, world);
        std::unique_ptr<QProcess> b = StartCli({"convert", "--quiet", "--output-dir", out, second}, world);
        const ToolResult ra = Finish(*a);
        const ToolResult rb = Finish(*b);
        EXPECT_EQ(ra.code, 0) << ra.err.toStdString();
        EXPECT_EQ(rb.code, 0) << rb.err.toStdString();
        const QStringList made = Lines(ra.out) + Lines(rb.out);
        ASSERT_EQ(made.size(), 2) << ra.out.toStdString() << rb.out.toStdString();
        EXPECT_NE(made[0], made[1]);
        EXPECT_EQ(NamesIn(out, QStringLiteral("*")), (QStringList{"Book (2).mp3", "Book.mp3"}));
        for (const QString& mp3 : made)
            EXPECT_TRUE(QFileInfo::exists(mp3)) << mp3.toStdString();
    }
}

// The MP3's data is synced to disk before its name appears, and the folder after.
TEST(SharedOutputFolder, TheMp3IsSyncedBeforeItIsNamed) {
    const QString strace = UsableStrace();
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed or may not trace here";
    const ToolWorld world = MakeToolWorld();
    const QString out = MakeTempFolder(QStringLiteral("out"));
    const QString book = WriteCsv(world.workingFolder + QStringLiteral("/Book.csv"), 2);
    const QString trace = MakeTempFolder(QStringLiteral("trace")) + QStringLiteral("/sync.txt");
    QProcess process;
    process.setWorkingDirectory(world.workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), world.temp);
    PrepareForTracing(environment);
    process.setProcessEnvironment(environment);
    process.start(
        strace, {"-f", "-e", "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2", "-o", trace,
                 QStringLiteral(TONALITH_BINARY_DIR "/tonalith-cli"), "convert", "--quiet", "--output-dir", out, book});
    const ToolResult result = Finish(process);
    ASSERT_EQ(result.code, 0) << result.err.toStdString();

    const QStringList calls = Lines(QString::fromUtf8(ReadBytes(trace)));
    const QString named = QStringLiteral("\"%1/Book.mp3\"").arg(out);
    qsizetype link = -1;
    for (qsizetype i = 0; i < calls.size(); ++i)
        if (calls[i].contains(named) && calls[i].endsWith(QLatin1String("= 0")))
            link = i;
    ASSERT_GE(link, 0) << "the MP3 was linked or renamed into place";
    const QString pid = calls[link].section(QLatin1Char(' '), 0, 0);
    const QRegularExpression sync(QStringLiteral("^%1 +f(data)?sync\\(\\d+\\) += 0$").arg(pid));
    EXPECT_FALSE(calls.mid(0, link).filter(sync).isEmpty()) << "a sync before the name";
    EXPECT_FALSE(calls.mid(link + 1).filter(sync).isEmpty()) << "a sync of the folder after it";
}

}  // namespace
}  // namespace tonalith::testkit
