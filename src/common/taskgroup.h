#pragma once
// The one way the program runs work of its own and waits for it: each piece of work is a task
// on a thread of its own, started and watched from one thread. A task runs in the starting
// thread's work context (so whatever it tells is told of the right workbook), hands back what it
// threw, and can be stopped: a stopped group ends the children its tasks started, and a task
// finds out with StopRequested() or ThrowIfStopped(). A wait on the window's thread sleeps in
// the window's event loop and wakes the moment a task ends; elsewhere it sleeps on a condition.

#include "common/failure.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractEventDispatcher;

namespace tonalith {

class StopState;

class TaskGroup {
public:
    TaskGroup();
    // Stops the tasks still running and waits for them.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts the work on a thread of its own; returns its number, counted from 0.
    int start(std::function<void()> work);

    struct Ended {
        int task;
        std::exception_ptr failure;  // what the work threw, or null
    };
    // Waits up to ms milliseconds (for ever when ms is negative) for tasks to end; returns those
    // that ended since the last call, in the order they ended, at once when there are some. On
    // the window's thread the window's events, and calls handed to it, are handled meanwhile.
    std::vector<Ended> wait(int ms);
    // Tasks started and not yet returned by wait().
    int running() const;

    // Asks every task to stop, also those started later: the children they started (and start)
    // are ended at once, and so are the groups made inside them. Callable from any thread.
    void stop();
    bool stopping() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, std::thread> m_threads;
    std::vector<Ended> m_ended;
    int m_started = 0;
    // Tasks are started and their ends taken in on the thread that made the group.
    const std::thread::id m_owner = std::this_thread::get_id();
    // The window's event loop when the group was made on its thread: it then waits in it.
    QAbstractEventDispatcher* const m_ownerEvents;
    const std::shared_ptr<StopState> m_stop;
    // The group of the task this one was made in, whose stop stops this one too.
    std::shared_ptr<StopState> m_parent;
    int m_parentTicket = -1;  // the request that a stop of the enclosing task's group stops this one
};

// Inside a task: whether its group (or a group around it) has been asked to stop. False outside
// every task.
bool StopRequested();
// Throws Stopped when StopRequested().
void ThrowIfStopped();

// Runs onStop (on the thread that stops the group, so it must be quick and thread-safe, like a
// signal sent to a child) when the current task's group is asked to stop while this object
// lives; at once when it already was. Does nothing outside every task.
class OnStop {
public:
    explicit OnStop(std::function<void()> onStop);
    ~OnStop();
    OnStop(const OnStop&) = delete;
    OnStop& operator=(const OnStop&) = delete;

private:
    std::shared_ptr<StopState> m_state;
    int m_ticket = -1;
};

}  // namespace tonalith
