#include "conversion/conversionrun.h"
#include "conversion/extraction.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/folders.h"
#include "common/paths.h"
#include "common/shellwait.h"
#include "common/taskgroup.h"
#include "common/trap.h"
#include "common/wait.h"
#include "conversion/chapters.h"
#include "conversion/encoder.h"
#include "conversion/finalfile.h"
#include "conversion/id3tag.h"
#include "conversion/join.h"
#include "conversion/mainthreadhost.h"
#include "conversion/mpegstream.h"
#include "conversion/runfolder.h"
#include "conversion/runshare.h"
#include "conversion/workbooktag.h"
#include "voice/speechworker.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace tonalith {

QString OutputPathFor(const QString& workbookPath, const OutputChoice& output) {
    const QString baseName = StripExtension(FileNameOf(workbookPath));
    // FolderOf keeps its trailing "/", so this provisional path holds a doubled one.
    QString outputPath = ShortPathOf(FolderOf(workbookPath)) + QLatin1Char('/') + baseName + QStringLiteral(".mp3");
    if (output.toFolder)
        outputPath = CleanPath(output.folder + QLatin1Char('/') + FileNameOf(outputPath));
    else if (output.besideWorkbook)
        outputPath = CleanPath(FolderOf(workbookPath) + QLatin1Char('/') + FileNameOf(outputPath));
    return outputPath;
}

QString ProgressCaption(int fileIndex, int itemCount, int stepCount) {
    return QStringLiteral("Processing file ") + QString::number(fileIndex) + QStringLiteral(" of ") +
           QString::number(itemCount) + QStringLiteral(".. please wait patiently.. Please do not click on anything..") +
           QString::number(stepCount);
}

namespace {

QString ChunkName(const char* stem, int number, const char* extension) {
    return QString::fromLatin1(stem) + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
           QString::fromLatin1(extension);
}

class HostBar final : public WaitBar {
public:
    explicit HostBar(RunHost& host) : m_host(host) {}
    void setText(const QString& text) override { m_host.setProgressText(text); }
    void setValue(double value) override { m_host.setProgressValue(value); }

private:
    RunHost& m_host;
};

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QList<qint64> FileSizes(const QStringList& paths) {
    QList<qint64> sizes;
    for (const QString& path : paths)
        sizes << QFileInfo(path).size();
    return sizes;
}

// While chunks are at work the bar and the title move on between the chunks' ends at least this
// often, as the share estimates the progress inside each chunk.
constexpr qint64 ShareShownEveryMs = 500;

// The failure being thrown, of the kind given unless the speech worker stopped answering.
RunFailure CurrentRunFailure(FailureKind kind) {
    try {
        throw;
    } catch (const VoiceNotAnswering&) {
        return {FailureKind::VoiceStoppedAnswering, VoiceStoppedAnswering};
    } catch (...) {
        return {kind, CurrentFailureReason()};
    }
}

// One run from the busy pointer to the removal of its folder (statements 108 to 244), working
// from its plan alone.
class Conversion {
public:
    Conversion(RunHost& host, const RunStages& stages, RunOutputs& outputs, Trap& trap, RunPlan plan)
        : m_host(host),
          m_stages(stages),
          m_outputs(outputs),
          m_trap(trap),
          m_plan(std::move(plan)),
          m_share(FileSizes(m_plan.workbooks), NowMs()) {
        m_report.output = m_plan.output;
    }

    void run() {
        QString encoderProgram;
        m_trap.at(108, [&] { m_host.setBusy(true); });
        m_trap.at(110, [&] { encoderProgram = FindEncoder(); });
        m_trap.at(112, [&] {
            m_folder = std::make_unique<RunFolder>();
            if (!encoderProgram.isEmpty())
                m_folder->placeEncoder(encoderProgram);
        });
        const int count = static_cast<int>(m_plan.workbooks.size());  // 114
        for (int i = 1; i <= count; ++i) {
            WorkbookReport book;
            book.workbookPath = m_plan.workbooks[i - 1];
            book.listedTwice = m_plan.repeated.contains(book.workbookPath);
            workbook(i, book);
            m_share.finished(i - 1, book.made(), NowMs());
            showShare();
            m_report.workbooks.push_back(std::move(book));
        }
        m_trap.at(232, [&] { m_host.setBusy(false); });
        m_trap.at(234, [&] { m_host.setProgressValue(0); });
        m_trap.at(236, [&] { m_host.setProgressText(QStringLiteral("Progress Bar")); });
        m_trap.at(242, [&] { m_host.runFinished(m_report); });
        m_trap.at(244, [&] { m_folder.reset(); });
    }

private:
    QString file(const QString& name) const { return m_folder ? m_folder->file(name) : QString(); }
    void tick() { ++m_stepCount; }
    void caption() {
        m_host.setProgressText(ProgressCaption(m_fileIndex, static_cast<int>(m_plan.workbooks.size()), m_stepCount));
    }
    // The bar follows the share of the plan's text done. It never goes back: the estimate of the
    // chunks at work may, as the speeds measured change.
    void showShare() {
        const qint64 now = NowMs();
        const double share = std::max(m_shownShare, m_share.share(now));
        m_shownShare = share;
        m_host.setProgressValue(share * 100.0);
        m_host.showShare(share, m_share.secondsLeft(now));
        m_shareShownMs = now;
    }
    int bookIndex() const { return m_fileIndex - 1; }

    void workbook(int i, WorkbookReport& book) {
        const QString& workbookPath = book.workbookPath;
        m_trap.at(116, [&] { m_stepCount = 0; });
        m_trap.at(118, [&] { m_fileIndex = i; });
        m_trap.at(120, [&] {
            if (m_folder) {
                DeleteFileQuiet(file(QStringLiteral("output.wav")));
                DeleteFileQuiet(file(SheetStartsFileName));
            }
        });
        m_trap.at(122, [&] { m_host.setBusy(true); });
        m_share.reading(i - 1, NowMs());
        m_trap.at(124, [&] { showShare(); });
        m_trap.at(126, [&] { m_host.setProgressText(QStringLiteral("Processing: ") + FileNameOf(workbookPath)); });
        m_trap.at(130, [&] { tick(); });
        m_trap.at(132, [&] { caption(); });
        m_trap.at(136, [&] { m_host.setProgressText(QStringLiteral("Processing: ") + FileNameOf(workbookPath)); });
        Extraction read;
        m_trap.at(140, [&] {
            if (m_folder)
                read = m_stages.extract(workbookPath, m_folder->path(),
                                        [this](const QString& text) { m_host.setProgressText(text); });
        });
        book.unreadableSheets = read.unreadableSheets;
        book.formulasNotCalculated = read.formulasNotCalculated;
        // A workbook whose text could not be gathered gets no MP3: a silent or partial one would
        // pass for a conversion and replace a good MP3 from an earlier run. A sheet that could
        // not be read is reported, and the others are converted.
        if (!m_folder || !read.gathered || !PathExists(file(QStringLiteral("output.txt")))) {
            book.failures.push_back({FailureKind::Unreadable, read.failure});  // the extraction has told why
            return;
        }
        convert(book);
    }

    // Statements 144 to 228 for a workbook that gave text.
    void convert(WorkbookReport& book) {
        const QString& workbookPath = book.workbookPath;
        QString outputPath;
        int chunkCount = 0;
        m_trap.at(146, [&] { outputPath = OutputPathFor(workbookPath, m_plan.output); });
        m_trap.at(156, [&] { tick(); });
        m_trap.at(158, [&] { caption(); });
        m_trap.at(162, [&] {
            const QString input = file(QStringLiteral("output.txt"));
            chunkCount = m_stages.cut(input, m_plan.speech.rate);
        });
        if (chunkCount < 1 || outputPath.isEmpty()) {
            book.failures.push_back({FailureKind::NoText, {}});
            return;
        }

        // Every chunk is encoded into a part in the run folder, also a workbook's only one: the
        // MP3 in the output folder is the tag followed by the parts, put in place when complete.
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
        m_share.chunked(bookIndex(), chunkChars, NowMs());
        const bool complete = speakAndEncode(chunks, book);
        QStringList parts;
        for (const Chunk& chunk : chunks)
            if (chunk.encodeStarted)
                parts << chunk.part;
        if (complete)
            for (const Chunk& chunk : chunks)
                chapters.spoken(chunk.marks);
        m_trap.at(192, [&] { tick(); });
        m_trap.at(194, [&] { caption(); });
        if (complete) {
            m_share.joining(bookIndex(), NowMs());
            place(book, outputPath, parts, chapters);
        }
        for (const QString& part : parts)
            m_trap.at(226, [&] { DeleteFileQuiet(part); });
    }

    struct Chunk {
        int number = 0;
        QString text, wav, part;
        std::vector<int64_t> markLines;
        std::vector<int64_t> marks;
        bool encodeStarted = false;
    };

    // Speaks and encodes every chunk, as many at once as the stages take; chunk k+1 is spoken
    // while chunk k is encoded, and a spoken chunk is encoded before a further one is spoken.
    // Each chunk goes through the statements of the serial loop (166 to 188) in its own order,
    // on the run's thread; only the speaking and the encoding run on threads of their own. After
    // a chunk that gave no speech or no part no further chunk is started, and those at work are
    // finished. True when every chunk became a part; otherwise the book says why not.
    bool speakAndEncode(std::vector<Chunk>& chunks, WorkbookReport& book) {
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
            m_trap.at(166, [&] { tick(); });
            m_trap.at(168, [&] { caption(); });
            m_trap.at(170, [&] { DeleteFileQuiet(chunk.wav); });
            const bool started = m_trap.at(172, [&] {
                if (!book.partlySpoken)
                    book.partlySpoken = !coverage().speaksAllOf(chunk.text);
                const RunStages& stages = m_stages;
                m_share.speaking(bookIndex(), chunk.number, NowMs());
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
            m_share.encoding(bookIndex(), chunk.number, NowMs());
            const int task = tasks.start(
                [&stages, &chunk, encoder, result] { *result = stages.encode(chunk.wav, chunk.part, encoder); });
            working.emplace(task, Work{&chunk, Step::Encoding, result});
        };
        // No more than atOnce speakers and encoders at work, and no more spoken chunks waiting
        // than that either, so the WAV files in the run folder stay few.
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

        for (startWork(); !working.empty(); startWork()) {
            const std::vector<TaskGroup::Ended> ended = tasks.wait(PollMilliseconds);
            const bool encoding = std::any_of(working.begin(), working.end(),
                                              [](const auto& entry) { return entry.second.step == Step::Encoding; });
            if (encoding) {
                // As the encoder's own wait did: the caption counts on while it works.
                tick();
                caption();
            }
            for (const TaskGroup::Ended& end : ended) {
                const auto found = working.find(end.task);
                const Work work = found->second;
                working.erase(found);
                Chunk& chunk = *work.chunk;
                if (work.step == Step::Speaking) {
                    m_trap.at(172, [&] {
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
                        continue;
                    }
                    m_share.spoken(bookIndex(), chunk.number, NowMs());
                    m_trap.at(176, [&] { tick(); });
                    m_trap.at(178, [&] { caption(); });
                    spoken.push_back(&chunk);
                } else {
                    bool encoded = false;
                    m_trap.at(chunkCount == 1 ? 184 : 186, [&] {
                        if (end.failure)
                            std::rethrow_exception(end.failure);
                        encoded = *work.encoded == 0;
                    });
                    if (!encoded)
                        fail({FailureKind::Encoding, {}});  // a part that failed to encode would corrupt the MP3
                    else
                        m_share.encoded(bookIndex(), chunk.number, NowMs());
                    m_trap.at(188, [&] { DeleteFileQuiet(chunk.wav); });
                }
            }
            if (!ended.empty() || NowMs() - m_shareShownMs >= ShareShownEveryMs)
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

    // Writes the tag and the parts into a final file and puts it in place; the book says where,
    // or why not.
    void place(WorkbookReport& book, const QString& outputPath, const QStringList& parts, const ChapterPlan& plan) {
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
        m_trap.at(single ? 184 : 216, keepingWhy([&] {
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
            m_trap.at(184, keepingWhy([&] {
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

    // Statements 200 to 222: the join; the path written, or empty.
    template <typename KeepingWhy>
    QString join(const QStringList& parts, FinalFile& final, const KeepingWhy& keepingWhy) {
        m_trap.at(202, [&] { tick(); });
        m_trap.at(204, [&] { caption(); });
        QString written;
        m_trap.at(220, keepingWhy([&] {
                      const QString caption = m_host.progressText();
                      const int startValue = RoundHalfEven(m_host.progressValue());
                      const int items = static_cast<int>(m_plan.workbooks.size());
                      HostBar bar(m_host);
                      const RunStages& stages = m_stages;
                      StartedChild join;
                      // The join's failure is reported here with its reason, as a one-chunk
                      // workbook's is.
                      std::exception_ptr failure;
                      join.child = StartTask([&stages, &failure, parts, &final] {
                          try {
                              stages.join(parts, final);
                          } catch (...) {
                              failure = std::current_exception();
                              throw;
                          }
                      });
                      if (ShellAndWait(std::move(join), &bar, caption, startValue, items) == 0)
                          written = final.commit();
                      if (failure)
                          std::rethrow_exception(failure);
                  }));
        return written;
    }

    // The plan's voice, found once on the run's own thread when the first chunk is spoken.
    const VoiceCoverage& coverage() {
        if (!m_coverage)
            m_coverage.emplace(m_plan.speech);
        return *m_coverage;
    }

    RunHost& m_host;
    const RunStages& m_stages;
    RunOutputs& m_outputs;
    Trap& m_trap;
    const RunPlan m_plan;
    RunShare m_share;
    std::optional<VoiceCoverage> m_coverage;
    qint64 m_shareShownMs = 0;
    double m_shownShare = 0;
    RunReport m_report;
    std::unique_ptr<RunFolder> m_folder;
    int m_stepCount = 0;
    int m_fileIndex = 0;
};

// The plan, from the list and the controls as they are at Start.
RunPlan TakePlan(RunHost& host) {
    RunPlan plan;
    QStringList listed;
    const int count = host.workbookCount();
    for (int i = 1; i <= count; ++i)
        listed << host.workbookPath(i);
    plan.workbooks = DistinctWorkbooks(listed, &plan.repeated);
    plan.output = host.outputChoice();
    plan.speech = host.speechSettings();
    if (const std::optional<VoiceToken> voice = ListedVoiceAt(plan.speech.voiceIndex)) {
        plan.voiceName = voice->description;
        plan.speech.voiceId = voice->id;
    }
    return plan;
}

}  // namespace

void RunConversion(RunHost& host, const RunStages& stages, RunOutputs& outputs) {
    Trap trap(Literal::PushButton1_Click);
    if (trap.value(100, false, [&] { return host.isSaving(); }))
        return;
    trap.at(102, [&] { host.setSaving(true); });
    enum class Stop { None, NoFolder, ClosedFolder, NoFiles } stop = Stop::None;
    QString closedReason;
    RunPlan plan;
    trap.at(104, [&] {
        plan = TakePlan(host);
        if (plan.workbooks.isEmpty())
            stop = Stop::NoFiles;
    });
    if (stop == Stop::None)
        trap.at(106, [&] {
            const OutputChoice& output = plan.output;
            if (!IsFolder(output.folder) && !output.besideWorkbook)
                stop = Stop::NoFolder;
            // A folder that takes no files would fail every workbook, each with its own report.
            else if (output.toFolder && !FolderTakesNewFiles(output.folder, &closedReason))
                stop = Stop::ClosedFolder;
        });
    if (stop == Stop::None) {
        if (OnMainThread() && QCoreApplication::instance()) {
            // The run works on a thread of its own and reaches the window through its thread:
            // the window's events, a modal dialog's included, never hold up speech or encoding.
            MainThreadHost reached(host);
            RunAndWait([&] { Conversion(reached, stages, outputs, trap, std::move(plan)).run(); });
        } else {
            Conversion(host, stages, outputs, trap, std::move(plan)).run();
        }
    } else if (stop == Stop::NoFolder) {
        trap.at(246, [&] { tell(QStringLiteral("Folder does not exist. Please select another folder.")); });
    } else if (stop == Stop::ClosedFolder) {
        trap.at(246, [&] {
            tell(QStringLiteral("Folder cannot be written (%1). Please select another folder.").arg(closedReason));
        });
    } else {
        trap.at(248, [&] { tell(QStringLiteral("No files added.")); });
    }
    trap.at(250, [&] { host.setSaving(false); });
}

void RunConversion(RunHost& host, const RunStages& stages) {
    RunOutputs outputs;
    RunConversion(host, stages, outputs);
}

void RunConversion(RunHost& host) {
    const DefaultRunStages stages;
    RunConversion(host, stages);
}

}  // namespace tonalith
