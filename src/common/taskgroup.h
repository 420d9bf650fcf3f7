#pragma once
// Work of the program's own on threads of its own, several at once, watched from one thread:
// the run starts a task for each chunk it speaks or encodes and takes the results in as they
// come, while its events keep flowing. Each task runs in the starting thread's work context,
// so whatever it tells is told of the right workbook.

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractEventDispatcher;

namespace tonalith {

class TaskGroup {
public:
    TaskGroup();
    // Waits for every task still running.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts the work on a thread of its own; returns its number, counted from 0.
    int start(std::function<void()> work);

    struct Ended {
        int task;
        std::exception_ptr failure;  // what the work threw, or null
    };
    // Waits up to ms milliseconds for tasks to end (on the window's thread the events flow
    // meanwhile); returns those that ended since the last call, in the order they ended, at once
    // when there are some.
    std::vector<Ended> wait(int ms);
    // Tasks started and not yet returned by wait().
    int running() const;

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
};

}  // namespace tonalith
