#pragma once
// A RunHost reached from a thread of the run's own: every call is handed to the window's
// thread, which owns the real host, and waits for it there. A modal dialog's own event loop
// takes such calls in as well, so the run goes on while a dialog is open.

#include "conversion/runhost.h"

namespace tonalith {

class MainThreadHost final : public RunHost {
public:
    explicit MainThreadHost(RunHost& host) : m_host(host) {}

    bool isSaving() override;
    void setSaving(bool saving) override;
    int workbookCount() override;
    QString workbookPath(int number) override;
    OutputChoice outputChoice() override;
    SpeechSettings speechSettings() override;
    double progressValue() override;
    void setProgressValue(double value) override;
    QString progressText() override;
    void setProgressText(const QString& text) override;
    void setBusy(bool busy) override;
    void showShare(double share, double secondsLeft) override;
    void runFinished(const RunReport& report) override;

private:
    RunHost& m_host;
};

}  // namespace tonalith
