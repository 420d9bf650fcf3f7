#include "cli/batch.h"

#include "cli/consoledialogs.h"
#include "common/workcontext.h"
#include "conversion/chunking.h"

#include <QFileInfo>
#include <QHash>

#include <chrono>
#include <memory>

namespace tonalith::cli {

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Batch::Batch(QStringList workbooks, SpeechAndOutput settings, int jobs, StopGate& gate, BatchProgress& progress,
             Events events)
    : m_workbooks(std::move(workbooks)),
      m_settings(std::move(settings)),
      m_jobs(std::max(1, jobs)),
      m_gate(gate),
      m_progress(progress),
      m_events(std::move(events)),
      m_slots(m_jobs),
      m_done(m_workbooks.size(), false),
      m_outcomes(m_workbooks.size()) {
    for (const QString& workbook : m_workbooks)
        m_outputs << OutputPathOf(workbook, m_settings.outputDir);
}

Batch::~Batch() = default;

void Batch::start() {
    const int threads = std::min<int>(m_jobs, static_cast<int>(m_workbooks.size()));
    for (int i = 0; i < threads; ++i)
        m_workers.start([this] { work(); });
}

bool Batch::waitDone(int ms) {
    for (const TaskGroup::Ended& ended : m_workers.wait(ms))
        if (ended.failure)
            std::rethrow_exception(ended.failure);
    // Every work thread returns once no workbook is left for it.
    return m_workers.running() == 0;
}

void Batch::work() {
    const StopGate::Worker worker(m_gate);
    for (;;) {
        const int book = m_next.fetch_add(1);
        if (book >= m_workbooks.size())
            return;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                for (int earlier = 0; earlier < book; ++earlier)
                    if (!m_done[earlier] && m_outputs[earlier] == m_outputs[book])
                        return false;
                return true;
            });
        }
        m_gate.checkpoint();
        convert(book);
    }
}

// The program's stages of one workbook, with the batch's progress, its stop gate and its
// workers around them.
class Batch::BookStages final : public RunStages {
public:
    BookStages(Batch& batch, int book) : m_batch(batch), m_book(book) {}

    Extraction extract(const QString& workbookPath, const QString& runFolder,
                       const std::function<void(const QString&)>& setProgressText,
                       SheetReading reading) const override {
        Extraction read;
        {
            const StopGate::RunFolderStage stage(m_batch.m_gate);
            m_batch.m_progress.reading(m_book, NowMs());
            read = m_batch.m_stages.extract(workbookPath, runFolder, setProgressText, reading);
        }
        m_batch.m_gate.checkpoint();
        return read;
    }

    int cut(const QString& inputPath, int rate) const override {
        int chunkCount = 0;
        {
            const StopGate::RunFolderStage stage(m_batch.m_gate);
            chunkCount = m_batch.m_stages.cut(inputPath, rate);
        }
        m_batch.m_gate.checkpoint();
        QList<qint64> sizes;
        for (int j = 1; j <= chunkCount; ++j) {
            const QString chunk = ChunkFileName(inputPath, j);
            sizes << QFileInfo(chunk).size();
            m_chunkNumbers[QFileInfo(chunk).completeBaseName()] = j;
        }
        m_batch.m_progress.chunked(m_book, sizes, NowMs());
        return chunkCount;
    }

    // Called on threads of the run's own, several at once; each holds a worker of the batch
    // while it works. The run folder and everything in it go when the program stops.
    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override {
        const WorkerSlots::Held worker(m_batch.m_slots);
        m_batch.m_gate.checkpoint();
        const int chunk = chunkNumber(textPath);
        m_batch.m_progress.speaking(m_book, chunk, NowMs());
        std::vector<int64_t> marks = m_batch.m_stages.speak(textPath, wavPath, speech, markLines);
        m_batch.m_progress.spoken(m_book, chunk, NowMs());
        return marks;
    }

    int encode(const QString& wavPath, const QString& partPath, const QString& encoder) const override {
        const WorkerSlots::Held worker(m_batch.m_slots);
        m_batch.m_gate.checkpoint();
        const int chunk = chunkNumber(wavPath);
        m_batch.m_progress.encoding(m_book, chunk, NowMs());
        const int result = m_batch.m_stages.encode(wavPath, partPath, encoder);
        m_batch.m_progress.encoded(m_book, chunk, NowMs());
        return result;
    }

    int chunksAtOnce() const override { return m_batch.m_jobs; }

    // Runs on a thread of the run's own while the work thread waits for it; the stop gate
    // waits for the join, which ends with a whole MP3 or none.
    void join(const QStringList& parts, FinalFile& output) const override {
        m_batch.m_progress.joining(m_book, NowMs());
        m_batch.m_stages.join(parts, output);
    }

private:
    // A chunk's text, WAV and part share the chunk file's name before the extension.
    int chunkNumber(const QString& path) const { return m_chunkNumbers.value(QFileInfo(path).completeBaseName()); }

    Batch& m_batch;
    const int m_book;
    // Filled by cut() on the run's thread before any chunk is spoken, read only after.
    mutable QHash<QString, int> m_chunkNumbers;
};

void Batch::convert(int book) {
    const QString path = m_workbooks[book];
    BatchOutcome outcome;
    outcome.report.workbookPath = path;
    outcome.outputPath = m_outputs[book];
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && QFileInfo(m_outputs[book]).canonicalFilePath() == canonical) {
        // The run would replace the very file it reads (an MP3 given as a workbook).
        outcome.report.failures.push_back({FailureKind::ReplacesItself, {}});
        outcome.problems << FailureText(outcome.report.failures.front());
        finish(book, outcome);
        return;
    }
    const auto context = std::make_shared<WorkbookContext>(path);
    bool finished = false;
    {
        const ScopedWorkContext scope(context);
        if (m_events.started)
            m_events.started(book);
        HeadlessHost host(path, m_settings, m_gate);
        const BookStages stages(*this, book);
        RunConversion(host, stages, m_runOutputs);
        finished = !host.report().workbooks.empty();
        if (finished)
            outcome.report = host.report().workbooks.front();
    }
    m_gate.checkpoint();

    if (outcome.report.made())
        outcome.outputPath = outcome.report.mp3Path;
    // The report says why a workbook got no MP3; where it knows no reason of its own, what was
    // told about the workbook on the way says it.
    const QStringList told = context->problems();
    const RunFailure failure =
        outcome.report.failures.empty() ? RunFailure{FailureKind::Stopped, {}} : outcome.report.failures.front();
    if (!finished || !outcome.report.failures.empty()) {
        if (failure.reason.isEmpty() && !told.isEmpty()) {
            outcome.problems = told;
        } else {
            outcome.problems << FailureText(failure);
            if (m_events.verbose)
                outcome.problems << told;  // with where in the program each was raised
        }
    }
    finish(book, outcome);
}

void Batch::finish(int book, const BatchOutcome& outcome) {
    m_progress.finished(book, outcome.made(), NowMs());
    if (m_events.finished)
        m_events.finished(book, outcome);
    std::lock_guard lock(m_mutex);
    m_outcomes[book] = outcome;
    m_done[book] = true;
    m_changed.notify_all();
}

}  // namespace tonalith::cli
