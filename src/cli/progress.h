#pragma once
// How far a batch of conversions has come: each workbook's stage and the stage of each of its
// chunks, from which the overall and per-workbook shares and the time left are estimated, and
// the lines that show them.
//
// A workbook's work is measured in the characters of its chunk files, once it has been cut;
// until then in its file size times the characters per byte seen so far. Several chunks may be
// at work at once. Within a chunk the share of speaking and encoding, and the progress inside
// each, follow the speeds measured on the chunks finished so far, so the estimate improves as
// the batch goes on; the time left is the time taken so far for the work done so far, scaled to
// the work still to do.

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace tonalith::cli {

class BatchProgress {
public:
    enum class Stage { Waiting, Reading, Working, Joining, Made, Failed };

    // fileSizes: the workbooks' sizes in bytes, in batch order. nowMs: a steady clock in
    // milliseconds, the same for every call.
    BatchProgress(const QStringList& names, const QList<qint64>& fileSizes, qint64 nowMs);

    void reading(int book, qint64 nowMs);
    void chunked(int book, const QList<qint64>& chunkSizes, qint64 nowMs);
    // A chunk (from 1) begins or ends its speaking or its encoding.
    void speaking(int book, int chunk, qint64 nowMs);
    void spoken(int book, int chunk, qint64 nowMs);
    void encoding(int book, int chunk, qint64 nowMs);
    void encoded(int book, int chunk, qint64 nowMs);
    void joining(int book, qint64 nowMs);
    void finished(int book, bool made, qint64 nowMs);

    struct Counts {
        int made = 0;
        int failed = 0;
        int working = 0;
        int total = 0;
    };
    Counts counts() const;
    // 0 to 1.
    double overallShare(qint64 nowMs) const;
    double share(int book, qint64 nowMs) const;
    // Seconds, or -1 while there is too little to go by.
    double overallSecondsLeft(qint64 nowMs) const;
    double secondsLeft(int book, qint64 nowMs) const;

    // The terminal's progress block: the overall line, then one line per workbook at work.
    QStringList lines(qint64 nowMs) const;

private:
    enum class ChunkStage { Waiting, Speaking, Spoken, Encoding, Done };
    struct Chunk {
        qint64 chars = 0;
        ChunkStage stage = ChunkStage::Waiting;
        qint64 sinceMs = 0;  // when the stage began
    };
    struct Book {
        QString name;
        qint64 fileSize = 0;
        Stage stage = Stage::Waiting;
        std::vector<Chunk> chunks;
        qint64 totalChars = 0;
        qint64 startedMs = -1;
    };

    // What a workbook's chunks are at: "speaking parts 3, 4 and encoding part 2 of 10".
    static QString chunkWork(const std::vector<Chunk>& chunks);
    Chunk* chunkLocked(int book, int chunk);
    double chunkShareLocked(const Chunk& chunk, qint64 nowMs) const;
    double shareLocked(const Book& book, qint64 nowMs) const;
    double secondsLeftLocked(const Book& book, qint64 nowMs) const;
    double weightLocked(const Book& book) const;
    double speakingPortionLocked() const;

    mutable std::mutex m_mutex;
    std::vector<Book> m_books;
    qint64 m_startMs;
    // Measured speeds, in characters per second of one worker's time, and characters per file byte.
    double m_speakChars = 0, m_speakSeconds = 0;
    double m_encodeChars = 0, m_encodeSeconds = 0;
    double m_bookChars = 0, m_bookBytes = 0;
};

// "0:07", "12:30", "1:02:03".
QString Duration(double seconds);
// "[#####.....]" for a share from 0 to 1.
QString Bar(double share, int width);

}  // namespace tonalith::cli
