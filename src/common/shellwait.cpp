#include "common/shellwait.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/wait.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace tonalith {

int RoundHalfEven(double value) {
    double rounded = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    return static_cast<int>(rounded);
}

StartedChild StartChild(const QString& program, const QStringList& arguments) {
    StartedChild started;
    started.child = processRunner().start(program, arguments, &started.error);
    if (!started.child) {
        const int number = PathExists(program) ? FailureNumber::PermissionDenied : FailureNumber::FileNotFound;
        started.startFailure = ObjectErrorBase + number;
    }
    return started;
}

namespace {

class Task final : public ChildProcess {
public:
    explicit Task(std::function<void()> work) {
        m_thread = std::thread([this, work = std::move(work)] {
            int code = 0;
            try {
                work();
            } catch (...) {
                code = 1;
            }
            std::lock_guard lock(m_mutex);
            m_code = code;
            m_ended = true;
            m_endedSignal.notify_all();
        });
    }
    ~Task() override { m_thread.join(); }

    bool waitForEnd(int ms) override {
        std::unique_lock lock(m_mutex);
        return m_endedSignal.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return m_ended; });
    }
    int exitCode() const override {
        std::lock_guard lock(m_mutex);
        return m_code;
    }
    // Work of our own cannot be cut off half-way; it ends when it is done.
    void kill() override {}

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_endedSignal;
    bool m_ended = false;
    int m_code = 0;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<ChildProcess> StartTask(std::function<void()> work) { return std::make_unique<Task>(std::move(work)); }

bool PollChild(ChildProcess& child, int ms) {
    if (!OnMainThread())
        return child.waitForEnd(ms);
    // On the window's thread the wait is cut into slices with the events handled between them.
    constexpr int Slice = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        YieldEvents();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (child.waitForEnd(static_cast<int>(std::clamp<long long>(left.count(), 0, Slice))))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

int ShellAndTick(const QString& program, const QStringList& arguments, const std::function<void()>& tick) {
    StartedChild started = StartChild(program, arguments);
    if (!started.child)
        return started.startFailure;
    bool ended = false;
    do {
        ended = PollChild(*started.child, PollMilliseconds);
        if (tick)
            tick();
    } while (!ended);
    return started.child->exitCode();
}

int ShellAndWait(StartedChild started, WaitBar* bar, const QString& caption, int startValue, int fileCount) {
    if (!started.child)
        return started.startFailure;
    int polls = 0;
    bool ended = false;
    do {
        ended = PollChild(*started.child, PollMilliseconds);
        if (!bar)
            continue;
        ++polls;
        if (polls < 50)
            continue;
        const int waited = polls - 50;
        bar->setText(caption + (caption.isEmpty() ? QString() : QStringLiteral(", ")) +
                     QStringLiteral("Please wait.. ") + QString::number(waited));
        if (waited % 150 == 0) {
            if (fileCount == 0)
                throw Failure(QStringLiteral("Division by zero"), 11);
            const int step = RoundHalfEven(100.0 / fileCount / 10.0);
            const int cap = RoundHalfEven(100.0 / fileCount + startValue - step);
            const double value = static_cast<double>(waited) / 150.0 * step + startValue;
            bar->setValue(value >= cap ? static_cast<double>(cap) : value);
        }
    } while (!ended);
    if (bar)
        bar->setText(caption.isEmpty() ? QStringLiteral("Progress Bar") : caption);
    return started.child->exitCode();
}

int ShellAndWait(const QString& program, const QStringList& arguments, WaitBar* bar, const QString& caption,
                 int startValue, int fileCount) {
    return ShellAndWait(StartChild(program, arguments), bar, caption, startValue, fileCount);
}

}  // namespace tonalith
