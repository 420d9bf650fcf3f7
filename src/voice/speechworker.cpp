/*
 * Runs a speech into a WAV file in a separate worker process and brings its results back.
 * SaveToWAVInWorker starts the worker with the text, WAV and result paths, the settings and the
 * marked lines, then watches the WAV file grow. After the worker ends it reads the result file:
 * mark records become the returned samples, and message records are replayed through this
 * process's dialogs. RunSpeechWorker is the worker side. It parses those arguments in the same
 * order, speaks with SaveToWAV while KeptMessages collects the messages, and writes marks, then
 * messages, then a closing end record.
 */
#include "voice/speechworker.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/failure.h"
#include "common/process.h"
#include "common/taskgroup.h"
#include "voice/speechengine.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace tonalith {
namespace {

// What the worker hands back, one record a line in a file next to the WAV:
//   mark <sample>                                   one per marked line, in order
//   message <buttons> <icon> <title> <text>         title and text in base64
//   end                                             the worker finished its work
constexpr char MarkRecord[] = "mark";
constexpr char MessageRecord[] = "message";
constexpr char EndRecord[] = "end";

QString ResultPathFor(const QString& wavPath) { return wavPath + QStringLiteral(".result"); }

// The worker's dialogs: whatever SaveToWAV tells is kept for the program to tell.
class KeptMessages final : public Dialogs {
public:
    // Records each message in the result format and answers as if declined: No for a Yes/No
    // question, Ok otherwise. Base64 keeps spaces and line breaks in the title and text from
    // splitting the record.
    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) override {
        std::lock_guard lock(m_mutex);
        m_records += QByteArray(MessageRecord) + ' ' + QByteArray::number(static_cast<int>(buttons)) + ' ' +
                     QByteArray::number(static_cast<int>(icon)) + ' ' + title.toUtf8().toBase64() + ' ' +
                     text.toUtf8().toBase64() + '\n';
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool openUrl(const QString&) override { return false; }

    QByteArray records() const {
        std::lock_guard lock(m_mutex);
        return m_records;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_records;
};

std::optional<int> WholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

QString SpeechWorkerProgram() {
    // An installed factory lives in this process only, so no worker is used then. The result is
    // also empty when the worker file is missing or not executable.
    if (SpeechEngineReplaced())
        return {};
    const QFileInfo worker(ProgramFolder() + QLatin1Char('/') + SpeechWorkerName);
    return worker.isFile() && worker.isExecutable() ? worker.filePath() : QString();
}

qint64 SpeakingLimitMs(const QString& textPath, const SpeechLimits& limits) {
    const QFileInfo text(textPath);
    // The file's size in bytes stands for its character count, and a missing file gives 0, leaving
    // only the slack. The limit is size × SlowestSpeechMsPerCharacter × timesSlowestSpeech +
    // slackMs.
    const qint64 characters = text.exists() ? text.size() : 0;
    return characters * SlowestSpeechMsPerCharacter * limits.timesSlowestSpeech + limits.slackMs;
}

std::vector<int64_t> SaveToWAVInWorker(const QString& program, const QString& textPath, const QString& wavPath,
                                       const SpeechSettings& settings, const std::vector<int64_t>& markLines,
                                       const SpeechLimits& limits) {
    const int silenceLimitMs = limits.silenceMs;
    const qint64 overallMs = SpeakingLimitMs(textPath, limits);
    const QString resultPath = ResultPathFor(wavPath);
    // A result left over from an earlier run would otherwise pass the end check below.
    QFile::remove(resultPath);
    // Positions 0 to 6 must match RunSpeechWorker's. The voice id is passed even when empty, so
    // the marked lines always start at position 7.
    QStringList arguments{textPath,
                          wavPath,
                          resultPath,
                          QString::number(settings.voiceIndex),
                          QString::number(settings.volume),
                          QString::number(settings.rate),
                          settings.voiceId};
    for (const int64_t line : markLines)
        arguments << QString::number(line);

    auto fail = [&](const QString& reason) {
        QFile::remove(wavPath);
        QFile::remove(resultPath);
        throw Failure(reason);
    };
    StartedChild started = StartChild(program, arguments);
    if (!started.child)
        fail(QStringLiteral("The speech worker %1 could not be started: %2").arg(program, started.error));
    ChildProcess& worker = *started.child;
    // The worker writes its WAV file as it speaks: one that stops adding to it has hung.
    using Clock = std::chrono::steady_clock;
    // Starts at -1, the value used for a missing file. A worker that never creates the WAV
    // therefore counts as silent from the start and is ended after silenceLimitMs.
    qint64 size = -1;
    const auto began = Clock::now();
    auto grew = began;
    const auto hung = [&](const QString& reason) {
        worker.kill();
        QFile::remove(wavPath);
        QFile::remove(resultPath);
        throw VoiceNotAnswering(reason, FailureNumber::PermissionDenied);
    };
    // A stop of the task ends the worker, which ends this wait; the files go below.
    while (!worker.waitForEnd(std::min(PollMilliseconds, std::max(silenceLimitMs, 1)))) {
        const QFileInfo wav(wavPath);
        if (const qint64 now = wav.exists() ? wav.size() : -1; now != size) {
            size = now;
            grew = Clock::now();
        } else if (Clock::now() - grew >= std::chrono::milliseconds(silenceLimitMs)) {
            hung(QStringLiteral("The speech worker wrote nothing for %1 seconds and was ended.")
                     .arg(silenceLimitMs / 1000.0));
        }
        // Output that trickles in keeps the silence watchdog quiet for ever.
        if (Clock::now() - began >= std::chrono::milliseconds(overallMs))
            hung(QStringLiteral("The speech worker took longer than %1 seconds and was ended.")
                     .arg(static_cast<double>(overallMs) / 1000.0));
    }
    // Checked before the crash and result checks, so a stopped task throws Stopped rather than a
    // worker failure.
    if (StopRequested()) {
        QFile::remove(wavPath);
        QFile::remove(resultPath);
        throw Stopped();
    }
    if (const int signalNumber = worker.endSignal())
        fail(QStringLiteral("The speech worker crashed (%1).").arg(QString::fromLocal8Bit(::strsignal(signalNumber))));

    QFile result(resultPath);
    QByteArray records;
    if (result.open(QIODevice::ReadOnly))
        records = result.readAll();
    result.close();
    QFile::remove(resultPath);
    // The worker writes the end record last, after all the others. A missing, unreadable or
    // cut-off result file therefore fails here.
    if (!records.endsWith(QByteArray(EndRecord) + '\n'))
        fail(QStringLiteral("The speech worker ended without finishing (exit code %1).").arg(worker.exitCode()));

    std::vector<int64_t> marks;
    // Records are read in order. The trailing empty record, the end record and anything of another
    // shape are passed over.
    for (const QByteArray& record : records.split('\n')) {
        const QList<QByteArray> fields = record.split(' ');
        if (fields.value(0) == MarkRecord && fields.size() == 2) {
            marks.push_back(fields[1].toLongLong());
        } else if (fields.value(0) == MessageRecord && fields.size() == 5) {
            const auto buttons = static_cast<MessageButtons>(fields[1].toInt());
            const auto icon = static_cast<MessageIcon>(fields[2].toInt());
            // Field 3 is the title and field 4 the text, as KeptMessages writes them;
            // dialogs().message takes the text first.
            dialogs().message(QString::fromUtf8(QByteArray::fromBase64(fields[4])),
                              QString::fromUtf8(QByteArray::fromBase64(fields[3])), buttons, icon);
        }
    }
    return marks;
}

int RunSpeechWorker(const QStringList& arguments) {
    // The exit code is 2 for missing or malformed arguments, 1 when the result file cannot be
    // written in full, and 0 otherwise.
    if (arguments.size() < 7)
        return 2;
    const QString textPath = arguments[0];
    const QString wavPath = arguments[1];
    const QString resultPath = arguments[2];
    const std::optional<int> voice = WholeNumber(arguments[3]);
    const std::optional<int> volume = WholeNumber(arguments[4]);
    const std::optional<int> rate = WholeNumber(arguments[5]);
    if (!voice || !volume || !rate)
        return 2;
    std::vector<int64_t> markLines;
    const QString voiceId = arguments[6];
    for (qsizetype i = 7; i < arguments.size(); ++i) {
        bool ok = false;
        markLines.push_back(arguments[i].toLongLong(&ok));
        if (!ok)
            return 2;
    }

    KeptMessages kept;
    // Installed before SaveToWAV so that whatever it tells goes into records instead of windows.
    // Should anything escape SaveToWAV, no result file is written, and the caller reports that the
    // worker ended without finishing.
    installDialogs(&kept);
    std::vector<int64_t> marks;
    SaveToWAV(textPath, wavPath, SpeechSettings{*voice, *volume, *rate, voiceId}, markLines, &marks);

    QByteArray records;
    for (const int64_t mark : marks)
        records += QByteArray(MarkRecord) + ' ' + QByteArray::number(static_cast<qlonglong>(mark)) + '\n';
    records += kept.records();
    records += QByteArray(EndRecord) + '\n';
    installDialogs(nullptr);
    QFile result(resultPath);
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate) || result.write(records) != records.size() ||
        !result.flush())
        return 1;
    return 0;
}

}  // namespace tonalith
