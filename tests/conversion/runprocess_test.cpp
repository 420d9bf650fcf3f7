// Runs in whole processes: two copies of the program converting at once, and a program that
// is killed, or ends at once, in the middle of writing an MP3. The child is this test program
// started again for the one test below that only acts when its environment asks it to.
#include "common/appinfo.h"
#include "common/lifecycle.h"
#include "common/paths.h"
#include "conversion/conversionrun.h"
#include "runkit.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace tonalith;
using namespace tonalith::testkit;

namespace {

const char WorkbookVariable[] = "TONALITH_CHILD_WORKBOOK";
const char SecondsVariable[] = "TONALITH_CHILD_SECONDS";
const char EndVariable[] = "TONALITH_CHILD_END_WHILE_ENCODING";

QStringList Temporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tonalith-*")}, QDir::Files | QDir::Hidden);
}

// A part MP3 that the encoder has begun to fill, in a run folder below the root.
bool EncoderIsWriting(const QString& tempRoot) {
    QDirIterator it(tempRoot, {QStringLiteral("output*.mp3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).size() > 0)
            return true;
    return false;
}

// An MP3's bytes after its ID3 tag.
QByteArray AudioOf(const QByteArray& mp3) {
    if (!mp3.startsWith("ID3") || mp3.size() < 10)
        return mp3;
    const auto* d = reinterpret_cast<const unsigned char*>(mp3.constData());
    return mp3.mid(10 + (d[6] << 21 | d[7] << 14 | d[8] << 7 | d[9]));
}

struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString tempRoot;  // the child's own temporary folders live below this
};

Child StartChild(const QString& workbook, double secondsPerChunk, bool endWhileEncoding = false) {
    Child child;
    child.tempRoot = MakeTempFolder(QStringLiteral("child"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(WorkbookVariable), workbook);
    env.insert(QString::fromLatin1(SecondsVariable), QString::number(secondsPerChunk));
    if (endWhileEncoding)
        env.insert(QString::fromLatin1(EndVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), child.tempRoot);
    child.process->setProcessEnvironment(env);
    child.process->setProcessChannelMode(QProcess::MergedChannels);
    child.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=ConversionChildProcess.ConvertsItsWorkbook")});
    EXPECT_TRUE(child.process->waitForStarted());
    return child;
}

// Run folders (tonalith- and six characters) anywhere below a folder.
QStringList RunFoldersBelow(const QString& root) {
    static const QRegularExpression name(QStringLiteral("^tonalith-[A-Za-z0-9]{6}$"));
    QStringList found;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (name.match(QFileInfo(it.next()).fileName()).hasMatch())
            found << it.filePath();
    return found;
}

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

TEST(ConversionChildProcess, ConvertsItsWorkbook) {
    const QString workbook = qEnvironmentVariable(WorkbookVariable);
    if (workbook.isEmpty())
        GTEST_SKIP() << "acts only when started by the process tests";
    const bool endWhileEncoding = qEnvironmentVariableIsSet(EndVariable);
    FakeHost host;
    host.items = {workbook};
    host.onText = [&](const QString&) {
        // The encoder's wait shows every tick: end the program as a closed window would.
        if (endWhileEncoding && EncoderIsWriting(TempFolder()))
            EndProgramNow(3);
    };
    RunConversion(host, StandInStages(nullptr, qEnvironmentVariable(SecondsVariable).toDouble()));
}

TEST(ConversionProcesses, TwoCopiesConvertAtOnce) {
    const QString data = MakeTempFolder(QStringLiteral("data"));
    QByteArray text;
    for (int i = 0; i < 3000; ++i)  // three chunks at the default rate
        text += "Row " + QByteArray::number(i) + "\n";
    WriteBytesFile(text, data + QStringLiteral("/First.xls"));
    WriteBytesFile(text, data + QStringLiteral("/Second.xls"));

    Child first = StartChild(data + QStringLiteral("/First.xls"), 2.0);
    Child second = StartChild(data + QStringLiteral("/Second.xls"), 2.0);
    for (Child* child : {&first, &second}) {
        ASSERT_TRUE(child->process->waitForFinished(120000));
        const QString output = QString::fromUtf8(child->process->readAll());
        EXPECT_EQ(child->process->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Done."))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("No MP3 file"))) << output.toStdString();
        EXPECT_TRUE(RunFoldersBelow(child->tempRoot).isEmpty());
    }
    const QByteArray a = ReadFile(data + QStringLiteral("/First.mp3"));
    const QByteArray b = ReadFile(data + QStringLiteral("/Second.mp3"));
    EXPECT_GT(CountMpegFrames(a), 0);
    // The same text, spoken the same way, in two runs that never shared a file; the tags differ
    // in the workbooks' names.
    EXPECT_EQ(AudioOf(a), AudioOf(b));
}

TEST(ConversionProcesses, EndingDuringEncodingKeepsTheOldMp3) {
    struct Case {
        const char* name;
        bool killed;
    };
    for (const Case& c : {Case{"killed", true}, Case{"ended at once", false}}) {
        SCOPED_TRACE(c.name);
        const QString data = MakeTempFolder(QStringLiteral("data"));
        WriteBytesFile("a few lines\nof text\n", data + QStringLiteral("/Book.xls"));
        WriteBytesFile("the MP3 of an earlier run", data + QStringLiteral("/Book.mp3"));

        // A long chunk keeps the encoder busy long enough to be caught writing.
        Child child = StartChild(data + QStringLiteral("/Book.xls"), 300.0, !c.killed);
        if (c.killed) {
            ASSERT_TRUE(WaitUntil([&] { return EncoderIsWriting(child.tempRoot); }, 60000));
            child.process->kill();
        }
        ASSERT_TRUE(child.process->waitForFinished(60000));
        if (!c.killed) {
            EXPECT_EQ(child.process->exitCode(), 3) << child.process->readAll().toStdString();
            EXPECT_TRUE(Temporaries(data).isEmpty()) << "the unfinished MP3 is removed";
            EXPECT_TRUE(RunFoldersBelow(child.tempRoot).isEmpty()) << "the run folder is removed";
        }
        EXPECT_EQ(ReadFile(data + QStringLiteral("/Book.mp3")), QByteArray("the MP3 of an earlier run"));
        EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.mp3*")}, QDir::Files), QStringList{"Book.mp3"});
    }
}
