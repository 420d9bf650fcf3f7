/*
 * Estimates how much of a run is done and how long is left, for its bar and title. It keeps one
 * Book per workbook, indexed from 0, and a Chunk for each piece of cut text, numbered from 1. The
 * run reports each step with the time in ms: reading, chunked, speaking and spoken, encoding and
 * encoded, joining, finished. share and secondsLeft derive their fractions from that state when
 * asked. Speaking and encoding speeds in characters per second come from completed chunk stages;
 * they split a chunk's share between its two stages and credit progress within a stage. The calls
 * that touch the books lock m_mutex, so a worker and the display can call from different threads;
 * the *Locked helpers expect the lock to be held.
 */
#include "conversion/runshare.h"

#include <algorithm>
#include <cmath>

namespace tonalith {
namespace {

// Shares of a workbook's work outside its chunks: reading and cutting first, joining last.
constexpr double ReadingShare = 0.03;
// These two leave 94% of a working book's share to its chunks, so a book in Working moves from
// 0.03 to 0.97.
constexpr double JoiningShare = 0.03;
// Speaking's part of a chunk until both speeds have been measured: encoding takes longer.
constexpr double DefaultSpeakingPortion = 0.2;
// Progress inside a stage never claims the stage complete; only its end does.
constexpr double StageCap = 0.95;
// Below these shares done, the time left is not guessed: the whole run's, and one workbook's.
constexpr double TooLittleOfTheRun = 0.02;
// The time left is withheld until at least this share of a book is done.
constexpr double TooLittleOfABook = 0.05;

double Seconds(qint64 ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace

RunShare::RunShare(const QList<qint64>& fileSizes, qint64 nowMs) : m_startMs(nowMs) {
    for (const qint64 size : fileSizes)
        added(size);
}

void RunShare::added(qint64 fileSize) {
    std::lock_guard lock(m_mutex);
    Book book;
    // A size of zero or below counts as 1 byte, so that no book weighs nothing.
    book.fileSize = std::max<qint64>(fileSize, 1);
    m_books.push_back(book);
}

// Returns null for a chunk number outside 1..count, which covers any call made before chunked;
// begin and end then do nothing. The book index is still checked by at(), which throws.
RunShare::Chunk* RunShare::chunkLocked(int book, int chunk) {
    Book& b = m_books.at(static_cast<size_t>(book));
    if (chunk < 1 || chunk > static_cast<int>(b.chunks.size()))
        return nullptr;
    return &b.chunks[static_cast<size_t>(chunk - 1)];
}

void RunShare::reading(int book, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(static_cast<size_t>(book));
    b.stage = Stage::Reading;
    b.startedMs = nowMs;
}

void RunShare::chunked(int book, const QList<qint64>& chunkChars, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(static_cast<size_t>(book));
    b.chunks.clear();
    b.totalChars = 0;
    for (const qint64 chars : chunkChars) {
        b.chunks.push_back(Chunk{chars, ChunkStage::Waiting, nowMs});
        b.totalChars += chars;
    }
    // These totals feed weightLocked's characters-per-byte guess for books not cut yet.
    m_bookChars += static_cast<double>(b.totalChars);
    m_bookBytes += static_cast<double>(b.fileSize);
    b.stage = Stage::Working;
    if (b.startedMs < 0)
        b.startedMs = nowMs;
}

// Restarts the chunk's clock in the new stage whatever stage it was in.
void RunShare::begin(int book, int chunk, ChunkStage stage, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    if (Chunk* c = chunkLocked(book, chunk))
        *c = Chunk{c->chars, stage, nowMs};
}

// Only a chunk still in from has its time credited, so a repeated or out-of-order end is ignored
// and each stage counts once. Example: 1000 characters spoken in 4 s add 1000 characters and 4 s
// to m_speaking.
void RunShare::end(int book, int chunk, ChunkStage from, ChunkStage to, Speed& speed, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Chunk* c = chunkLocked(book, chunk);
    if (!c || c->stage != from)
        return;
    speed.chars += static_cast<double>(c->chars);
    speed.seconds += Seconds(nowMs - c->sinceMs);
    *c = Chunk{c->chars, to, nowMs};
}

void RunShare::speaking(int book, int chunk, qint64 nowMs) { begin(book, chunk, ChunkStage::Speaking, nowMs); }
void RunShare::spoken(int book, int chunk, qint64 nowMs) {
    end(book, chunk, ChunkStage::Speaking, ChunkStage::Spoken, m_speaking, nowMs);
}
void RunShare::encoding(int book, int chunk, qint64 nowMs) { begin(book, chunk, ChunkStage::Encoding, nowMs); }
void RunShare::encoded(int book, int chunk, qint64 nowMs) {
    end(book, chunk, ChunkStage::Encoding, ChunkStage::Done, m_encoding, nowMs);
}

void RunShare::joining(int book, qint64) {
    std::lock_guard lock(m_mutex);
    m_books.at(static_cast<size_t>(book)).stage = Stage::Joining;
}

void RunShare::finished(int book, bool made, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(static_cast<size_t>(book));
    b.stage = made ? Stage::Made : Stage::Failed;
    if (b.startedMs < 0)
        b.startedMs = nowMs;
}

RunShare::Stage RunShare::stage(int book) const {
    std::lock_guard lock(m_mutex);
    return m_books.at(static_cast<size_t>(book)).stage;
}

std::vector<RunShare::ChunkStage> RunShare::chunkStages(int book) const {
    std::lock_guard lock(m_mutex);
    std::vector<ChunkStage> stages;
    for (const Chunk& chunk : m_books.at(static_cast<size_t>(book)).chunks)
        stages.push_back(chunk.stage);
    return stages;
}

// The speaking part is speaking's seconds per character over the sum of both stages' seconds per
// character. Example: 0.01 and 0.03 s per character give 0.25.
double RunShare::speakingPortionLocked() const {
    if (!m_speaking.measured() || !m_encoding.measured())
        return DefaultSpeakingPortion;
    const double speak = m_speaking.seconds / m_speaking.chars;
    const double encode = m_encoding.seconds / m_encoding.chars;
    return speak / (speak + encode);
}

double RunShare::chunkShareLocked(const Chunk& chunk, qint64 nowMs) const {
    const double portion = speakingPortionLocked();
    // Progress inside a stage at the speed measured so far, never claiming the stage complete.
    auto inStage = [&](const Speed& speed) {
        if (chunk.chars <= 0 || !speed.measured())
            return 0.0;
        // Seconds elapsed times the measured characters per second, over the chunk's characters.
        // Example: 2 s at 500 characters/s on a 2000-character chunk gives 0.5.
        return std::min(StageCap, Seconds(nowMs - chunk.sinceMs) * (speed.chars / speed.seconds) /
                                      static_cast<double>(chunk.chars));
    };
    switch (chunk.stage) {
    case ChunkStage::Waiting: return 0;
    case ChunkStage::Speaking: return portion * inStage(m_speaking);
    case ChunkStage::Spoken: return portion;
    case ChunkStage::Encoding: return portion + (1 - portion) * inStage(m_encoding);
    case ChunkStage::Done: return 1;
    }
    return 0;
}

// Reading shows a fixed half of ReadingShare; Joining shows everything but JoiningShare.
double RunShare::bookShareLocked(const Book& book, qint64 nowMs) const {
    switch (book.stage) {
    case Stage::Waiting: return 0;
    case Stage::Made:
    case Stage::Failed: return 1;
    case Stage::Reading: return ReadingShare / 2;
    case Stage::Joining: return 1 - JoiningShare;
    case Stage::Working: break;
    }
    double done = 0;
    for (const Chunk& chunk : book.chunks)
        done += chunkShareLocked(chunk, nowMs) * static_cast<double>(chunk.chars);
    const double chunks = done / std::max<double>(static_cast<double>(book.totalChars), 1);
    // Example: half of the characters done gives 0.03 + 0.94 × 0.5 = 0.5.
    return ReadingShare + (1 - ReadingShare - JoiningShare) * std::clamp(chunks, 0.0, 1.0);
}

// A cut book weighs its characters. Before that its weight is its file size times the characters
// per byte of the books cut so far, or 1 per byte when none has been. Example: 30000 characters
// from 10000 bytes gives 3 per byte, so a 5000-byte book weighs 15000.
double RunShare::weightLocked(const Book& book) const {
    if (!book.chunks.empty())
        return std::max<double>(static_cast<double>(book.totalChars), 1);
    const double perByte = m_bookBytes > 0 ? m_bookChars / m_bookBytes : 1.0;
    return std::max(static_cast<double>(book.fileSize) * perByte, 1.0);
}

// -1 means unknown: the book has not started, or less than 5% or under 1 s has passed. Example:
// 0.25 done after 20 s gives 60 s left.
double RunShare::bookSecondsLeftLocked(const Book& book, qint64 nowMs) const {
    if (book.stage == Stage::Made || book.stage == Stage::Failed)
        return 0;
    if (book.startedMs < 0)
        return -1;
    const double share = bookShareLocked(book, nowMs);
    const double elapsed = Seconds(nowMs - book.startedMs);
    if (share < TooLittleOfABook || elapsed < 1)
        return -1;
    return elapsed * (1 - share) / share;
}

double RunShare::share(qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    double done = 0, all = 0;
    for (const Book& book : m_books) {
        const double weight = weightLocked(book);
        done += weight * bookShareLocked(book, nowMs);
        all += weight;
    }
    // A run without books counts as complete.
    return all > 0 ? done / all : 1;
}

double RunShare::share(int book, qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    return bookShareLocked(m_books.at(static_cast<size_t>(book)), nowMs);
}

double RunShare::secondsLeft(qint64 nowMs) const {
    // The work still to do at the pace of the work done so far: workbooks wait for workers
    // rather than for each other, so no single workbook's estimate bounds the run's.
    const double done = share(nowMs);
    const double elapsed = Seconds(nowMs - m_startMs);
    // Complete takes precedence over the too-little checks. Example: 0.4 done after 120 s gives
    // 180 s left.
    if (done >= 1)
        return 0;
    if (done < TooLittleOfTheRun || elapsed < 1)
        return -1;
    return elapsed * (1 - done) / done;
}

double RunShare::secondsLeft(int book, qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    return bookSecondsLeftLocked(m_books.at(static_cast<size_t>(book)), nowMs);
}

// Example: share 0.456 and 3700 s give "45% · about 1 h 2 min left · " and then the title. The
// share is clamped and floored, and minutes are rounded with at least 1. A negative secondsLeft
// drops the time part.
QString RunTitle(double share, double secondsLeft, const QString& title) {
    const QString dot = QStringLiteral(" \u00B7 ");
    QString text = QString::number(static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 100))) + QLatin1Char('%');
    if (secondsLeft >= 0) {
        const qint64 minutes = std::max<qint64>(1, std::llround(secondsLeft / 60));
        text += dot + (minutes < 60 ? QStringLiteral("about %1 min left").arg(minutes)
                                    : QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60));
    }
    return text + dot + title;
}

}  // namespace tonalith
