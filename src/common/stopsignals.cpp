#include "common/stopsignals.h"

#include "common/failure.h"
#include "common/paths.h"

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace tonalith {
namespace {

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int HandledCount = sizeof Handled / sizeof Handled[0];
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[HandledCount];

// Only async-signal-safe calls here: write() of one byte, with errno kept as it was.
void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
    Q_ASSERT(g_pipe[0] < 0);  // one object at a time
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Failure(QStringLiteral("Cannot watch for Ctrl-C: %1").arg(SystemErrorText(errno)));
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < HandledCount; ++i)
        ::sigaction(Handled[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < HandledCount; ++i)
        ::sigaction(Handled[i], &g_previous[i], nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int StopSignals::wait(int ms) {
    pollfd watched{g_pipe[0], POLLIN, 0};
    if (::poll(&watched, 1, ms) <= 0)
        return 0;
    unsigned char byte = 0;
    return ::read(g_pipe[0], &byte, 1) == 1 ? byte : 0;
}

int StopSignals::descriptor() const { return g_pipe[0]; }

}  // namespace tonalith
