#pragma once
// How far a batch of conversions has come: each workbook's stage, from which the overall and
// per-workbook shares and the time left are estimated, and the lines that show them.
//
// A workbook's work is measured in the characters of its chunk files, once it has been cut;
// until then in its file size times the characters per byte seen so far. Within a chunk the
// share of speaking and encoding, and the progress inside each, follow the speeds measured on
// the chunks finished so far, so the estimate improves as the batch goes on.

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace tonalith::cli {

class BatchProgress {
public:
    enum class Stage { Waiting, Reading, Queued, Speaking, Encoding, Joining, Made, Failed };

    // fileSizes: the workbooks' sizes in bytes, in batch order. nowMs: a steady clock in
    // milliseconds, the same for every call.
    BatchProgress(const QStringList& names, const QList<qint64>& fileSizes, qint64 nowMs);

    void reading(int book, qint64 nowMs);
    void chunked(int book, const QList<qint64>& chunkSizes, qint64 nowMs);
    void queued(int book, qint64 nowMs);               // waiting for its turn to speak
    void speaking(int book, int chunk, qint64 nowMs);  // chunk from 1
    void spoken(int book, qint64 nowMs);               // the chunk's encoding begins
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
    struct Book {
        QString name;
        qint64 fileSize = 0;
        Stage stage = Stage::Waiting;
        QList<qint64> chunks;  // characters of each chunk file
        qint64 totalChars = 0;
        qint64 doneChars = 0;  // chunks finished
        int chunk = 0;         // the chunk at work, from 1
        qint64 startedMs = -1;
        qint64 stageMs = 0;  // when the current stage began
    };

    double shareLocked(const Book& book, qint64 nowMs) const;
    double secondsLeftLocked(const Book& book, qint64 nowMs) const;
    double weightLocked(const Book& book) const;
    void endStageLocked(Book& book, qint64 nowMs);
    double speakingPortionLocked() const;

    mutable std::mutex m_mutex;
    std::vector<Book> m_books;
    qint64 m_startMs;
    // Measured speeds, in characters per second of wall time, and characters per file byte.
    double m_speakChars = 0, m_speakSeconds = 0;
    double m_encodeChars = 0, m_encodeSeconds = 0;
    double m_bookChars = 0, m_bookBytes = 0;
};

// "0:07", "12:30", "1:02:03".
QString Duration(double seconds);
// "[#####.....]" for a share from 0 to 1.
QString Bar(double share, int width);

}  // namespace tonalith::cli
