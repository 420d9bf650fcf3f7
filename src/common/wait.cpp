#include "wait.h"

#include "common/failure.h"
#include "common/taskgroup.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace tonalith {
namespace {

// How a call handed over ended; shared by the call and the thread that waits for it, so that
// neither outlives what the other still touches.
struct CallDone {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool ran = false;
    std::exception_ptr failure;
};

class Call {
public:
    // done is null for a posted call, which nobody waits for.
    Call(std::function<void()> call, std::shared_ptr<CallDone> done)
        : m_call(std::move(call)), m_done(std::move(done)) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Run or dropped unrun, the thread that waits goes on.
    ~Call() {
        if (!m_done)
            return;
        const std::lock_guard lock(m_done->mutex);
        m_done->done = true;
        m_done->ran = m_ran;
        m_done->failure = m_failure;
        m_done->changed.notify_one();
    }

    // A failure goes back to the thread that waits, never into the event loop, which would end
    // the program.
    void run() {
        m_ran = true;
        try {
            m_call();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

private:
    std::function<void()> m_call;
    std::shared_ptr<CallDone> m_done;
    bool m_ran = false;
    std::exception_ptr m_failure;
};

// The calls on their way to the window's thread. They wait in a queue of the program's own,
// under a lock ThreadSanitizer sees, and an eventfd wakes whichever event loop the window's
// thread is in (a modal dialog's included) through a notifier. Qt's own event queue is not used
// from other threads: its lock is one the sanitizer cannot see.
struct CallQueue {
    std::mutex mutex;
    std::deque<std::unique_ptr<Call>> calls;
    bool open = false;  // a receiver is there to run them
    int wake = -1;
};

CallQueue& Queue() {
    static CallQueue queue;
    return queue;
}

// Runs the calls on the window's thread, one at a time and in order: a call that opens a dialog
// lets the dialog's event loop run the calls behind it.
class MainThreadCalls final : public QObject {
public:
    explicit MainThreadCalls(QCoreApplication* app) : QObject(app) {
        CallQueue& queue = Queue();
        const std::lock_guard lock(queue.mutex);
        if (queue.wake < 0)
            queue.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (queue.wake < 0)
            return;  // no calls can come: every one is dropped
        m_notifier = new QSocketNotifier(queue.wake, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [] { RunPending(); });
        queue.open = true;
    }

    // The application ends: what was not run is dropped, and its callers go on; later calls are
    // dropped as they come.
    ~MainThreadCalls() override {
        {
            CallQueue& queue = Queue();
            const std::lock_guard lock(queue.mutex);
            queue.open = false;
        }
        DropCallsToMainThread();
    }

    static void RunPending() {
        CallQueue& queue = Queue();
        eventfd_t count = 0;
        ::eventfd_read(queue.wake, &count);
        for (;;) {
            std::unique_ptr<Call> call;
            {
                const std::lock_guard lock(queue.mutex);
                if (queue.calls.empty())
                    return;
                call = std::move(queue.calls.front());
                queue.calls.pop_front();
            }
            call->run();
        }
    }

private:
    QSocketNotifier* m_notifier = nullptr;
};

// Every application gets its receiver as it is made, on the window's thread.
void MakeReceiver() { new MainThreadCalls(QCoreApplication::instance()); }
Q_COREAPP_STARTUP_FUNCTION(MakeReceiver)

void Post(std::unique_ptr<Call> call) {
    CallQueue& queue = Queue();
    {
        const std::lock_guard lock(queue.mutex);
        if (!queue.open)
            return;  // dropped: call goes, and its caller with it
        queue.calls.push_back(std::move(call));
    }
    ::eventfd_write(queue.wake, 1);
}

}  // namespace

bool OnMainThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void YieldEvents() {
    if (QCoreApplication::instance() && OnMainThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunAndWait(std::function<void()> work) {
    TaskGroup task;
    task.start(std::move(work));
    const std::vector<TaskGroup::Ended> ended = task.wait(-1);
    YieldEvents();
    if (ended.front().failure)
        std::rethrow_exception(ended.front().failure);
}

void RunOnMainThread(const std::function<void()>& call) {
    if (OnMainThread()) {
        call();
        return;
    }
    auto done = std::make_shared<CallDone>();
    Post(std::make_unique<Call>(call, done));
    std::unique_lock lock(done->mutex);
    done->changed.wait(lock, [&] { return done->done; });
    if (done->failure)
        std::rethrow_exception(done->failure);
    if (!done->ran)
        throw Failure(QStringLiteral("The window closed before it could answer."));
}

void PostToMainThread(std::function<void()> call) {
    if (OnMainThread()) {
        try {
            call();
        } catch (...) {}
        return;
    }
    Post(std::make_unique<Call>(std::move(call), nullptr));
}

void DropCallsToMainThread() {
    std::deque<std::unique_ptr<Call>> dropped;
    CallQueue& queue = Queue();
    {
        const std::lock_guard lock(queue.mutex);
        dropped.swap(queue.calls);
    }
    // Their callers go on as the calls go, outside the lock.
}

}  // namespace tonalith
