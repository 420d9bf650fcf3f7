#include "process.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/taskgroup.h"

#include <QProcess>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <set>

#if defined(TONALITH_THREAD_SANITIZER)
#include <dlfcn.h>
#include <sched.h>
#include <cstdarg>

// ThreadSanitizer takes every clone() for a fork: in the child it forgets the parent's other
// threads, locks and files. QProcess starts its children with clone(CLONE_VM | CLONE_VFORK), where
// the child runs in the parent's memory until its exec, so that forgetting happens to the parent
// and ThreadSanitizer goes on to report races between tasks whose locks it no longer knows. In a
// build with it, such a clone becomes a plain fork, as ThreadSanitizer does itself with vfork(),
// and is handed on to ThreadSanitizer's own clone(). Other builds keep Qt's faster vfork.
extern "C" int clone(int (*run)(void*), void* stack, int flags, void* argument, ...) noexcept {
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(run, stack, flags, argument, parentTid, tls, childTid);
}
#endif

namespace tonalith {
namespace {

std::mutex g_liveMutex;
std::set<qint64> g_live;

class QtChild final : public ChildProcess {
public:
    explicit QtChild(std::unique_ptr<QProcess> process) : m_process(std::move(process)) {
        {
            std::lock_guard lock(g_liveMutex);
            m_pid = m_process->processId();
            g_live.insert(m_pid);
        }
        // A stop may come from any thread, where the QProcess must not be touched: the signal
        // ends the child, and the wait for it wakes.
        m_onStop.emplace([pid = static_cast<pid_t>(m_pid)] {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        });
    }
    ~QtChild() override {
        if (m_process->state() != QProcess::NotRunning) {
            endGroup();
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        forget();
    }
    bool waitForEnd(int ms) override {
        if (m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms)) {
            forget();
            return true;
        }
        return m_process->state() == QProcess::NotRunning;
    }
    int exitCode() const override {
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    }
    // QProcess gives the signal's number as the exit code of a child that a signal ended.
    int endSignal() const override {
        return m_process->exitStatus() == QProcess::CrashExit ? m_process->exitCode() : 0;
    }
    void kill() override {
        endGroup();
        m_process->kill();
        m_process->waitForFinished(5000);
        forget();
    }

private:
    // The child leads a process group of its own: whatever it started ends with it.
    void endGroup() {
        if (m_pid > 0)
            ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    }
    // Once the child has ended its number may be given to another process: nothing signals it.
    void forget() {
        m_onStop.reset();
        std::lock_guard lock(g_liveMutex);
        g_live.erase(m_pid);
    }
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    std::optional<OnStop> m_onStop;
};

class QtRunner final : public ProcessRunner {
public:
    std::unique_ptr<ChildProcess> start(const QString& program, const QStringList& arguments, QString* error) override {
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // A child must not outlive the program, also when the program is killed outright: the
        // kernel ends it when the thread that started it ends (every caller waits for its child
        // on the thread that started it). The parent may have died between the fork and the
        // request, so the child checks that it still has the parent it was forked from. Each
        // child leads a process group of its own, so that ending it ends whatever it started too
        // (an encoder that runs a helper of its own).
        const pid_t parent = ::getpid();
        process->setChildProcessModifier([parent] {
            if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                ::_exit(127);
        });
        process->start(QIODevice::NotOpen);
        if (!process->waitForStarted(-1)) {
            if (error)
                *error = process->errorString();
            return nullptr;
        }
        return std::make_unique<QtChild>(std::move(process));
    }
};

QtRunner g_qtRunner;
std::atomic<ProcessRunner*> g_runner{&g_qtRunner};

}  // namespace

ProcessRunner& processRunner() { return *g_runner.load(); }

void installProcessRunner(ProcessRunner* runner) { g_runner.store(runner ? runner : &g_qtRunner); }

StartedChild StartChild(const QString& program, const QStringList& arguments) {
    StartedChild started;
    started.child = processRunner().start(program, arguments, &started.error);
    if (!started.child) {
        const int number = PathExists(program) ? FailureNumber::PermissionDenied : FailureNumber::FileNotFound;
        started.startFailure = ObjectErrorBase + number;
    }
    return started;
}

void EndAllChildren() {
    std::lock_guard lock(g_liveMutex);
    for (qint64 pid : g_live) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);  // the child's group, whatever it started included
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    g_live.clear();
}

}  // namespace tonalith
