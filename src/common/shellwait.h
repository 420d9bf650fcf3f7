#pragma once
// Waiting for child processes while the window stays alive: the encoder's wait ticks the run's
// caption on every poll; the join's wait shows a growing counter and slowly advances the bar.
// Polls are 100 milliseconds apart, but a wait returns as soon as its child ends.

#include "common/process.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tonalith {

// Added to a failure's number to form the result of a child that could not be started.
inline constexpr int ObjectErrorBase = -2147221504;
inline constexpr int PollMilliseconds = 100;

// Rounds to the nearest integer, halves to the even neighbour. Throws Failure "Overflow"
// outside the signed 32-bit range.
int RoundHalfEven(double value);

// What the join's wait shows its progress on: a bar with a caption and a real value.
class WaitBar {
public:
    virtual ~WaitBar() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setValue(double value) = 0;
};

// A started child, or the start-failure result when it could not be started.
struct StartedChild {
    std::unique_ptr<ChildProcess> child;
    int startFailure = 0;
    QString error;
};
StartedChild StartChild(const QString& program, const QStringList& arguments);

// Work of the program's own on a worker thread, watched like a child process: its exit code is
// 0 when the work completed and 1 when it threw.
std::unique_ptr<ChildProcess> StartTask(std::function<void()> work);

// Waits up to ms milliseconds for the child to end; on the window's thread the events keep
// flowing meanwhile. True as soon as the child has ended.
bool PollChild(ChildProcess& child, int ms);

// Runs the program and waits for it, calling tick after every poll (the pass that finds the
// child ended included). Returns the exit code or the start-failure result.
int ShellAndTick(const QString& program, const QStringList& arguments, const std::function<void()>& tick);

// Waits for a started child. With a bar, from the 50th poll on the bar's text becomes the
// caption, ", " (when the caption is not empty), "Please wait.. " and the polls past 50; every
// 150 polls the value advances by one step of 100 / fileCount / 10 from startValue, capped at
// 100 / fileCount + startValue - step. At the end the bar shows the caption again ("Progress
// Bar" when it is empty). Returns the exit code, or the start-failure result at once.
int ShellAndWait(StartedChild started, WaitBar* bar, const QString& caption, int startValue, int fileCount);
int ShellAndWait(const QString& program, const QStringList& arguments, WaitBar* bar, const QString& caption,
                 int startValue, int fileCount);

}  // namespace tonalith
