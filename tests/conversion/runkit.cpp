/*
 * Test doubles for a conversion run, with small file helpers. FakeHost hands the run its workbook
 * paths by a 1-based index and records every progress report and the final report. StandInStages
 * replaces extraction and speech: it copies the workbook's bytes as the text and writes a
 * fixed-length tone for each chunk, while cutting and joining run the real code. RecordingRunner
 * sits in front of the installed process runner and logs each program start before passing it on.
 */
#include "runkit.h"

#include "common/appinfo.h"
#include "common/failure.h"
#include "common/paths.h"
#include "conversion/chunking.h"
#include "conversion/join.h"
#include "conversion/runfolder.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <utility>

namespace tonalith::testkit {

// The index is 1-based, so item 1 is items[0]; 0, a negative index, or one past the list throws a
// Failure instead of reading outside the list.
QString FakeHost::workbookPath(int index) {
    if (index < 1 || index > items.size())
        throw Failure(QStringLiteral("Index out of bounds"), 35600);
    return items[index - 1];
}

void FakeHost::progressChanged(const RunProgress& changed) {
    // The previous progress is kept so that the change checks below can compare against it.
    const RunProgress before = std::exchange(progress, changed);
    sent << changed;
    busy = changed.busy;
    // Values and captions are recorded only when they change, and also on the very first report,
    // so a run that repeats the same progress adds no duplicates to values or texts.
    if (changed.value != before.value || sent.size() == 1)
        values << changed.value;
    value = changed.value;
    text = changed.caption;
    if (changed.caption != before.caption || sent.size() == 1) {
        texts << changed.caption;
        if (onText)
            onText(changed.caption);
    }
}

void FakeHost::runFinished(const RunReport& finished) {
    // The report is stored before the base handler runs, so it is already readable while that
    // handler runs.
    report = finished;
    RunHost::runFinished(finished);
}

// Only the workbooks whose report says an MP3 was made, in report order.
std::vector<WorkbookReport> FakeHost::made() const {
    std::vector<WorkbookReport> books;
    for (const WorkbookReport& book : report.workbooks)
        if (book.made())
            books.push_back(book);
    return books;
}

// The "workbook" is plain tab-separated text, one line per row ("Row 0\tvalue", "Row 1\tvalue",
// ...), written under whatever name is given.
QString Workbook(const QString& folder, const QString& name, int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "Row " + QByteArray::number(i) + "\tvalue\n";
    const QString path = folder + QLatin1Char('/') + name;
    WriteBytesFile(text, path);
    return path;
}

// A mono 16-bit PCM WAV at 22050 Hz holding a 440 Hz sine of amplitude 8000. One second gives
// 22050 samples, 44100 data bytes and a RIFF size of 36 + 44100. The fields are appended in the
// host's byte order.
QByteArray ToneWav(double seconds) {
    const quint32 rate = 22050;
    const quint32 samples = static_cast<quint32>(seconds * rate);
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        u16(static_cast<quint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    return wav;
}

Extraction StandInStages::extract(const QString& workbook, const QString& runFolder,
                                  const std::function<void(const QString&)>&, SheetReading) const {
    // m_calls is optional; when it is set, each stage call is counted.
    if (m_calls)
        ++m_calls->extract;
    QFile in(workbook);
    // A file that cannot be opened yields a failed extraction and no output.txt, which the run
    // sees as no text.
    if (!in.open(QIODevice::ReadOnly))
        return false;  // no text: no output.txt
    WriteBytesFile(in.readAll(), runFolder + QStringLiteral("/output.txt"));
    return true;
}

int StandInStages::cut(const QString& input, int rate) const { return CutTextFileFSO(input, rate); }

std::vector<int64_t> StandInStages::speak(const QString& text, const QString& wav, const SpeechSettings&,
                                          const std::vector<int64_t>&) const {
    if (m_calls)
        ++m_calls->speak;
    // A chunk text that is missing throws, so a run that speaks before it cuts fails here instead
    // of producing a tone.
    if (!PathExists(text))
        throw Failure(QStringLiteral("no chunk text"));
    WriteBytesFile(ToneWav(m_seconds), wav);
    // No positions are returned for the mark lines, whatever lines were asked for.
    return {};
}

void StandInStages::join(const QStringList& parts, FinalFile& output) const {
    if (m_calls)
        ++m_calls->join;
    JoinParts(parts, output);
}

// The current runner is captured before this one installs itself, so every start is passed on to
// it; the destructor installs nullptr again.
RecordingRunner::RecordingRunner() : m_real(processRunner()) { installProcessRunner(this); }
RecordingRunner::~RecordingRunner() { installProcessRunner(nullptr); }

std::unique_ptr<ChildProcess> RecordingRunner::start(const QString& program, const QStringList& arguments,
                                                     QString* error) {
    {
        // Held only for the append, because starts may come in from several threads.
        std::lock_guard lock(m_mutex);
        starts << (QStringList{program} + arguments);
    }
    return m_real.start(program, arguments, error);
}

QList<QStringList> RecordingRunner::startsOf(const QString& programName) const {
    QList<QStringList> found;
    for (const QStringList& start : starts)
        if (FileNameOf(start.value(0)) == programName)
            found << start;
    return found;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only folders are listed here, so a stray file named tonalith-* is not counted.
QStringList RunFoldersInTemp() {
    return QDir(TempFolder()).entryList({QStringLiteral("tonalith-*")}, QDir::Dirs | QDir::Hidden);
}

}  // namespace tonalith::testkit
