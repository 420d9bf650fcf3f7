#pragma once
// The batch's workers: speaking a chunk and encoding one each take a worker while they run, and
// there are no more workers than the batch may use (--jobs), however many workbooks and chunks
// are at work. Workers are handed out in the order they were asked for, so a small workbook
// started behind a large one gets its turns between the large one's chunks instead of after
// all of them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tonalith::cli {

class WorkerSlots {
public:
    explicit WorkerSlots(int count) : m_free(count > 0 ? count : 1) {}

    // A worker, held until the object goes.
    class Held {
    public:
        explicit Held(WorkerSlots& pool) : m_pool(pool) { m_pool.take(); }
        ~Held() { m_pool.give(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        WorkerSlots& m_pool;
    };

private:
    void take() {
        std::unique_lock lock(m_mutex);
        const uint64_t ticket = m_nextTicket++;
        m_waiting.push_back(ticket);
        m_changed.wait(lock, [&] { return m_free > 0 && m_waiting.front() == ticket; });
        m_waiting.pop_front();
        --m_free;
        m_changed.notify_all();  // the next in line may find a worker free too
    }
    void give() {
        std::lock_guard lock(m_mutex);
        ++m_free;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free;
    uint64_t m_nextTicket = 0;
    std::deque<uint64_t> m_waiting;
};

}  // namespace tonalith::cli
