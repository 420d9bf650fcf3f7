#include "conversion/encoder.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/taskgroup.h"
#include "common/trap.h"
#include "conversion/mpegframes.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tonalith {
namespace {

// Whether the file system that holds the folder has (next to) no room left. lame says only that
// writing failed, so a failed encoder's reason is looked for here.
bool FileSystemFull(const QString& folder) {
    struct statvfs info {};
    if (::statvfs(NativePath(folder).constData(), &info) != 0)
        return false;
    // The super-user may fill the blocks kept back for it.
    const unsigned long long blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    return blocks * info.f_frsize < 1024 * 1024;
}

qint64 SizeOf(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

}  // namespace

qint64 EncodingLimitMs(const QString& wavPath, const EncoderLimits& limits) {
    // The byte rate of the WAV's format chunk where it has the usual 44-byte header; the speech
    // engine's own 22,050 Hz, 16-bit mono otherwise.
    qint64 bytesPerSecond = 44100;
    QFile wav(wavPath);
    if (wav.open(QIODevice::ReadOnly)) {
        const QByteArray header = wav.read(32);
        if (header.size() == 32 && header.startsWith("RIFF") && header.mid(8, 4) == "WAVE") {
            const auto* rate = reinterpret_cast<const unsigned char*>(header.constData() + 28);
            const qint64 value = rate[0] | rate[1] << 8 | rate[2] << 16 | static_cast<qint64>(rate[3]) << 24;
            if (value > 0)
                bytesPerSecond = value;
        }
    }
    const qint64 audioMs = SizeOf(wavPath) * 1000 / bytesPerSecond;
    return std::max<qint64>(0, audioMs) * limits.timesRealTime + limits.slackMs;
}

namespace {

// Runs the encoder and waits for it, calling tick after every poll (the pass that finds it ended
// included), ending it when its MP3 has not grown for the silence limit or when it has taken
// longer than its WAV's length allows. Throws Failure with the reason when it did not end well,
// and Stopped when the task it runs in was stopped (which ends the encoder).
int Encode(const QString& program, const QStringList& arguments, const QString& wavPath, const QString& mp3Path,
           const std::function<void()>& tick, const EncoderLimits& limits) {
    const int silenceLimitMs = limits.silenceMs;
    const qint64 overallMs = EncodingLimitMs(wavPath, limits);
    StartedChild started = StartChild(program, arguments);
    if (!started.child)
        return started.startFailure;
    ChildProcess& child = *started.child;
    using Clock = std::chrono::steady_clock;
    qint64 size = SizeOf(mp3Path);
    const auto began = Clock::now();
    auto grew = began;
    bool ended = false;
    do {
        ended = child.waitForEnd(PollMilliseconds);
        ThrowIfStopped();
        if (tick)
            tick();
        if (ended)
            break;
        if (const qint64 now = SizeOf(mp3Path); now != size) {
            size = now;
            grew = Clock::now();
        } else if (Clock::now() - grew >= std::chrono::milliseconds(silenceLimitMs)) {
            child.kill();
            throw Failure(QStringLiteral("The MP3 encoder wrote nothing for %1 seconds and was ended.")
                              .arg(silenceLimitMs / 1000.0),
                          FailureNumber::PermissionDenied);
        } else if (Clock::now() - began >= std::chrono::milliseconds(overallMs)) {
            // Output that trickles in keeps the silence watchdog quiet for ever.
            child.kill();
            throw Failure(QStringLiteral("The MP3 encoder took longer than %1 seconds and was ended.")
                              .arg(static_cast<double>(overallMs) / 1000.0),
                          FailureNumber::PermissionDenied);
        }
    } while (!ended);

    if (const int signalNumber = child.endSignal())
        throw Failure(
            QStringLiteral("The MP3 encoder crashed (%1).").arg(QString::fromLocal8Bit(::strsignal(signalNumber))));
    const int code = child.exitCode();
    if (code != 0) {
        if (FileSystemFull(FolderOf(mp3Path)))
            throw Failure(QStringLiteral("Cannot write %1: %2").arg(mp3Path, SystemErrorText(ENOSPC)),
                          FailureNumber::PermissionDenied);
        throw Failure(QStringLiteral("The MP3 encoder failed (exit code %1).").arg(code));
    }
    // Whatever the encoder says, only MPEG frames are taken for an MP3.
    if (CountMpegFramesInFile(mp3Path) <= 0)
        throw Failure(QStringLiteral("The MP3 encoder's output is not MP3."));
    return 0;
}

}  // namespace

QString FindEncoder() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (program.isEmpty())
        throw Failure(QStringLiteral("The MP3 encoder \"lame\" was not found. Please install the Debian package lame "
                                     "(sudo apt install lame) and start again."),
                      FailureNumber::FileNotFound);
    return program;
}

namespace {

// WAVToMP3's statements, by the numbers its error report shows.
enum class EncodeLine {
    TakeEncoder = 100,
    MakeArguments = 102,
    Encode = 106,
};

}  // namespace

int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder, const std::function<void()>& tick,
             const EncoderLimits& limits) {
    Trap trap(Literal::WAVToMP3);
    QString program;
    QStringList arguments;
    int result = -1;  // stays so when the encoding fails
    trap.at(EncodeLine::TakeEncoder, [&] { program = encoder; });
    // Each path is one argument of its own: no shell ever reads it.
    trap.at(EncodeLine::MakeArguments, [&] { arguments = {QStringLiteral("-h"), wavPath, mp3Path}; });
    trap.at(EncodeLine::Encode, [&] { result = Encode(program, arguments, wavPath, mp3Path, tick, limits); });
    return result;
}

}  // namespace tonalith
