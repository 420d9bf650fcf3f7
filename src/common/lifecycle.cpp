#include "lifecycle.h"

#include "process.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tonalith {
namespace {
std::mutex g_mutex;
std::map<int, std::function<void()>> g_cleanups;
int g_nextTicket = 1;
}  // namespace

int AddEndCleanup(std::function<void()> cleanup) {
    std::lock_guard lock(g_mutex);
    const int ticket = g_nextTicket++;
    g_cleanups.emplace(ticket, std::move(cleanup));
    return ticket;
}

void RemoveEndCleanup(int ticket) {
    std::lock_guard lock(g_mutex);
    g_cleanups.erase(ticket);
}

void EndProgramNow(int exitCode) {
    EndAllChildren();
    std::map<int, std::function<void()>> cleanups;
    {
        std::lock_guard lock(g_mutex);
        cleanups.swap(g_cleanups);
    }
    for (auto& [ticket, cleanup] : cleanups) {
        try {
            cleanup();
        } catch (...) {}
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace tonalith
