#include "cli/batch.h"

#include "cli/consoledialogs.h"
#include "common/workcontext.h"
#include "conversion/chunking.h"

#include <QFileInfo>

#include <chrono>
#include <memory>

namespace tonalith::cli {

// Speech follows the batch's order: a workbook speaks once every workbook before it has
// spoken its last chunk. The synthesizers carry state from one text to the next (the
// eSpeak NG voices sound a little different after different texts), so only the same
// sequence of texts gives the same MP3s whatever the number of jobs; and the speech stage
// keeps the voice of the call in progress in one shared place, so two never speak at once. The
// engine speaks one text at a time anyway; reading, cutting, encoding and joining run side by
// side with it.
class SpeechOrder {
public:
    explicit SpeechOrder(size_t count) : m_released(count, false) {}

    void waitTurn(int book) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_next >= book; });
    }
    // Nothing more to speak for this workbook; safe to call again.
    void release(int book) {
        std::lock_guard lock(m_mutex);
        m_released.at(book) = true;
        while (m_next < static_cast<int>(m_released.size()) && m_released[m_next])
            ++m_next;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<bool> m_released;
    int m_next = 0;  // the first workbook that may still speak
};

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
      m_speechOrder(std::make_unique<SpeechOrder>(m_workbooks.size())),
      m_done(m_workbooks.size(), false),
      m_outcomes(m_workbooks.size()) {
    for (const QString& workbook : m_workbooks)
        m_outputs << OutputPathOf(workbook, m_settings.outputDir);
}

Batch::~Batch() {
    for (std::thread& thread : m_threads)
        thread.join();
}

void Batch::start() {
    const int threads = std::min<int>(m_jobs, static_cast<int>(m_workbooks.size()));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

bool Batch::waitDone(int ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_doneCount == static_cast<int>(m_workbooks.size()); });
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

// The program's stages of one workbook, with the batch's progress, its stop gate and its speech
// order around them.
class Batch::BookStages final : public RunStages {
public:
    BookStages(Batch& batch, int book) : m_batch(batch), m_book(book) {}

    bool extract(const QString& workbookPath, const QString& runFolder,
                 const std::function<void(const QString&)>& setProgressText) const override {
        bool read = false;
        {
            const StopGate::RunFolderStage stage(m_batch.m_gate);
            m_batch.m_progress.reading(m_book, NowMs());
            read = m_batch.m_stages.extract(workbookPath, runFolder, setProgressText);
        }
        m_batch.m_gate.checkpoint();
        return read;
    }

    int cut(const QString& inputPath, int rate) const override {
        {
            const StopGate::RunFolderStage stage(m_batch.m_gate);
            m_chunkCount = m_batch.m_stages.cut(inputPath, rate);
        }
        m_batch.m_gate.checkpoint();
        QList<qint64> sizes;
        for (int j = 1; j <= m_chunkCount; ++j)
            sizes << QFileInfo(ChunkFileName(inputPath, j)).size();
        m_batch.m_progress.chunked(m_book, sizes, NowMs());
        return m_chunkCount;
    }

    std::vector<int64_t> speak(const QString& textPath, const QString& wavPath, const SpeechSettings& speech,
                               const std::vector<int64_t>& markLines) const override {
        std::vector<int64_t> marks;
        {
            const StopGate::RunFolderStage stage(m_batch.m_gate);
            m_batch.m_progress.queued(m_book, NowMs());
            m_batch.m_speechOrder->waitTurn(m_book);
            m_batch.m_gate.checkpoint();
            m_batch.m_progress.speaking(m_book, ++m_spoken, NowMs());
            marks = m_batch.m_stages.speak(textPath, wavPath, speech, markLines);
            m_batch.m_progress.spoken(m_book, NowMs());
            // After the last chunk, or a chunk that gave no speech (the run speaks no more of
            // this workbook then), the next workbook's turn comes.
            if (m_spoken >= m_chunkCount || !QFileInfo(wavPath).isFile())
                m_batch.m_speechOrder->release(m_book);
        }
        m_batch.m_gate.checkpoint();
        return marks;
    }

    // Runs on a thread of the run's own while the work thread waits for it; the stop gate
    // waits for the join, which ends with a whole MP3 or none.
    void join(const QStringList& parts, FinalFile& output) const override {
        m_batch.m_progress.joining(m_book, NowMs());
        m_batch.m_stages.join(parts, output);
    }

private:
    Batch& m_batch;
    const int m_book;
    // The run calls the stages of one workbook one after another, on its own thread.
    mutable int m_spoken = 0;
    mutable int m_chunkCount = 0;
};

void Batch::convert(int book) {
    const QString path = m_workbooks[book];
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && QFileInfo(m_outputs[book]).canonicalFilePath() == canonical) {
        // The run would replace the very file it reads (an MP3 given as a workbook).
        BatchOutcome outcome;
        outcome.outputPath = m_outputs[book];
        outcome.problems << QStringLiteral("its MP3 would replace the file itself; it is left as it is");
        m_speechOrder->release(book);
        finish(book, outcome);
        return;
    }
    const auto context = std::make_shared<WorkbookContext>(path);
    MadeMp3 made;
    {
        const ScopedWorkContext scope(context);
        if (m_events.started)
            m_events.started(book);
        HeadlessHost host(path, m_settings, m_gate);
        const BookStages stages(*this, book);
        RunConversion(host, stages, m_runOutputs);
        made = host.made();
    }
    m_speechOrder->release(book);  // also when the run never came to speak
    m_gate.checkpoint();

    BatchOutcome outcome;
    outcome.outputPath = made.path.isEmpty() ? m_outputs[book] : made.path;
    outcome.chapters = made.chapters;
    const QString closing = context->closing();
    // Whatever the run had to tell about the workbook is a failure: a workbook that could not
    // be read still gets an MP3 of its (empty) text, as in the window, but it is not converted.
    outcome.problems = context->problems();
    outcome.made = outcome.problems.isEmpty() && !closing.isEmpty() && !made.path.isEmpty();
    // The run's closing words tell when the voice passed over text it cannot speak.
    outcome.partlySpoken = outcome.made && closing.contains(CannotSpeakLanguage);
    if (!outcome.made && outcome.problems.isEmpty()) {
        outcome.problems << (closing.isEmpty()
                                 ? QStringLiteral("the conversion did not finish")
                                 : QStringLiteral(
                                       "no MP3 file was made: speaking, encoding or joining its parts failed"));
    }
    finish(book, outcome);
}

void Batch::finish(int book, const BatchOutcome& outcome) {
    m_progress.finished(book, outcome.made, NowMs());
    if (m_events.finished)
        m_events.finished(book, outcome);
    std::lock_guard lock(m_mutex);
    m_outcomes[book] = outcome;
    m_done[book] = true;
    ++m_doneCount;
    m_changed.notify_all();
}

}  // namespace tonalith::cli
