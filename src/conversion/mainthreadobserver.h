#pragma once
// The observer of a run that works on a thread of its own, for a host that lives on the window's
// thread: progress is posted there and never waited for; the run's end is handed over and
// waited for, since the user answers the closing message. A modal dialog's own event loop takes
// both in, so the run goes on while a dialog is open.

#include "conversion/runhost.h"

#include <memory>

namespace tonalith {

class MainThreadObserver final : public RunObserver {
public:
    // Made and ended on the window's thread.
    explicit MainThreadObserver(RunObserver& host);
    // Progress posted before and not yet delivered is dropped: the host may be gone after this.
    ~MainThreadObserver() override;
    MainThreadObserver(const MainThreadObserver&) = delete;
    MainThreadObserver& operator=(const MainThreadObserver&) = delete;

    void progressChanged(const RunProgress& progress) override;
    void runFinished(const RunReport& report) override;

private:
    // The host while this object lives; read and cleared on the window's thread only.
    const std::shared_ptr<RunObserver*> m_host;
};

}  // namespace tonalith
