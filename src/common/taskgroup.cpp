#include "common/taskgroup.h"

#include "common/wait.h"
#include "common/workcontext.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace tonalith {

TaskGroup::TaskGroup()
    : m_ownerEvents(QCoreApplication::instance() && OnMainThread() ? QAbstractEventDispatcher::instance() : nullptr) {}

TaskGroup::~TaskGroup() {
    for (auto& [task, thread] : m_threads)
        thread.join();
}

int TaskGroup::start(std::function<void()> work) {
    Q_ASSERT(std::this_thread::get_id() == m_owner);
    std::lock_guard lock(m_mutex);
    const int task = m_started++;
    m_threads.emplace(task, std::thread([this, task, work = std::move(work), context = CurrentWorkContext()] {
                          std::exception_ptr failure;
                          {
                              const ScopedWorkContext inherited(context);
                              try {
                                  work();
                              } catch (...) {
                                  failure = std::current_exception();
                              }
                          }
                          {
                              std::lock_guard ended(m_mutex);
                              m_ended.push_back({task, failure});
                              m_changed.notify_all();
                          }
                          // The group outlives this thread (it joins it), and so does its thread.
                          if (m_ownerEvents)
                              m_ownerEvents->wakeUp();
                      }));
    return task;
}

std::vector<TaskGroup::Ended> TaskGroup::wait(int ms) {
    Q_ASSERT(std::this_thread::get_id() == m_owner);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    // On the window's thread the wait sleeps in its event loop, so that the window's events, and
    // calls other threads hand to it, are handled the moment they come; a task's end wakes it.
    // The short timer only bounds the sleep should a wake-up be missed.
    const bool events = m_ownerEvents != nullptr;
    std::vector<Ended> ended;
    for (;;) {
        if (events)
            YieldEvents();
        {
            std::unique_lock lock(m_mutex);
            if (!events)
                m_changed.wait_until(lock, deadline, [this] { return !m_ended.empty(); });
            if (!m_ended.empty() || Clock::now() >= deadline) {
                ended.swap(m_ended);
                break;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(static_cast<int>(std::clamp<long long>(left, 0, 10)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The threads of ended tasks have nothing left to do but return.
    for (const Ended& task : ended) {
        std::thread thread;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_threads.find(task.task);
            thread = std::move(found->second);
            m_threads.erase(found);
        }
        thread.join();
    }
    return ended;
}

int TaskGroup::running() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

}  // namespace tonalith
