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
#include "conversion/mpegstream.h"
#include "conversion/runfolder.h"
#include "conversion/workbooktag.h"

#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>

namespace tonalith {

void RunHost::tellDone(const QString& text) { tell(text); }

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

QString DoneMessage(const QStringList& withoutMp3, const QStringList& partlySpoken, const QStringList& renamed,
                    const QStringList& formulaLines) {
    // A message box grows with its lines and cannot scroll: past this many paths a list's rest
    // is counted, so that its OK button stays on the screen.
    constexpr qsizetype ListedAtMost = 15;
    QString text = QStringLiteral("Done.");
    auto list = [&](const QString& heading, const QStringList& paths) {
        if (paths.isEmpty())
            return;
        text += QStringLiteral("\r\n\r\n") + heading;
        for (const QString& path : paths.mid(0, ListedAtMost))
            text += QStringLiteral("\r\n") + path;
        if (paths.size() > ListedAtMost)
            text += QStringLiteral("\r\n... and %1 more.").arg(paths.size() - ListedAtMost);
    };
    list(QStringLiteral("Saved under a numbered name, as the usual name was taken by a file this program did not "
                        "make or by another workbook of this run:"),
         renamed);
    list(QStringLiteral("No MP3 file was made for:"), withoutMp3);
    // A voice passes over the letters of a script it does not know in silence: without this
    // the MP3 would pass for a whole one.
    list(QStringLiteral("Only part of the text was spoken (") + CannotSpeakLanguage + QStringLiteral(") for:"),
         partlySpoken);
    if (!formulaLines.isEmpty())
        text += QStringLiteral("\r\n\r\n") + formulaLines.join(QStringLiteral("\r\n"));
    return text;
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

// One run from the busy pointer to the removal of its folder (statements 108 to 244).
class Conversion {
public:
    Conversion(RunHost& host, const RunStages& stages, RunOutputs& outputs, Trap& trap)
        : m_host(host), m_stages(stages), m_outputs(outputs), m_trap(trap) {}

    void run() {
        QString encoderProgram;
        m_trap.at(108, [&] { m_host.setBusy(true); });
        m_trap.at(110, [&] { encoderProgram = FindEncoder(); });
        m_trap.at(112, [&] {
            YieldEvents();
            m_folder = std::make_unique<RunFolder>();
            if (!encoderProgram.isEmpty())
                m_folder->placeEncoder(encoderProgram);
        });
        int count = 0;
        m_trap.at(114, [&] { count = m_host.workbookCount(); });
        for (int i = 1; i <= count; ++i)
            workbook(i);
        m_trap.at(232, [&] { m_host.setBusy(false); });
        m_trap.at(234, [&] { m_host.setProgressValue(0); });
        m_trap.at(236, [&] { m_host.setProgressText(QStringLiteral("Progress Bar")); });
        m_trap.at(242, [&] { m_host.tellDone(DoneMessage(m_withoutMp3, m_partlySpoken, m_renamed, m_formulaLines)); });
        m_trap.at(244, [&] { m_folder.reset(); });
    }

private:
    QString file(const QString& name) const { return m_folder ? m_folder->file(name) : QString(); }
    void tick() { ++m_stepCount; }
    void caption() { m_host.setProgressText(ProgressCaption(m_fileIndex, m_host.workbookCount(), m_stepCount)); }

    void workbook(int i) {
        QString workbookPath;
        m_trap.at(116, [&] { m_stepCount = 0; });
        m_trap.at(118, [&] { m_fileIndex = i; });
        m_trap.at(120, [&] {
            if (m_folder) {
                DeleteFileQuiet(file(QStringLiteral("output.wav")));
                DeleteFileQuiet(file(SheetStartsFileName));
            }
        });
        m_trap.at(122, [&] { m_host.setBusy(true); });
        m_trap.at(124, [&] {
            const int items = m_host.workbookCount();
            if (items == 0)
                throw Failure(QStringLiteral("Division by zero"), 11);
            m_host.setProgressValue(static_cast<double>(i) / items * 100.0);
        });
        m_trap.at(126,
                  [&] { m_host.setProgressText(QStringLiteral("Processing: ") + FileNameOf(m_host.workbookPath(i))); });
        m_trap.at(128, [&] { YieldEvents(); });
        m_trap.at(130, [&] { tick(); });
        m_trap.at(132, [&] { caption(); });
        m_trap.at(134, [&] { workbookPath = m_host.workbookPath(i); });
        if (workbookPath.isEmpty())
            return;  // the item went away meanwhile: nothing to convert
        m_trap.at(136, [&] { m_host.setProgressText(QStringLiteral("Processing: ") + FileNameOf(workbookPath)); });
        m_trap.at(138, [&] { YieldEvents(); });
        bool read = false;
        m_trap.at(140, [&] {
            if (m_folder)
                read = m_stages.extract(workbookPath, m_folder->path(),
                                        [this](const QString& text) { m_host.setProgressText(text); });
        });
        if (m_folder) {
            if (const QString line = FormulasNotCalculatedLine(m_folder->path(), workbookPath); !line.isEmpty())
                m_formulaLines << line;
        }
        // A workbook that could not be read, wholly or in part, gets no MP3: a silent or partial
        // one would pass for a conversion and replace a good MP3 from an earlier run.
        if (!m_folder || !read || !PathExists(file(QStringLiteral("output.txt")))) {
            m_withoutMp3 << workbookPath;  // the extraction has told why
            return;
        }
        bool partlySpoken = false;
        if (!convert(workbookPath, &partlySpoken))
            m_withoutMp3 << workbookPath;
        else if (partlySpoken)
            m_partlySpoken << workbookPath;
    }

    // Statements 144 to 228 for a workbook that gave text; true when its MP3 was made.
    // *partlySpoken tells whether the voice passed over some of the text in silence.
    bool convert(const QString& workbookPath, bool* partlySpoken) {
        QString outputPath;
        int chunkCount = 0;
        m_trap.at(146, [&] { outputPath = OutputPathFor(workbookPath, m_host.outputChoice()); });
        m_trap.at(156, [&] { tick(); });
        m_trap.at(158, [&] { caption(); });
        m_trap.at(160, [&] { YieldEvents(); });
        m_trap.at(162, [&] {
            const int rate = m_host.speechSettings().rate;
            const QString input = file(QStringLiteral("output.txt"));
            chunkCount = m_stages.cut(input, rate);
        });
        if (chunkCount < 1 || outputPath.isEmpty())
            return false;

        // Every chunk is encoded into a part in the run folder, also a workbook's only one: the
        // MP3 in the output folder is the tag followed by the parts, put in place when complete.
        ChapterPlan chapters(ReadSheetStarts(file(SheetStartsFileName)));
        std::vector<Chunk> chunks(static_cast<size_t>(chunkCount));
        for (int j = 1; j <= chunkCount; ++j) {
            Chunk& chunk = chunks[static_cast<size_t>(j - 1)];
            chunk.number = j;
            chunk.text = file(ChunkName("output", j, ".txt"));
            chunk.wav = file(ChunkName("output", j, ".wav"));
            chunk.part = file(ChunkName("output", j, ".mp3"));
            chunk.markLines = chapters.nextChunk(CountLines(chunk.text));
        }
        QString voiceName;
        const bool complete = speakAndEncode(chunks, partlySpoken, &voiceName);
        QStringList parts;
        for (const Chunk& chunk : chunks)
            if (chunk.encodeStarted)
                parts << chunk.part;
        if (complete)
            for (const Chunk& chunk : chunks)
                chapters.spoken(chunk.marks);
        m_trap.at(192, [&] { tick(); });
        m_trap.at(194, [&] { caption(); });
        m_trap.at(196, [&] { YieldEvents(); });
        const bool made = complete && place(workbookPath, outputPath, parts, chapters, voiceName);
        for (const QString& part : parts)
            m_trap.at(226, [&] { DeleteFileQuiet(part); });
        return made;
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
    // finished. True when every chunk became a part.
    bool speakAndEncode(std::vector<Chunk>& chunks, bool* partlySpoken, QString* voiceName) {
        const int atOnce = std::max(1, m_stages.chunksAtOnce());
        const int chunkCount = static_cast<int>(chunks.size());
        const QString encoder = m_folder->encoder();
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

        auto startSpeaking = [&](Chunk& chunk) {
            m_trap.at(166, [&] { tick(); });
            m_trap.at(168, [&] { caption(); });
            m_trap.at(170, [&] { DeleteFileQuiet(chunk.wav); });
            const bool started = m_trap.at(172, [&] {
                const SpeechSettings speech = m_host.speechSettings();
                if (chunk.number == 1)
                    *voiceName = VoiceDisplayName(speech.voiceIndex);
                if (!*partlySpoken)
                    *partlySpoken = !VoiceSpeaksAllOf(chunk.text, speech);
                const RunStages& stages = m_stages;
                const int task = tasks.start([&stages, &chunk, speech] {
                    chunk.marks = stages.speak(chunk.text, chunk.wav, speech, chunk.markLines);
                });
                working.emplace(task, Work{&chunk, Step::Speaking, nullptr});
            });
            if (!started)
                complete = false;  // the chunk will not be spoken
        };
        auto startEncoding = [&](Chunk& chunk) {
            chunk.encodeStarted = true;
            auto result = std::make_shared<int>(-1);
            const RunStages& stages = m_stages;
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
                        if (end.failure)
                            std::rethrow_exception(end.failure);
                    });
                    if (!QFileInfo(chunk.wav).isFile()) {
                        // A hole in the speech: no MP3 rather than one with part of the text missing.
                        complete = false;
                        continue;
                    }
                    m_trap.at(176, [&] { tick(); });
                    m_trap.at(178, [&] { caption(); });
                    m_trap.at(180, [&] { YieldEvents(); });
                    spoken.push_back(&chunk);
                } else {
                    bool encoded = false;
                    m_trap.at(chunkCount == 1 ? 184 : 186, [&] {
                        if (end.failure)
                            std::rethrow_exception(end.failure);
                        encoded = *work.encoded == 0;
                    });
                    if (!encoded)
                        complete = false;  // a part that failed to encode would corrupt the MP3
                    m_trap.at(188, [&] { DeleteFileQuiet(chunk.wav); });
                }
            }
            if (!complete) {
                // The chunks spoken after a failed one will not be part of an MP3.
                for (const Chunk* chunk : spoken)
                    DeleteFileQuiet(chunk->wav);
                spoken.clear();
            }
        }
        return complete && next == chunks.size();
    }

    // Writes the tag and the parts into a final file and puts it in place; true when it is.
    bool place(const QString& workbookPath, const QString& outputPath, const QStringList& parts,
               const ChapterPlan& plan, const QString& voiceName) {
        const bool single = parts.size() == 1;
        std::unique_ptr<FinalFile> final;
        std::vector<Chapter> chapters;
        m_trap.at(single ? 184 : 216, [&] {
            std::vector<MpegStream> streams;
            for (const QString& part : parts)
                streams.push_back(ScanMpegStream(part));
            int64_t lengthMs = 0;
            chapters = plan.chapters(streams, &lengthMs);
            const QByteArray tag = Id3Tag(WorkbookTag(workbookPath, voiceName, streams.front(), lengthMs, chapters));
            final = std::make_unique<FinalFile>(outputPath, m_outputs);
            final->write(tag.constData(), static_cast<size_t>(tag.size()));
        });
        if (!final)
            return false;
        QString written;
        if (single) {
            m_trap.at(184, [&] {
                JoinParts(parts, *final);
                written = final->commit();
            });
        } else {
            written = join(parts, outputPath, *final);
        }
        if (written.isEmpty())
            return false;
        if (written != outputPath)
            m_renamed << written;
        m_host.mp3Made({workbookPath, written, chapters});
        return true;
    }

    // Statements 200 to 222: the join script and the join itself; the path written, or empty.
    QString join(const QStringList& parts, const QString& outputPath, FinalFile& final) {
        QString joinCommand;
        const QString script = file(QStringLiteral("JoinMP3.bat"));
        m_trap.at(202, [&] { tick(); });
        m_trap.at(204, [&] { caption(); });
        m_trap.at(206, [&] { YieldEvents(); });
        m_trap.at(216, [&] { joinCommand = JoinCommandLine(parts, outputPath); });
        m_trap.at(218, [&] { WriteTextFile(joinCommand, script); });
        QString written;
        m_trap.at(220, [&] {
            const QString caption = m_host.progressText();
            const int startValue = RoundHalfEven(m_host.progressValue());
            const int items = m_host.workbookCount();
            HostBar bar(m_host);
            const RunStages& stages = m_stages;
            StartedChild join;
            // The join's failure is reported here with its reason, as a one-chunk workbook's is.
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
        });
        m_trap.at(222, [&] { DeleteFileQuiet(script); });
        return written;
    }

    RunHost& m_host;
    const RunStages& m_stages;
    RunOutputs& m_outputs;
    Trap& m_trap;
    std::unique_ptr<RunFolder> m_folder;
    QStringList m_withoutMp3;
    QStringList m_partlySpoken;
    QStringList m_formulaLines;  // formulas that could not be calculated, a line per workbook
    QStringList m_renamed;       // MP3s written under a numbered name
    int m_stepCount = 0;
    int m_fileIndex = 0;
};

}  // namespace

void RunConversion(RunHost& host, const RunStages& stages, RunOutputs& outputs) {
    Trap trap(Literal::PushButton1_Click);
    if (trap.value(100, false, [&] { return host.isSaving(); }))
        return;
    trap.at(102, [&] { host.setSaving(true); });
    enum class Stop { None, NoFolder, ClosedFolder, NoFiles } stop = Stop::None;
    QString closedReason;
    trap.at(104, [&] {
        if (host.workbookCount() == 0)
            stop = Stop::NoFiles;
    });
    if (stop == Stop::None)
        trap.at(106, [&] {
            const OutputChoice output = host.outputChoice();
            if (!IsFolder(output.folder) && !output.besideWorkbook)
                stop = Stop::NoFolder;
            // A folder that takes no files would fail every workbook, each with its own report.
            else if (output.toFolder && !FolderTakesNewFiles(output.folder, &closedReason))
                stop = Stop::ClosedFolder;
        });
    if (stop == Stop::None)
        Conversion(host, stages, outputs, trap).run();
    else if (stop == Stop::NoFolder)
        trap.at(246, [&] { tell(QStringLiteral("Folder does not exist. Please select another folder.")); });
    else if (stop == Stop::ClosedFolder)
        trap.at(246, [&] {
            tell(QStringLiteral("Folder cannot be written (%1). Please select another folder.").arg(closedReason));
        });
    else
        trap.at(248, [&] { tell(QStringLiteral("No files added.")); });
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
