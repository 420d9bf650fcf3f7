#pragma once
// How far a batch of conversions has come, in lines: each workbook's stage and the stage of each
// of its chunks, the overall and per-workbook shares and the time left. The shares and the time
// left are the run's own measure (conversion/runshare.h), so the window and the command line
// estimate alike.

#include "conversion/runshare.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tonalith::cli {

class BatchProgress {
public:
    using Stage = RunShare::Stage;

    // fileSizes: the workbooks' sizes in bytes, in batch order. nowMs: a steady clock in
    // milliseconds, the same for every call.
    BatchProgress(const QStringList& names, const QList<qint64>& fileSizes, qint64 nowMs);

    void reading(int book, qint64 nowMs) { m_share.reading(book, nowMs); }
    void chunked(int book, const QList<qint64>& chunkSizes, qint64 nowMs) { m_share.chunked(book, chunkSizes, nowMs); }
    // A chunk (from 1) begins or ends its speaking or its encoding.
    void speaking(int book, int chunk, qint64 nowMs) { m_share.speaking(book, chunk, nowMs); }
    void spoken(int book, int chunk, qint64 nowMs) { m_share.spoken(book, chunk, nowMs); }
    void encoding(int book, int chunk, qint64 nowMs) { m_share.encoding(book, chunk, nowMs); }
    void encoded(int book, int chunk, qint64 nowMs) { m_share.encoded(book, chunk, nowMs); }
    void joining(int book, qint64 nowMs) { m_share.joining(book, nowMs); }
    void finished(int book, bool made, qint64 nowMs) { m_share.finished(book, made, nowMs); }

    struct Counts {
        int made = 0;
        int failed = 0;
        int working = 0;
        int total = 0;
    };
    Counts counts() const;
    // 0 to 1.
    double overallShare(qint64 nowMs) const { return m_share.share(nowMs); }
    double share(int book, qint64 nowMs) const { return m_share.share(book, nowMs); }
    // Seconds, or -1 while there is too little to go by.
    double overallSecondsLeft(qint64 nowMs) const { return m_share.secondsLeft(nowMs); }
    double secondsLeft(int book, qint64 nowMs) const { return m_share.secondsLeft(book, nowMs); }

    // The terminal's progress block: the overall line, then one line per workbook at work.
    QStringList lines(qint64 nowMs) const;

private:
    // What a workbook's chunks are at: "speaking parts 3, 4 and encoding part 2 of 10".
    static QString chunkWork(const std::vector<RunShare::ChunkStage>& chunks);

    const QStringList m_names;
    RunShare m_share;
};

// "0:07", "12:30", "1:02:03".
QString Duration(double seconds);
// "[#####.....]" for a share from 0 to 1.
QString Bar(double share, int width);

}  // namespace tonalith::cli
