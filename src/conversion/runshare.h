#pragma once
// How far a run has come, as the share of its plan's text spoken and encoded, and the time
// still to go: the one measure behind the window's bar and title and the command line's progress.
//
// A workbook's work is measured in the characters of its chunk files, once it has been cut;
// until then in its file size times the characters per byte seen so far. Reading and cutting
// take a small share of a workbook first, joining a small share last. Several chunks may be at
// work at once. Within a chunk the share of speaking and encoding, and the progress inside
// each, follow the speeds measured on the chunks finished so far, so the estimate improves as
// the run goes on; the time left is the time taken so far for the work done so far, scaled to
// the work still to do. Every call may come from any thread.

#include <QList>
#include <QString>

#include <mutex>
#include <vector>

namespace tonalith {

class RunShare {
public:
    enum class Stage { Waiting, Reading, Working, Joining, Made, Failed };
    enum class ChunkStage { Waiting, Speaking, Spoken, Encoding, Done };

    // fileSizes: the workbooks' sizes in bytes, in the plan's order. nowMs: a steady clock in
    // milliseconds, the same for every call.
    RunShare(const QList<qint64>& fileSizes, qint64 nowMs);

    // A workbook joins the end of the plan while the run goes on.
    void added(qint64 fileSize);
    void reading(int book, qint64 nowMs);
    // The workbook's text is cut: the characters of each chunk, in order.
    void chunked(int book, const QList<qint64>& chunkChars, qint64 nowMs);
    // A chunk (from 1) begins or ends its speaking or its encoding.
    void speaking(int book, int chunk, qint64 nowMs);
    void spoken(int book, int chunk, qint64 nowMs);
    void encoding(int book, int chunk, qint64 nowMs);
    void encoded(int book, int chunk, qint64 nowMs);
    void joining(int book, qint64 nowMs);
    // The workbook is over, whatever became of it: it counts whole.
    void finished(int book, bool made, qint64 nowMs);

    int count() const { return static_cast<int>(m_books.size()); }
    Stage stage(int book) const;
    std::vector<ChunkStage> chunkStages(int book) const;

    // 0 to 1: of the whole plan, and of one workbook.
    double share(qint64 nowMs) const;
    double share(int book, qint64 nowMs) const;
    // Seconds, or negative while there is too little to go by.
    double secondsLeft(qint64 nowMs) const;
    double secondsLeft(int book, qint64 nowMs) const;

private:
    struct Chunk {
        qint64 chars = 0;
        ChunkStage stage = ChunkStage::Waiting;
        qint64 sinceMs = 0;  // when the stage began
    };
    struct Book {
        qint64 fileSize = 1;
        Stage stage = Stage::Waiting;
        std::vector<Chunk> chunks;
        qint64 totalChars = 0;
        qint64 startedMs = -1;
    };

    // Characters done and the seconds of one worker's time they took.
    struct Speed {
        double chars = 0, seconds = 0;
        bool measured() const { return chars > 0 && seconds > 0; }
    };

    void begin(int book, int chunk, ChunkStage stage, qint64 nowMs);
    // Ends a chunk's stage `from`, if it is in it, and measures the speed of that stage.
    void end(int book, int chunk, ChunkStage from, ChunkStage to, Speed& speed, qint64 nowMs);
    Chunk* chunkLocked(int book, int chunk);
    double chunkShareLocked(const Chunk& chunk, qint64 nowMs) const;
    double bookShareLocked(const Book& book, qint64 nowMs) const;
    double bookSecondsLeftLocked(const Book& book, qint64 nowMs) const;
    double weightLocked(const Book& book) const;
    double speakingPortionLocked() const;

    mutable std::mutex m_mutex;
    std::vector<Book> m_books;
    const qint64 m_startMs;
    // The speeds measured so far, and the characters per file byte.
    Speed m_speaking, m_encoding;
    double m_bookChars = 0, m_bookBytes = 0;
};

// "37% · about 4 min left · Tonalith": the window's title while a run goes on.
QString RunTitle(double share, double secondsLeft, const QString& title);

}  // namespace tonalith
