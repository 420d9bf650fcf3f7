/*
 * Relays run events from the run's thread to a host on the window's thread.
 */
#include "conversion/mainthreadobserver.h"

#include "common/wait.h"

#include <QtGlobal>

namespace tonalith {

MainThreadObserver::MainThreadObserver(RunObserver& host) : m_host(std::make_shared<RunObserver*>(&host)) {
    Q_ASSERT(OnMainThread());
}

MainThreadObserver::~MainThreadObserver() {
    Q_ASSERT(OnMainThread());
    *m_host = nullptr;
}

void MainThreadObserver::progressChanged(const RunProgress& progress) {
    // The copied shared pointer keeps the slot alive for the queued call, which finds it null once
    // the destructor has run.
    PostToMainThread([host = m_host, progress] {
        if (*host)
            (*host)->progressChanged(progress);
    });
}

void MainThreadObserver::runFinished(const RunReport& report) {
    RunOnMainThread([&] { (*m_host)->runFinished(report); });
}

}  // namespace tonalith
