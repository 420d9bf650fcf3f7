#pragma once
// Keeping the window alive while long work runs, and reaching the window's thread from others.
// Work is waited for through a task group (taskgroup.h), the program's one way to run and wait.

#include <functional>
#include <optional>
#include <utility>

namespace tonalith {

// Lets the window process its pending events. Does nothing off the window's thread, so
// shared code may call it from workers.
void YieldEvents();
// True on the thread that owns the application object (or when there is none).
bool OnMainThread();

// Runs work as a task of its own and waits for it; on the window's thread the window's events
// are handled meanwhile. A failure of the work is thrown again here, so the caller's trap sees
// it as its own statement's failure. The task runs in the caller's work context (workcontext.h)
// and stops when the caller's own task is stopped.
void RunAndWait(std::function<void()> work);

template <typename T>
T RunAndWaitFor(const std::function<T()>& work) {
    std::optional<T> result;
    RunAndWait([&] { result.emplace(work()); });
    return std::move(*result);
}

// Hands a call to the window's thread and waits for it (runs it directly on that thread). What
// the call throws is thrown again here. A call that the window's thread drops unrun (the
// program is ending) throws Failure. For what the user must answer: everything else is posted.
void RunOnMainThread(const std::function<void()>& call);

// Drops every call on its way to the window's thread unrun: their callers go on (a caller of
// RunOnMainThread with a Failure). What the end of the application does; tests call it to stand
// for that end.
void DropCallsToMainThread();

// Hands a call to the window's thread and goes on at once (runs it directly on that thread).
// Calls posted from one thread run in the order they were posted, also among those handed over
// by RunOnMainThread. A failure of the call is dropped: nobody is left to hear of it.
void PostToMainThread(std::function<void()> call);

}  // namespace tonalith
