#include "conversion/runshare.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace tonalith {

RunShare::RunShare(const std::vector<qint64>& fileSizes, qint64 startMs) : m_startMs(startMs) {
    for (const qint64 size : fileSizes)
        m_books.push_back(Book{std::max<qint64>(size, 1), -1, 0, false});
}

void RunShare::textKnown(size_t book, qint64 chars) {
    std::lock_guard lock(m_mutex);
    if (book < m_books.size())
        m_books[book].chars = std::max<qint64>(chars, 0);
}

void RunShare::done(size_t book, double chars) {
    std::lock_guard lock(m_mutex);
    if (book < m_books.size())
        m_books[book].done += chars;
}

void RunShare::finished(size_t book) {
    std::lock_guard lock(m_mutex);
    if (book < m_books.size())
        m_books[book].finished = true;
}

double RunShare::shareLocked() const {
    double chars = 0, bytes = 0;
    for (const Book& book : m_books)
        if (book.chars >= 0) {
            chars += static_cast<double>(book.chars);
            bytes += static_cast<double>(book.fileSize);
        }
    const double perByte = bytes > 0 ? chars / bytes : 1.0;
    double all = 0, done = 0;
    for (const Book& book : m_books) {
        const double weight =
            book.chars >= 0 ? static_cast<double>(book.chars) : static_cast<double>(book.fileSize) * perByte;
        all += weight;
        if (book.finished)
            done += weight;
        else if (book.chars > 0)
            done += std::min(book.done, weight);
    }
    return all > 0 ? std::clamp(done / all, 0.0, 1.0) : 1.0;
}

double RunShare::share() const {
    std::lock_guard lock(m_mutex);
    return shareLocked();
}

double RunShare::secondsLeft(qint64 nowMs) const {
    const double part = share();
    const double elapsed = static_cast<double>(nowMs - m_startMs) / 1000.0;
    if (part >= 1)
        return 0;
    if (part < 0.01 || elapsed < 1)
        return -1;
    return elapsed * (1 - part) / part;
}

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
