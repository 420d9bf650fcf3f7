#include "conversion/runwork.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/process.h"
#include "common/taskgroup.h"
#include "conversion/chunking.h"
#include "conversion/conversionrun.h"
#include "conversion/encoder.h"
#include "conversion/id3tag.h"
#include "conversion/join.h"
#include "conversion/joinwait.h"
#include "conversion/mpegstream.h"
#include "conversion/workbooktag.h"
#include "voice/speechworker.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <memory>

namespace tonalith {

qint64 RunClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

QString ChunkName(const char* stem, int number, const char* extension) {
    return QString::fromLatin1(stem) + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
           QString::fromLatin1(extension);
}

// While chunks are at work the bar and the title move on between the chunks' ends at least this
// often, as the share estimates the progress inside each chunk.
constexpr qint64 ShareShownEveryMs = 500;

QList<qint64> FileSizes(const QStringList& paths) {
    QList<qint64> sizes;
    for (const QString& path : paths)
        sizes << QFileInfo(path).size();
    return sizes;
}

}  // namespace

RunFailure CurrentRunFailure(FailureKind kind) {
    try {
        throw;
    } catch (const VoiceNotAnswering&) {
        return {FailureKind::VoiceStoppedAnswering, VoiceStoppedAnswering};
    } catch (...) {
        return {kind, CurrentFailureReason()};
    }
}

RunWork::RunWork(RunObserver& observer, const RunStages& stages, RunOutputs& outputs, Trap& trap, RunPlan plan,
                 RunControl* control)
    : m_observer(observer),
      m_stages(stages),
      m_outputs(outputs),
      m_trap(trap),
      m_plan(std::move(plan)),
      m_control(control),
      m_share(FileSizes(m_plan.workbooks), RunClockMs()) {
    m_report.output = m_plan.output;
    m_progress.workbookCount = static_cast<int>(m_plan.workbooks.size());
}

bool RunWork::takeAddedWorkbooks() {
    if (!m_control)
        return false;
    // A workbook the plan holds already is converted once, as one listed twice at Start is.
    const QStringList known = m_plan.workbooks;
    QStringList repeated;
    const QStringList added = DistinctWorkbooks(known + m_control->takeAddedWorkbooks(), &repeated);
    for (const QString& path : repeated)
        if (!m_plan.repeated.contains(path))
            m_plan.repeated << path;
    if (added.size() == known.size())
        return false;
    for (const QString& path : added.mid(known.size())) {
        m_plan.workbooks << path;
        m_share.added(QFileInfo(path).size());
    }
    m_progress.workbookCount = static_cast<int>(m_plan.workbooks.size());
    return true;
}

void RunWork::show() {
    if (m_told && m_progress == m_shown)
        return;
    m_shown = m_progress;
    m_told = true;
    m_observer.progressChanged(m_progress);
}

void RunWork::showBusy(bool busy) {
    m_progress.busy = busy;
    show();
}

void RunWork::showCaption(const QString& caption) {
    m_progress.caption = caption;
    show();
}

void RunWork::showStepCaption() {
    // The caption counts the workbooks listed now, those added since Start included.
    takeAddedWorkbooks();
    showCaption(ProgressCaption(m_progress.workbook, m_progress.workbookCount, m_stepCount));
}

// The bar follows the share of the plan's text done. It never goes back: the estimate of the
// chunks at work may, as the speeds measured change.
void RunWork::showShare() {
    const qint64 now = RunClockMs();
    m_progress.share = std::max(m_progress.share, m_share.share(now));
    m_progress.secondsLeft = m_share.secondsLeft(now);
    m_progress.value = m_progress.share * 100.0;
    m_shareShownMs = now;
    show();
}

void RunWork::run() {
    QString encoderProgram;
    at(RunLine::ShowBusy, [&] { showBusy(true); });
    at(RunLine::FindEncoder, [&] { encoderProgram = FindEncoder(); });
    at(RunLine::MakeRunFolder, [&] {
        m_folder = std::make_unique<RunFolder>();
        if (!encoderProgram.isEmpty())
            m_folder->placeEncoder(encoderProgram);
    });
    // The plan is read afresh before each workbook: workbooks added meanwhile join its end.
    for (int i = 1; i <= m_progress.workbookCount || takeAddedWorkbooks(); ++i) {
        WorkbookReport book;
        book.workbookPath = m_plan.workbooks[i - 1];
        book.listedTwice = m_plan.repeated.contains(book.workbookPath);
        if (stopRequested())
            book.failures.push_back({FailureKind::Stopped, {}});
        else
            workbook(i, book);
        m_share.finished(i - 1, book.made(), RunClockMs());
        showShare();
        m_report.workbooks.push_back(std::move(book));
    }
    at(RunLine::ShowIdle, [&] {
        m_progress.workbook = 0;
        m_progress.chunk = 0;
        m_progress.chunkCount = 0;
        showBusy(false);
    });
    at(RunLine::EmptyBar, [&] {
        m_progress.value = 0;
        show();
    });
    at(RunLine::ResetCaption, [&] { showCaption(QStringLiteral("Progress Bar")); });
    at(RunLine::Finish, [&] { m_observer.runFinished(m_report); });
    at(RunLine::RemoveRunFolder, [&] { m_folder.reset(); });
}

void RunWork::workbook(int number, WorkbookReport& book) {
    const QString& workbookPath = book.workbookPath;
    const QString named = QStringLiteral("Processing: ") + FileNameOf(workbookPath);
    at(RunLine::ResetSteps, [&] { m_stepCount = 0; });
    at(RunLine::SetFileIndex, [&] {
        m_progress.workbook = number;
        m_progress.chunk = 0;
        m_progress.chunkCount = 0;
    });
    at(RunLine::ClearLeftovers, [&] {
        if (m_folder) {
            DeleteFileQuiet(file(QStringLiteral("output.wav")));
            DeleteFileQuiet(file(SheetStartsFileName));
        }
    });
    at(RunLine::ShowBusyAgain, [&] { showBusy(true); });
    m_share.reading(number - 1, RunClockMs());
    at(RunLine::ShowShare, [&] { showShare(); });
    at(RunLine::NameWorkbook, [&] { showCaption(named); });
    at(RunLine::TickReading, [&] { tick(); });
    at(RunLine::CaptionReading, [&] { showStepCaption(); });
    at(RunLine::NameWorkbookAgain, [&] { showCaption(named); });
    Extraction read;
    at(RunLine::Extract, [&] {
        if (m_folder)
            read = m_stages.extract(
                workbookPath, m_folder->path(), [this](const QString& text) { showCaption(text); }, m_plan.reading);
    });
    book.unreadableSheets = read.unreadableSheets;
    book.formulasNotCalculated = read.formulasNotCalculated;
    // The reading is not broken off; what it read is dropped when a stop came meanwhile.
    if (stopRequested()) {
        book.failures.push_back({FailureKind::Stopped, {}});
        return;
    }
    // A workbook whose text could not be gathered gets no MP3: a silent or partial one would
    // pass for a conversion and replace a good MP3 from an earlier run. A sheet that could not
    // be read is reported, and the others are converted.
    if (!m_folder || !read.gathered || !PathExists(file(QStringLiteral("output.txt")))) {
        book.failures.push_back({FailureKind::Unreadable, read.failure});  // the extraction has told why
        return;
    }
    convert(book);
}

// A workbook that gave text, from its output path to its MP3.
void RunWork::convert(WorkbookReport& book) {
    QString outputPath;
    int chunkCount = 0;
    at(RunLine::OutputPath, [&] { outputPath = OutputPathFor(book.workbookPath, m_plan.output); });
    at(RunLine::TickCutting, [&] { tick(); });
    at(RunLine::CaptionCutting, [&] { showStepCaption(); });
    at(RunLine::Cut, [&] { chunkCount = m_stages.cut(file(QStringLiteral("output.txt")), m_plan.speech.rate); });
    if (chunkCount < 1 || outputPath.isEmpty()) {
        book.failures.push_back({FailureKind::NoText, {}});
        return;
    }
    // Silence would pass for a conversion, and replace a good MP3 from an earlier run.
    if (!ChunksSaySomething(file(QStringLiteral("output.txt")), chunkCount)) {
        NothingSpoken(book);
        return;
    }
    m_progress.chunkCount = chunkCount;

    // Every chunk is encoded into a part in the run folder, also a workbook's only one: the MP3
    // in the output folder is the tag followed by the parts, put in place when complete.
    ChapterPlan chapters(ReadSheetStarts(file(SheetStartsFileName)));
    std::vector<Chunk> chunks(static_cast<size_t>(chunkCount));
    QList<qint64> chunkChars;
    for (int j = 1; j <= chunkCount; ++j) {
        Chunk& chunk = chunks[static_cast<size_t>(j - 1)];
        chunk.number = j;
        chunk.text = file(ChunkName("output", j, ".txt"));
        chunk.wav = file(ChunkName("output", j, ".wav"));
        chunk.part = file(ChunkName("output", j, ".mp3"));
        chunk.markLines = chapters.nextChunk(CountLines(chunk.text));
        chunkChars << QFileInfo(chunk.text).size();
    }
    m_share.chunked(bookIndex(), chunkChars, RunClockMs());
    const bool complete = speakAndEncode(chunks, book);
    QStringList parts;
    for (const Chunk& chunk : chunks)
        if (chunk.encodeStarted)
            parts << chunk.part;
    if (complete)
        for (const Chunk& chunk : chunks)
            chapters.spoken(chunk.marks);
    at(RunLine::TickJoining, [&] { tick(); });
    at(RunLine::CaptionJoining, [&] { showStepCaption(); });
    if (complete) {
        m_share.joining(bookIndex(), RunClockMs());
        place(book, outputPath, parts, chapters);
    }
    for (const QString& part : parts)
        at(RunLine::DeletePart, [&] { DeleteFileQuiet(part); });
}

// Speaks and encodes every chunk, as many at once as the stages take; chunk k+1 is spoken while
// chunk k is encoded, and a spoken chunk is encoded before a further one is spoken. Each chunk
// goes through the statements of the serial loop (TickSpeaking to DeleteChunkWav) in its own
// order, on the run's thread; only the speaking and the encoding run as tasks. After a chunk
// that gave no speech or no part no further chunk is started, and those at work are finished.
// True when every chunk became a part; otherwise the book says why not.
bool RunWork::speakAndEncode(std::vector<Chunk>& chunks, WorkbookReport& book) {
    const int atOnce = std::max(1, m_stages.chunksAtOnce());
    const int chunkCount = static_cast<int>(chunks.size());
    const QString encoder = m_folder->encoder();
    const SpeechSettings speech = m_plan.speech;
    TaskGroup tasks;
    enum class Step { Speaking, Encoding };
    struct Work {
        Chunk* chunk;
        Step step;
        std::shared_ptr<int> encoded;  // the encoder's result
    };
    std::map<int, Work> working;  // by task
    std::deque<Chunk*> spoken;    // waiting for their encoding, in the order spoken
    bool complete = true;
    size_t next = 0;
    auto fail = [&](RunFailure failure) {
        if (complete)
            book.failures.push_back(std::move(failure));
        complete = false;
    };

    auto startSpeaking = [&](Chunk& chunk) {
        at(RunLine::TickSpeaking, [&] { tick(); });
        m_progress.chunk = chunk.number;
        at(RunLine::CaptionSpeaking, [&] { showStepCaption(); });
        at(RunLine::ClearChunkWav, [&] { DeleteFileQuiet(chunk.wav); });
        const bool started = at(RunLine::Speak, [&] {
            if (!book.partlySpoken)
                book.partlySpoken = !coverage().speaksAllOf(chunk.text);
            const RunStages& stages = m_stages;
            m_share.speaking(bookIndex(), chunk.number, RunClockMs());
            const int task = tasks.start([&stages, &chunk, speech] {
                chunk.marks = stages.speak(chunk.text, chunk.wav, speech, chunk.markLines);
            });
            working.emplace(task, Work{&chunk, Step::Speaking, nullptr});
        });
        if (!started)
            fail({FailureKind::Speech, {}});  // the chunk will not be spoken
    };
    auto startEncoding = [&](Chunk& chunk) {
        chunk.encodeStarted = true;
        auto result = std::make_shared<int>(-1);
        const RunStages& stages = m_stages;
        m_share.encoding(bookIndex(), chunk.number, RunClockMs());
        const int task = tasks.start(
            [&stages, &chunk, encoder, result] { *result = stages.encode(chunk.wav, chunk.part, encoder); });
        working.emplace(task, Work{&chunk, Step::Encoding, result});
    };
    // No more than atOnce speakers and encoders at work, and no more spoken chunks waiting than
    // that either, so the WAV files in the run folder stay few.
    auto startWork = [&] {
        while (static_cast<int>(working.size()) < atOnce && !spoken.empty()) {
            Chunk* chunk = spoken.front();
            spoken.pop_front();
            startEncoding(*chunk);
        }
        while (complete && static_cast<int>(working.size()) < atOnce && next < chunks.size() &&
               static_cast<int>(spoken.size()) < atOnce)
            startSpeaking(chunks[next++]);
    };
    auto spokenEnded = [&](Chunk& chunk, const TaskGroup::Ended& end) {
        at(RunLine::Speak, [&] {
            if (end.failure) {
                try {
                    std::rethrow_exception(end.failure);
                } catch (...) {
                    fail(CurrentRunFailure(FailureKind::Speech));
                    throw;
                }
            }
        });
        if (!QFileInfo(chunk.wav).isFile()) {
            // A hole in the speech: no MP3 rather than one with part of the text missing.
            fail({FailureKind::Speech, {}});
            return;
        }
        m_share.spoken(bookIndex(), chunk.number, RunClockMs());
        at(RunLine::TickSpoken, [&] { tick(); });
        at(RunLine::CaptionSpoken, [&] { showStepCaption(); });
        spoken.push_back(&chunk);
    };
    auto encodedEnded = [&](Chunk& chunk, const TaskGroup::Ended& end, int result) {
        bool encoded = false;
        at(chunkCount == 1 ? RunLine::EncodeOnlyChunk : RunLine::EncodeChunk, [&] {
            if (end.failure)
                std::rethrow_exception(end.failure);
            encoded = result == 0;
        });
        if (!encoded)
            fail({FailureKind::Encoding, {}});  // a part that failed to encode would corrupt the MP3
        else
            m_share.encoded(bookIndex(), chunk.number, RunClockMs());
        at(RunLine::DeleteChunkWav, [&] { DeleteFileQuiet(chunk.wav); });
    };

    for (startWork(); !working.empty(); startWork()) {
        if (stopRequested()) {
            // The speakers and encoders at work are ended at once; what they leave behind is in
            // the run folder, which goes at the run's end.
            tasks.stop();
            while (!working.empty())
                for (const TaskGroup::Ended& end : tasks.wait(-1))
                    working.erase(end.task);
            for (const Chunk* chunk : spoken)
                DeleteFileQuiet(chunk->wav);
            spoken.clear();
            fail({FailureKind::Stopped, {}});
            break;
        }
        const std::vector<TaskGroup::Ended> ended = tasks.wait(PollMilliseconds);
        const bool encoding = std::any_of(working.begin(), working.end(),
                                          [](const auto& entry) { return entry.second.step == Step::Encoding; });
        if (encoding) {
            // As the encoder's own wait did: the caption counts on while it works.
            tick();
            showStepCaption();
        }
        for (const TaskGroup::Ended& end : ended) {
            const auto found = working.find(end.task);
            const Work work = found->second;
            working.erase(found);
            if (work.step == Step::Speaking)
                spokenEnded(*work.chunk, end);
            else
                encodedEnded(*work.chunk, end, *work.encoded);
        }
        if (!ended.empty() || RunClockMs() - m_shareShownMs >= ShareShownEveryMs)
            showShare();
        if (!complete) {
            // The chunks spoken after a failed one will not be part of an MP3.
            for (const Chunk* chunk : spoken)
                DeleteFileQuiet(chunk->wav);
            spoken.clear();
        }
    }
    return complete && next == chunks.size();
}

// Writes the tag and the parts into a final file and puts it in place; the book says where, or
// why not.
void RunWork::place(WorkbookReport& book, const QString& outputPath, const QStringList& parts,
                    const ChapterPlan& plan) {
    const bool single = parts.size() == 1;
    std::unique_ptr<FinalFile> final;
    std::vector<Chapter> chapters;
    RunFailure failure{FailureKind::Joining, {}};
    // Keeps the reason of a failing statement for the report; the trap reports it.
    auto keepingWhy = [&failure](const auto& statement) {
        return [&failure, &statement] {
            try {
                statement();
            } catch (...) {
                failure = CurrentRunFailure(FailureKind::Joining);
                throw;
            }
        };
    };
    at(single ? RunLine::EncodeOnlyChunk : RunLine::WriteTag, keepingWhy([&] {
           std::vector<MpegStream> streams;
           for (const QString& part : parts)
               streams.push_back(ScanMpegStream(part));
           int64_t lengthMs = 0;
           chapters = plan.chapters(streams, &lengthMs);
           const QByteArray tag =
               Id3Tag(WorkbookTag(book.workbookPath, m_plan.voiceName, streams.front(), lengthMs, chapters));
           final = std::make_unique<FinalFile>(outputPath, m_outputs);
           final->write(tag.constData(), static_cast<size_t>(tag.size()));
       }));
    QString written;
    if (final && single) {
        at(RunLine::EncodeOnlyChunk, keepingWhy([&] {
               JoinParts(parts, *final);
               written = final->commit();
           }));
    } else if (final) {
        written = join(parts, *final, keepingWhy);
    }
    if (written.isEmpty()) {
        book.failures.push_back(failure);
        return;
    }
    book.mp3Path = written;
    book.numberedName = written != outputPath;
    book.chapters = chapters;
}

// The join of several parts; the path written, or empty. While it works the caption counts the
// polls and the bar creeps on (joinwait.h), from where they stood when it began.
template <typename KeepingWhy>
QString RunWork::join(const QStringList& parts, FinalFile& final, const KeepingWhy& keepingWhy) {
    at(RunLine::TickJoin, [&] { tick(); });
    at(RunLine::CaptionJoin, [&] { showStepCaption(); });
    QString written;
    at(RunLine::Join, keepingWhy([&] {
           JoinWait wait(m_progress.caption, RoundHalfEven(m_progress.value), m_progress.workbookCount);
           const RunStages& stages = m_stages;
           TaskGroup joining;
           joining.start([&stages, &parts, &final] { stages.join(parts, final); });
           std::vector<TaskGroup::Ended> ended;
           do {
               ended = joining.wait(PollMilliseconds);
               const JoinWait::Shown shown = wait.poll();
               if (shown.value)
                   m_progress.value = *shown.value;
               if (shown.text)
                   showCaption(*shown.text);
               else
                   show();
           } while (ended.empty());
           showCaption(wait.endText());
           // The join's failure is reported here with its reason, as a one-chunk workbook's is.
           if (ended.front().failure)
               std::rethrow_exception(ended.front().failure);
           written = final.commit();
       }));
    return written;
}

// The plan's voice, found once on the run's own thread when the first chunk is spoken.
const VoiceCoverage& RunWork::coverage() {
    if (!m_coverage)
        m_coverage.emplace(m_plan.speech);
    return *m_coverage;
}

}  // namespace tonalith
