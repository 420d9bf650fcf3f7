// tonalith-cli convert speaks into files only: it never reaches a sound server, neither the one
// the session would use or start (which leaves a pulse folder in the runtime or temporary
// folder) nor one the environment names. Where strace is installed and may trace, every
// connection the tool and its children try is looked at as well.
#include "clitool.h"
#include "support/testenv.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tonalith::testkit {
namespace {

// Every run passes this voice with --voice, so each pass of the test uses the same engine and the
// result does not depend on the machine's default voice.
constexpr char RepeatableVoice[] = "en-us - eSpeak NG";  // an eSpeak NG voice: its library opens audio

// The test runs twice: once with PULSE_SERVER unset, and once with it naming a socket in the fresh
// runtime folder that nothing listens on. Either way the conversion must succeed, no folder whose
// name starts with "pulse" may appear, and, where strace can trace, no traced connect may mention
// a server.
TEST(ConvertWithoutSound, NeverReachesTheSoundServer) {
    const QString strace = UsableStrace();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a server named by PULSE_SERVER" : "no server named");
        // Each pass makes its own world and folders, so a leftover from the first pass cannot be
        // charged to the second.
        const ToolWorld world = MakeToolWorld();
        const QString runtime = MakeTempFolder(QStringLiteral("runtime"));
        const QString tmp = MakeTempFolder(QStringLiteral("tmpdir"));
        const QString out = MakeTempFolder(QStringLiteral("out"));
        const QString trace = MakeTempFolder(QStringLiteral("trace")) + QStringLiteral("/connect.txt");
        const QString book = WriteCsv(world.workingFolder + QStringLiteral("/Book.csv"), 2);
        const QString namedServer = runtime + QStringLiteral("/named-server");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TEMP"), world.temp);
        // TMPDIR and XDG_RUNTIME_DIR point at empty folders of the test's own. A folder that a
        // started server leaves therefore lands where the check after the run looks.
        environment.insert(QStringLiteral("TMPDIR"), tmp);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // In the unnamed case the variable is removed, not left as it was. Otherwise a
        // PULSE_SERVER in the test's own environment would turn that case into a named one.
        if (named)
            environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + namedServer);
        else
            environment.remove(QStringLiteral("PULSE_SERVER"));
        QStringList arguments = {QStringLiteral("convert"),
                                 QStringLiteral("--quiet"),
                                 QStringLiteral("--voice"),
                                 QLatin1String(RepeatableVoice),
                                 QStringLiteral("--output-dir"),
                                 out,
                                 book};
        const QString cli = QStringLiteral(TONALITH_BINARY_DIR "/tonalith-cli");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(world.workingFolder);
        // Without a usable strace the tool runs directly, and only the folder check is made.
        if (strace.isEmpty()) {
            process.setProgram(cli);
            process.setArguments(arguments);
        } else {
            // PrepareForTracing changes the environment after it was handed to the process, so the
            // environment is set on the process a second time.
            PrepareForTracing(environment);
            process.setProcessEnvironment(environment);
            process.setProgram(strace);
            // -f follows every child the tool starts. Only connect calls are traced, and they are
            // written to the trace file, not to the tool's own output.
            process.setArguments(QStringList{QStringLiteral("-f"), QStringLiteral("-e"),
                                             QStringLiteral("trace=connect"), QStringLiteral("-o"), trace, cli} +
                                 arguments);
        }
        process.start();
        process.waitForStarted();
        const ToolResult result = Finish(process);
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        // The single line printed must be exactly the MP3's path; trimmed drops the trailing
        // newline.
        EXPECT_EQ(result.out.trimmed(), out + QStringLiteral("/Book.mp3")) << "the MP3 is made all the same";

        for (const QString& folder : {runtime, tmp, world.temp})
            EXPECT_EQ(NamesIn(folder, QStringLiteral("pulse*")), QStringList()) << folder.toStdString();
        if (!strace.isEmpty()) {
            // An empty line from the final newline holds none of the three names, so it passes the
            // check.
            const QStringList connects = QString::fromUtf8(ReadBytes(trace)).split(QLatin1Char('\n'));
            for (const QString& line : connects) {
                EXPECT_FALSE(line.contains(QStringLiteral("pulse")) || line.contains(QStringLiteral("pipewire")) ||
                             line.contains(namedServer))
                    << line.toStdString();
            }
        }
    }
    // The printf tells the console that only the folder check ran.
    if (strace.isEmpty())
        std::printf("strace cannot trace here: only the folders a sound server leaves were looked at\n");
}

}  // namespace
}  // namespace tonalith::testkit
