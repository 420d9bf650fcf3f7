/*
 * Helpers for tests that run the built tonalith-cli as a separate process and look at the files it
 * leaves. MakeToolWorld gives a run its own TEMP and working folder. StartCli starts the program
 * with them, Finish waits for it and gathers its exit code and both output streams, and RunCli
 * does the two in turn. The other helpers read a file's bytes by its native path, write small CSV
 * workbooks, list a folder's entries, and ready a run under strace.
 */
#include "clitool.h"

#include "support/testenv.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace tonalith::testkit {

ToolWorld MakeToolWorld() {
    ToolWorld world;
    world.temp = MakeTempFolder(QStringLiteral("tooltemp"));
    world.workingFolder = MakeTempFolder(QStringLiteral("toolcwd"));
    return world;
}

std::unique_ptr<QProcess> StartCli(const QStringList& arguments, const ToolWorld& world) {
    auto process = std::make_unique<QProcess>();
    // The child gets the test's environment with only TEMP replaced, so the run folders it makes
    // can be found under world.temp.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), world.temp);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(world.workingFolder);
    // The program's folder is fixed at build time by TONALITH_BINARY_DIR.
    process->setProgram(QStringLiteral(TONALITH_BINARY_DIR "/tonalith-cli"));
    process->setArguments(arguments);
    process->start();
    process->waitForStarted();
    return process;
}

ToolResult Finish(QProcess& process) {
    ToolResult result;
    // Waits up to 900 seconds; a run still going then is killed. A run that was killed or crashed
    // reports -1 instead of an exit code.
    if (!process.waitForFinished(900000)) {
        process.kill();
        process.waitForFinished();
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both streams are read only once the process has ended, and each is decoded as UTF-8.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ToolResult RunCli(const QStringList& arguments, const ToolWorld& world) { return Finish(*StartCli(arguments, world)); }

QByteArray ReadBytes(const QString& path) {
    // By the path's own bytes, so that names that are not UTF-8 are read too.
    QFile file;
    // The FILE is opened on the native bytes and QFile reads through it; a file that cannot be
    // opened gives an empty array, just as an empty file does.
    FILE* raw = std::fopen(NativePath(path).constData(), "rb");
    if (!raw)
        return QByteArray();
    QByteArray bytes;
    if (file.open(raw, QIODevice::ReadOnly))
        bytes = file.readAll();
    // QFile was opened on a FILE handle it does not own, so the handle is closed on its own
    // afterwards.
    file.close();
    std::fclose(raw);
    return bytes;
}

QString WriteCsv(const QString& path, int rows, const QString& word) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // A header row, then one row for each number i from 1: with rows = 2 and the default word
        // this gives "row 1,7" and "row 2,14". The path is returned even when the file cannot be
        // opened.
        file.write("Item,Count\n");
        for (int i = 1; i <= rows; ++i)
            file.write(QStringLiteral("%1 %2,%3\n").arg(word).arg(i).arg(i * 7).toUtf8());
    }
    return path;
}

QStringList NamesIn(const QString& folder, const QString& pattern) {
    // Files, folders and hidden entries, without "." and "..", sorted by name.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QString UsableStrace() {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {};
    QProcess probe;
    // A trial trace of true with its output thrown away. If strace is not allowed to trace here,
    // or the trial does not end within 30 seconds with code 0, an empty string is returned.
    probe.start(strace, {QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=connect"),
                         QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    const bool works =
        probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    return works ? strace : QString();
}

void PrepareForTracing(QProcessEnvironment& environment) {
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // detect_leaks=0 is added after a ":" to any ASAN_OPTIONS already set, so the options already
    // there are kept.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
}

}  // namespace tonalith::testkit
