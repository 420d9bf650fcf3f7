/*
 * Forwards each RunHost call made on the run's thread to the wrapped host on the window's thread
 * through OnWindowThread. The call waits until the host has run there, then hands back its value
 * or rethrows its exception on the calling thread. Each method is the same one-line wrapper, so a
 * method added to RunHost needs one more wrapper here.
 */
#include "conversion/mainthreadhost.h"

#include "common/wait.h"

#include <exception>
#include <utility>

namespace tonalith {
namespace {

// Runs the call on the window's thread; what it throws is thrown again here, on the run's
// thread, where the statement that asked reports it.
template <typename Call>
auto OnWindowThread(Call&& call) {
    // The lambda handed over captures this by reference; reading it afterwards relies on
    // RunOnMainThread returning only once the lambda has run.
    std::exception_ptr failure;
    if constexpr (std::is_void_v<decltype(call())>) {
        RunOnMainThread([&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // The exception is rethrown only after RunOnMainThread has returned, so it never leaves
        // the lambda into the window thread's event loop.
        if (failure)
            std::rethrow_exception(failure);
    } else {
        // The result is default-constructed first and assigned on the window's thread, so each
        // returned type (bool, int, double, QString, OutputChoice, SpeechSettings) must be
        // default-constructible and assignable.
        decltype(call()) result{};
        RunOnMainThread([&] {
            try {
                result = call();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }
}

}  // namespace

bool MainThreadHost::isSaving() {
    return OnWindowThread([&] { return m_host.isSaving(); });
}
void MainThreadHost::setSaving(bool saving) {
    OnWindowThread([&] { m_host.setSaving(saving); });
}
int MainThreadHost::workbookCount() {
    return OnWindowThread([&] { return m_host.workbookCount(); });
}
QString MainThreadHost::workbookPath(int number) {
    return OnWindowThread([&] { return m_host.workbookPath(number); });
}
OutputChoice MainThreadHost::outputChoice() {
    return OnWindowThread([&] { return m_host.outputChoice(); });
}
SpeechSettings MainThreadHost::speechSettings() {
    return OnWindowThread([&] { return m_host.speechSettings(); });
}
double MainThreadHost::progressValue() {
    return OnWindowThread([&] { return m_host.progressValue(); });
}
void MainThreadHost::setProgressValue(double value) {
    OnWindowThread([&] { m_host.setProgressValue(value); });
}
QString MainThreadHost::progressText() {
    return OnWindowThread([&] { return m_host.progressText(); });
}
void MainThreadHost::setProgressText(const QString& text) {
    OnWindowThread([&] { m_host.setProgressText(text); });
}
void MainThreadHost::setBusy(bool busy) {
    OnWindowThread([&] { m_host.setBusy(busy); });
}
void MainThreadHost::showShare(double share, double secondsLeft) {
    OnWindowThread([&] { m_host.showShare(share, secondsLeft); });
}
void MainThreadHost::runFinished(const RunReport& report) {
    OnWindowThread([&] { m_host.runFinished(report); });
}

}  // namespace tonalith
