#pragma once
// What the run shows while it waits for the join of a workbook's parts, poll by poll (a poll
// every PollMilliseconds, the pass that finds the join ended included): a growing counter in the
// caption, and a bar that creeps on so that a long join does not look stuck.

#include <QString>

#include <optional>

namespace tonalith {

// Rounds to the nearest integer, halves to the even neighbour. Throws Failure "Overflow"
// outside the signed 32-bit range.
int RoundHalfEven(double value);

class JoinWait {
public:
    // caption and startValue: the bar's text and value as the join began; fileCount: the
    // number of workbooks in the run.
    JoinWait(QString caption, int startValue, int fileCount);

    struct Shown {
        std::optional<QString> text;
        std::optional<double> value;
    };
    // One poll. From the 50th poll on the text becomes the caption, ", " (when the caption is not
    // empty), "Please wait.. " and the polls past 50; every 150 polls the value advances by one
    // step of 100 / fileCount / 10 from startValue, capped at 100 / fileCount + startValue - step.
    // Throws Failure "Division by zero" when it would advance with no workbooks.
    Shown poll();
    // The text once the join has ended: the caption again ("Progress Bar" when it is empty).
    QString endText() const;

private:
    const QString m_caption;
    const int m_startValue;
    const int m_fileCount;
    int m_polls = 0;
};

}  // namespace tonalith
