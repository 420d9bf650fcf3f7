#include "wait.h"

#include "taskgroup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#if defined(TONALITH_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace tonalith {
namespace {

// A call handed to the window's thread travels inside Qt's event queue, whose lock ThreadSanitizer
// cannot see: these tell it that the call, made whole before it is posted, comes after what the
// asking thread did before. (The window's thread finds the mark without reading anything the
// asking thread wrote.) The answer comes back through a lock it does see.
#if defined(TONALITH_THREAD_SANITIZER)
char g_handOver;
void HandOver() { __tsan_release(&g_handOver); }
void TakeOver() { __tsan_acquire(&g_handOver); }
#else
void HandOver() {}
void TakeOver() {}
#endif

// Whether a call handed over has run; shared by the event and the thread that waits for it, so
// that neither outlives what the other still touches.
struct CallDone {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
};

class CallEvent : public QEvent {
public:
    CallEvent(const std::function<void()>& call, std::shared_ptr<CallDone> done)
        : QEvent(type()), m_call(call), m_done(std::move(done)) {}

    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    // Qt deletes the event once it has been delivered, or unrun when its queue is dropped; either
    // way, and whatever the call threw, the thread that waits goes on.
    ~CallEvent() override {
        const std::lock_guard lock(m_done->mutex);
        m_done->done = true;
        m_done->ran.notify_one();
    }

    void run() { m_call(); }

private:
    const std::function<void()>& m_call;
    std::shared_ptr<CallDone> m_done;
};

// Receives the calls on the window's thread.
class MainThreadCalls : public QObject {
public:
    bool event(QEvent* event) override {
        TakeOver();  // before the event is read at all
        if (event->type() != CallEvent::type())
            return QObject::event(event);
        static_cast<CallEvent*>(event)->run();
        return true;
    }
};

MainThreadCalls* CallReceiver(QCoreApplication* app) {
    // Made by whichever thread asks first, then given to the window's thread for good.
    static MainThreadCalls* const receiver = [app] {
        auto* made = new MainThreadCalls;
        made->moveToThread(app->thread());
        return made;
    }();
    return receiver;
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

void RunAndWait(const std::function<void()>& work, const std::function<void()>& onPoll, int pollMs) {
    // A group of one: the task runs in the caller's work context, and the wait lets the
    // window's events through.
    TaskGroup task;
    task.start(work);
    for (;;) {
        const std::vector<TaskGroup::Ended> ended = task.wait(pollMs);
        if (!ended.empty()) {
            YieldEvents();
            if (ended.front().failure)
                std::rethrow_exception(ended.front().failure);
            return;
        }
        if (onPoll)
            onPoll();
    }
}

void RunOnMainThread(const std::function<void()>& call) {
    auto* app = QCoreApplication::instance();
    if (!app || OnMainThread()) {
        call();
        return;
    }
    auto done = std::make_shared<CallDone>();
    auto* event = new CallEvent(call, done);
    HandOver();
    QCoreApplication::postEvent(CallReceiver(app), event);
    std::unique_lock lock(done->mutex);
    done->ran.wait(lock, [&] { return done->done; });
}

}  // namespace tonalith
