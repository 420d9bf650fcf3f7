#pragma once
// Ctrl-C (SIGINT), SIGTERM and a closed terminal (SIGHUP) as something to wait for: the
// handler only writes the signal's number into a pipe, and the program's own thread reads it
// there (by waiting, or through a notifier on descriptor()) and stops the work itself.

namespace tonalith {

class StopSignals {
public:
    // Installs the handlers; the earlier ones come back when the object ends. One object at a
    // time: the handlers share one pipe. Throws Failure when the pipe cannot be made.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits up to ms milliseconds for a signal; its number, or 0 when none came.
    int wait(int ms);
    // The pipe's reading end: readable when a signal has come.
    int descriptor() const;
};

}  // namespace tonalith
