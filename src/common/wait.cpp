#include "wait.h"

#include "taskgroup.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tonalith {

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
    QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

}  // namespace tonalith
