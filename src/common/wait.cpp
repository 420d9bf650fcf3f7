#include "wait.h"

#include "common/failure.h"
#include "common/taskgroup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <exception>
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

// How a call handed over ended; shared by the event and the thread that waits for it, so that
// neither outlives what the other still touches.
struct CallDone {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool ran = false;
    std::exception_ptr failure;
};

class CallEvent : public QEvent {
public:
    // done is null for a posted call, which nobody waits for.
    CallEvent(std::function<void()> call, std::shared_ptr<CallDone> done)
        : QEvent(type()), m_call(std::move(call)), m_done(std::move(done)) {}

    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    // Qt deletes the event once it has been delivered, or unrun when its queue is dropped; either
    // way the thread that waits goes on.
    ~CallEvent() override {
        if (!m_done)
            return;
        const std::lock_guard lock(m_done->mutex);
        m_done->done = true;
        m_done->ran = m_ran;
        m_done->failure = m_failure;
        m_done->changed.notify_one();
    }

    // A failure goes back to the thread that waits, never into Qt's event delivery, which
    // would end the program.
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

void RunAndWait(std::function<void()> work) {
    TaskGroup task;
    task.start(std::move(work));
    const std::vector<TaskGroup::Ended> ended = task.wait(-1);
    YieldEvents();
    if (ended.front().failure)
        std::rethrow_exception(ended.front().failure);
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
    done->changed.wait(lock, [&] { return done->done; });
    if (done->failure)
        std::rethrow_exception(done->failure);
    if (!done->ran)
        throw Failure(QStringLiteral("The window closed before it could answer."));
}

void PostToMainThread(std::function<void()> call) {
    auto* app = QCoreApplication::instance();
    if (!app || OnMainThread()) {
        try {
            call();
        } catch (...) {}
        return;
    }
    auto* event = new CallEvent(std::move(call), nullptr);
    HandOver();
    QCoreApplication::postEvent(CallReceiver(app), event);
}

}  // namespace tonalith
