/*
 * Turns poll counts into the caption text and bar value shown while a join runs, with its own
 * half-to-even rounding.
 */
#include "conversion/joinwait.h"

#include "common/failure.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tonalith {

int RoundHalfEven(double value) {
    double rounded = std::round(value);  // halves away from zero
    // Exact halves use twice the rounded half instead: 2.5 gives 2*round(1.25) = 2, and -2.5 gives
    // -2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    // Written negated so that NaN, which fails both comparisons, also throws.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    return static_cast<int>(rounded);
}

JoinWait::JoinWait(QString caption, int startValue, int fileCount)
    : m_caption(std::move(caption)), m_startValue(startValue), m_fileCount(fileCount) {}

JoinWait::Shown JoinWait::poll() {
    Shown shown;
    ++m_polls;
    if (m_polls < 50)
        return shown;
    const int waited = m_polls - 50;
    shown.text = m_caption + (m_caption.isEmpty() ? QString() : QStringLiteral(", ")) +
                 QStringLiteral("Please wait.. ") + QString::number(waited);
    // With fileCount 4 and startValue 20, step is RoundHalfEven(2.5) = 2 and cap is
    // RoundHalfEven(43) = 43. Waited 0 shows 20, and waited 150 shows 22.
    if (waited % 150 == 0) {
        // The check runs only on advancing polls, so earlier polls succeed even with no workbooks.
        if (m_fileCount == 0)
            throw Failure(QStringLiteral("Division by zero"), 11);
        const int step = RoundHalfEven(100.0 / m_fileCount / 10.0);
        const int cap = RoundHalfEven(100.0 / m_fileCount + m_startValue - step);
        const double value = static_cast<double>(waited) / 150.0 * step + m_startValue;
        shown.value = value >= cap ? static_cast<double>(cap) : value;
    }
    return shown;
}

QString JoinWait::endText() const { return m_caption.isEmpty() ? QStringLiteral("Progress Bar") : m_caption; }

}  // namespace tonalith
