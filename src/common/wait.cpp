#include "wait.h"

#include "taskgroup.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#if defined(TONALITH_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace tonalith {
namespace {

// A call handed to the window's thread and waited for goes and comes back through a semaphore
// inside Qt, where ThreadSanitizer cannot see: these tell it that the call comes after what the
// asking thread did before, and that the asking thread goes on after the call. (The window's
// thread finds the mark without reading anything the asking thread wrote.)
#if defined(TONALITH_THREAD_SANITIZER)
char g_handOver;
void HandOver() { __tsan_release(&g_handOver); }
void TakeOver() { __tsan_acquire(&g_handOver); }
#else
void HandOver() {}
void TakeOver() {}
#endif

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
    HandOver();
    QMetaObject::invokeMethod(
        app,
        [&call] {
            TakeOver();
            call();
            HandOver();
        },
        Qt::BlockingQueuedConnection);
    TakeOver();
}

}  // namespace tonalith
