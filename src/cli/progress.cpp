#include "cli/progress.h"

#include <algorithm>
#include <cmath>

namespace tonalith::cli {
namespace {

// Shares of a workbook's work outside its chunks: reading and cutting first, joining last.
constexpr double ReadingShare = 0.03;
constexpr double JoiningShare = 0.03;
// Speaking's part of a chunk until both speeds have been measured: encoding takes longer.
constexpr double DefaultSpeakingPortion = 0.2;
// Progress inside a stage never claims the stage complete; only its end does.
constexpr double StageCap = 0.95;

double Seconds(qint64 ms) { return ms / 1000.0; }

}  // namespace

QString Duration(double seconds) {
    const qint64 whole = std::max<qint64>(0, std::llround(seconds));
    const qint64 h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString Bar(double share, int width) {
    const int filled = std::clamp(static_cast<int>(std::floor(share * width)), 0, width);
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.')) +
           QLatin1Char(']');
}

BatchProgress::BatchProgress(const QStringList& names, const QList<qint64>& fileSizes, qint64 nowMs)
    : m_startMs(nowMs) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        Book book;
        book.name = names[i];
        book.fileSize = i < fileSizes.size() ? std::max<qint64>(fileSizes[i], 1) : 1;
        m_books.push_back(book);
    }
}

// "speaking part 3 of 10", "speaking parts 3, 4 and encoding part 2 of 10", "waiting for a
// worker (part 5 of 10 next)".
QString BatchProgress::chunkWork(const std::vector<Chunk>& chunks) {
    QStringList speaking, encoding;
    int next = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const QString number = QString::number(i + 1);
        switch (chunks[i].stage) {
        case ChunkStage::Speaking: speaking << number; break;
        case ChunkStage::Spoken:
        case ChunkStage::Encoding: encoding << number; break;
        case ChunkStage::Waiting:
            if (next == 0)
                next = static_cast<int>(i + 1);
            break;
        case ChunkStage::Done: break;
        }
    }
    const QString of = QStringLiteral(" of %1").arg(chunks.size());
    auto parts = [](const char* verb, const QStringList& numbers) {
        return QString::fromLatin1(verb) +
               (numbers.size() == 1 ? QStringLiteral(" part ") : QStringLiteral(" parts ")) +
               numbers.join(QStringLiteral(", "));
    };
    if (speaking.isEmpty() && encoding.isEmpty())
        return next > 0 ? QStringLiteral("waiting for a worker (part %1%2 next)").arg(next).arg(of)
                        : QStringLiteral("finishing its parts");
    QStringList doing;
    if (!speaking.isEmpty())
        doing << parts("speaking", speaking);
    if (!encoding.isEmpty())
        doing << parts("encoding", encoding);
    return doing.join(QStringLiteral(" and ")) + of;
}

BatchProgress::Chunk* BatchProgress::chunkLocked(int book, int chunk) {
    Book& b = m_books.at(book);
    if (chunk < 1 || chunk > static_cast<int>(b.chunks.size()))
        return nullptr;
    return &b.chunks[static_cast<size_t>(chunk - 1)];
}

void BatchProgress::reading(int book, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(book);
    b.stage = Stage::Reading;
    b.startedMs = nowMs;
}

void BatchProgress::chunked(int book, const QList<qint64>& chunkSizes, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(book);
    b.chunks.clear();
    b.totalChars = 0;
    for (qint64 size : chunkSizes) {
        b.chunks.push_back(Chunk{size, ChunkStage::Waiting, nowMs});
        b.totalChars += size;
    }
    m_bookChars += b.totalChars;
    m_bookBytes += b.fileSize;
    b.stage = Stage::Working;
}

void BatchProgress::speaking(int book, int chunk, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    if (Chunk* c = chunkLocked(book, chunk))
        *c = Chunk{c->chars, ChunkStage::Speaking, nowMs};
}

void BatchProgress::spoken(int book, int chunk, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Chunk* c = chunkLocked(book, chunk);
    if (!c || c->stage != ChunkStage::Speaking)
        return;
    m_speakChars += c->chars;
    m_speakSeconds += Seconds(nowMs - c->sinceMs);
    *c = Chunk{c->chars, ChunkStage::Spoken, nowMs};
}

void BatchProgress::encoding(int book, int chunk, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    if (Chunk* c = chunkLocked(book, chunk))
        *c = Chunk{c->chars, ChunkStage::Encoding, nowMs};
}

void BatchProgress::encoded(int book, int chunk, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Chunk* c = chunkLocked(book, chunk);
    if (!c || c->stage != ChunkStage::Encoding)
        return;
    m_encodeChars += c->chars;
    m_encodeSeconds += Seconds(nowMs - c->sinceMs);
    *c = Chunk{c->chars, ChunkStage::Done, nowMs};
}

void BatchProgress::joining(int book, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    m_books.at(book).stage = Stage::Joining;
    (void)nowMs;
}

void BatchProgress::finished(int book, bool made, qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    Book& b = m_books.at(book);
    b.stage = made ? Stage::Made : Stage::Failed;
    if (b.startedMs < 0)
        b.startedMs = nowMs;
}

double BatchProgress::speakingPortionLocked() const {
    if (m_speakChars <= 0 || m_encodeChars <= 0 || m_speakSeconds <= 0 || m_encodeSeconds <= 0)
        return DefaultSpeakingPortion;
    const double speak = m_speakSeconds / m_speakChars;
    const double encode = m_encodeSeconds / m_encodeChars;
    return speak / (speak + encode);
}

double BatchProgress::chunkShareLocked(const Chunk& chunk, qint64 nowMs) const {
    const double portion = speakingPortionLocked();
    // Progress inside a stage at the speed measured so far, never claiming the stage complete.
    auto inStage = [&](double measuredChars, double measuredSeconds) {
        if (chunk.chars <= 0 || measuredChars <= 0 || measuredSeconds <= 0)
            return 0.0;
        return std::min(StageCap, Seconds(nowMs - chunk.sinceMs) * (measuredChars / measuredSeconds) / chunk.chars);
    };
    switch (chunk.stage) {
    case ChunkStage::Waiting: return 0;
    case ChunkStage::Speaking: return portion * inStage(m_speakChars, m_speakSeconds);
    case ChunkStage::Spoken: return portion;
    case ChunkStage::Encoding: return portion + (1 - portion) * inStage(m_encodeChars, m_encodeSeconds);
    case ChunkStage::Done: return 1;
    }
    return 0;
}

double BatchProgress::shareLocked(const Book& book, qint64 nowMs) const {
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
    const double chunks = done / std::max<double>(book.totalChars, 1);
    return ReadingShare + (1 - ReadingShare - JoiningShare) * std::clamp(chunks, 0.0, 1.0);
}

double BatchProgress::weightLocked(const Book& book) const {
    if (!book.chunks.empty())
        return std::max<double>(book.totalChars, 1);
    const double perByte = m_bookBytes > 0 ? m_bookChars / m_bookBytes : 1.0;
    return std::max(book.fileSize * perByte, 1.0);
}

double BatchProgress::secondsLeftLocked(const Book& book, qint64 nowMs) const {
    if (book.stage == Stage::Made || book.stage == Stage::Failed)
        return 0;
    if (book.startedMs < 0)
        return -1;
    const double share = shareLocked(book, nowMs);
    const double elapsed = Seconds(nowMs - book.startedMs);
    if (share < 0.05 || elapsed < 1)
        return -1;
    return elapsed * (1 - share) / share;
}

BatchProgress::Counts BatchProgress::counts() const {
    std::lock_guard lock(m_mutex);
    Counts counts;
    counts.total = static_cast<int>(m_books.size());
    for (const Book& book : m_books) {
        if (book.stage == Stage::Made)
            ++counts.made;
        else if (book.stage == Stage::Failed)
            ++counts.failed;
        else if (book.stage != Stage::Waiting)
            ++counts.working;
    }
    return counts;
}

double BatchProgress::overallShare(qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    double done = 0, all = 0;
    for (const Book& book : m_books) {
        const double weight = weightLocked(book);
        done += weight * shareLocked(book, nowMs);
        all += weight;
    }
    return all > 0 ? done / all : 1;
}

double BatchProgress::share(int book, qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    return shareLocked(m_books.at(book), nowMs);
}

double BatchProgress::overallSecondsLeft(qint64 nowMs) const {
    // The work still to do at the pace of the work done so far: workbooks wait for workers
    // rather than for each other, so no single workbook's estimate bounds the batch's.
    const double share = overallShare(nowMs);
    const double elapsed = Seconds(nowMs - m_startMs);
    if (share >= 1)
        return 0;
    if (share < 0.02 || elapsed < 1)
        return -1;
    return elapsed * (1 - share) / share;
}

double BatchProgress::secondsLeft(int book, qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    return secondsLeftLocked(m_books.at(book), nowMs);
}

QStringList BatchProgress::lines(qint64 nowMs) const {
    const Counts c = counts();
    const double overall = overallShare(nowMs);
    const double overallLeft = overallSecondsLeft(nowMs);
    QString head = QStringLiteral("%1 %2%  %3 of %4 done")
                       .arg(Bar(overall, 20))
                       .arg(static_cast<int>(std::floor(overall * 100)), 3)
                       .arg(c.made + c.failed)
                       .arg(c.total);
    if (c.failed > 0)
        head += QStringLiteral(" (%1 failed)").arg(c.failed);
    if (overall < 1)
        head += overallLeft >= 0 ? QStringLiteral(", about %1 left").arg(Duration(overallLeft))
                                 : QStringLiteral(", estimating time left");
    QStringList result{head};

    std::lock_guard lock(m_mutex);
    for (const Book& book : m_books) {
        QString doing;
        switch (book.stage) {
        case Stage::Reading: doing = QStringLiteral("reading"); break;
        case Stage::Working: doing = chunkWork(book.chunks); break;
        case Stage::Joining: doing = QStringLiteral("joining the parts"); break;
        default: continue;
        }
        const double left = secondsLeftLocked(book, nowMs);
        result << QStringLiteral("  %1 %2%  %3: %4%5")
                      .arg(Bar(shareLocked(book, nowMs), 10))
                      .arg(static_cast<int>(std::floor(shareLocked(book, nowMs) * 100)), 3)
                      .arg(book.name, doing, left >= 0 ? QStringLiteral(", %1 left").arg(Duration(left)) : QString());
    }
    return result;
}

}  // namespace tonalith::cli
