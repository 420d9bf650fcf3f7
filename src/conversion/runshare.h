#pragma once
// How far a run has come, as the share of its plan's text spoken and encoded. A workbook's
// text is known once it has been cut into chunks; until then it is guessed from the file's size
// at the characters per byte seen so far. Half of a chunk's text counts once it is spoken, the
// other half once it is encoded; a workbook that is over counts whole, whatever became of it.

#include <QtGlobal>

#include <mutex>
#include <vector>

namespace tonalith {

class RunShare {
public:
    // fileSizes: the plan's workbooks' sizes in bytes; startMs: when the run began.
    RunShare(const std::vector<qint64>& fileSizes, qint64 startMs);

    void textKnown(size_t book, qint64 chars);
    // Characters of the workbook's text done (spoken or encoded, each half of a chunk).
    void done(size_t book, double chars);
    void finished(size_t book);

    // 0 to 1.
    double share() const;
    // The time still to go at the pace so far; negative while there is too little to go by.
    double secondsLeft(qint64 nowMs) const;

private:
    struct Book {
        qint64 fileSize = 1;
        qint64 chars = -1;  // unknown until cut
        double done = 0;
        bool finished = false;
    };
    double shareLocked() const;

    mutable std::mutex m_mutex;
    std::vector<Book> m_books;
    qint64 m_startMs;
};

// "37% · about 4 min left · Tonalith": the window's title while a run goes on.
QString RunTitle(double share, double secondsLeft, const QString& title);

}  // namespace tonalith
