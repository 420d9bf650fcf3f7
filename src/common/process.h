#pragma once
// The one way the program starts child processes: a program and an argument list, never a
// shell and never a command string.

#include <QString>
#include <QStringList>

#include <memory>

namespace tonalith {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Waits up to ms milliseconds; true as soon as the child has ended (also when it ended
    // before): the child's end wakes the wait. Called on the thread that started the child.
    virtual bool waitForEnd(int ms) = 0;
    // The exit code once ended; a child killed by a signal gives -1.
    virtual int exitCode() const = 0;
    // The signal that ended the child (a crash, or kill()); 0 when it exited by itself.
    virtual int endSignal() const { return 0; }
    // Ends the child at once.
    virtual void kill() = 0;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts program with arguments; nullptr with *error set when it cannot be started.
    // The child's standard input is empty and its output is discarded.
    virtual std::unique_ptr<ChildProcess> start(const QString& program, const QStringList& arguments,
                                                QString* error) = 0;
};

ProcessRunner& processRunner();
void installProcessRunner(ProcessRunner* runner);

// Kills every child still running; for the moment the program ends.
void EndAllChildren();

// Added to a failure's number to form the result of a child that could not be started.
inline constexpr int ObjectErrorBase = -2147221504;
// How often a wait for a child looks up from it (a watchdog at the child's output, the caption's
// count); a child's end wakes the wait at once.
inline constexpr int PollMilliseconds = 100;

// A started child, or the start-failure result when it could not be started.
struct StartedChild {
    std::unique_ptr<ChildProcess> child;
    int startFailure = 0;
    QString error;
};
// Starts the program through the runner. A child started inside a task ends when the task's
// group is stopped (taskgroup.h).
StartedChild StartChild(const QString& program, const QStringList& arguments);

}  // namespace tonalith
