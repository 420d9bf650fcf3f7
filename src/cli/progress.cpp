#include "cli/progress.h"

#include <algorithm>
#include <cmath>

namespace tonalith::cli {
namespace {

// One size for each workbook named; one byte for a workbook whose size was not given.
QList<qint64> SizeOfEach(const QStringList& names, const QList<qint64>& fileSizes) {
    QList<qint64> sizes;
    for (qsizetype i = 0; i < names.size(); ++i)
        sizes << fileSizes.value(i, 1);
    return sizes;
}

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
    : m_names(names), m_share(SizeOfEach(names, fileSizes), nowMs) {}

// "speaking part 3 of 10", "speaking parts 3, 4 and encoding part 2 of 10", "waiting for a
// worker (part 5 of 10 next)".
QString BatchProgress::chunkWork(const std::vector<RunShare::ChunkStage>& chunks) {
    using ChunkStage = RunShare::ChunkStage;
    QStringList speaking, encoding;
    int next = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const QString number = QString::number(i + 1);
        switch (chunks[i]) {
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

BatchProgress::Counts BatchProgress::counts() const {
    Counts counts;
    counts.total = m_share.count();
    for (int book = 0; book < counts.total; ++book) {
        const Stage stage = m_share.stage(book);
        if (stage == Stage::Made)
            ++counts.made;
        else if (stage == Stage::Failed)
            ++counts.failed;
        else if (stage != Stage::Waiting)
            ++counts.working;
    }
    return counts;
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

    for (int book = 0; book < m_share.count(); ++book) {
        QString doing;
        switch (m_share.stage(book)) {
        case Stage::Reading: doing = QStringLiteral("reading"); break;
        case Stage::Working: doing = chunkWork(m_share.chunkStages(book)); break;
        case Stage::Joining: doing = QStringLiteral("joining the parts"); break;
        default: continue;
        }
        const double share = m_share.share(book, nowMs);
        const double left = m_share.secondsLeft(book, nowMs);
        result << QStringLiteral("  %1 %2%  %3: %4%5")
                      .arg(Bar(share, 10))
                      .arg(static_cast<int>(std::floor(share * 100)), 3)
                      .arg(m_names[book], doing,
                           left >= 0 ? QStringLiteral(", %1 left").arg(Duration(left)) : QString());
    }
    return result;
}

}  // namespace tonalith::cli
