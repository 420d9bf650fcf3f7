#include "common/taskgroup.h"

#include "common/wait.h"
#include "common/workcontext.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <utility>

namespace tonalith {

// Whether a group was asked to stop, and what is to be done when it is: children to end,
// groups made inside its tasks to stop.
class StopState {
public:
    bool stopping() const { return m_stopping.load(); }

    void stop() {
        // The calls run under the lock, so that one being removed is never run after its removal.
        std::lock_guard lock(m_mutex);
        if (m_stopping.exchange(true))
            return;
        for (const auto& [ticket, call] : m_calls)
            call();
    }

    // Runs call when the group is stopped; at once, returning -1, when it already is.
    int add(std::function<void()> call) {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            call();
            return -1;
        }
        const int ticket = m_next++;
        m_calls.emplace(ticket, std::move(call));
        return ticket;
    }

    void remove(int ticket) {
        std::lock_guard lock(m_mutex);
        m_calls.erase(ticket);
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_stopping{false};
    std::map<int, std::function<void()>> m_calls;
    int m_next = 0;
};

namespace {
// The stop state of the group whose task the current thread runs.
thread_local std::shared_ptr<StopState> t_stop;
}  // namespace

bool StopRequested() { return t_stop && t_stop->stopping(); }

void ThrowIfStopped() {
    if (StopRequested())
        throw Stopped();
}

OnStop::OnStop(std::function<void()> onStop) : m_state(t_stop) {
    if (m_state)
        m_ticket = m_state->add(std::move(onStop));
}

OnStop::~OnStop() {
    if (m_state && m_ticket >= 0)
        m_state->remove(m_ticket);
}

TaskGroup::TaskGroup()
    : m_ownerEvents(QCoreApplication::instance() && OnMainThread() ? QAbstractEventDispatcher::instance() : nullptr),
      m_stop(std::make_shared<StopState>()),
      m_parent(t_stop) {
    if (m_parent)
        m_parentTicket = m_parent->add([stop = m_stop] { stop->stop(); });
}

TaskGroup::~TaskGroup() {
    if (running() > 0)
        stop();
    for (auto& [task, thread] : m_threads)
        thread.join();
    if (m_parent && m_parentTicket >= 0)
        m_parent->remove(m_parentTicket);
}

void TaskGroup::stop() { m_stop->stop(); }

bool TaskGroup::stopping() const { return m_stop->stopping(); }

int TaskGroup::start(std::function<void()> work) {
    Q_ASSERT(std::this_thread::get_id() == m_owner);
    std::lock_guard lock(m_mutex);
    const int task = m_started++;
    m_threads.emplace(task,
                      std::thread([this, task, work = std::move(work), context = CurrentWorkContext(), stop = m_stop] {
                          std::exception_ptr failure;
                          {
                              const ScopedWorkContext inherited(context);
                              t_stop = stop;
                              try {
                                  work();
                              } catch (...) {
                                  failure = std::current_exception();
                              }
                              t_stop.reset();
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
    std::vector<Ended> ended;
    if (m_ownerEvents) {
        // On the window's thread the wait sleeps in its event loop, so that the window's events,
        // and calls other threads hand to it, are handled the moment they come. A task's end
        // wakes the loop; a wake-up that comes before the loop sleeps keeps it from sleeping.
        bool due = false;
        QTimer deadline;
        if (ms >= 0) {
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, [&due] { due = true; });
            deadline.start(ms);
        }
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_ended.empty() || due) {
                    ended.swap(m_ended);
                    break;
                }
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        std::unique_lock lock(m_mutex);
        const auto anyEnded = [this] { return !m_ended.empty(); };
        if (ms < 0)
            m_changed.wait(lock, anyEnded);
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(ms), anyEnded);
        ended.swap(m_ended);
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
