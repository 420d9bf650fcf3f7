#pragma once
// The window as the conversion run's driver: the list, the output options, the folder text,
// the progress bar, the pointer and the speech controls, each read when the run asks. The run
// that asks runs on the window's thread, which owns every widget.

#include "form1.h"

#include "conversion/runhost.h"

namespace tonalith {

class Form1RunHost final : public RunHost {
public:
    explicit Form1RunHost(Form1& form) : m_form(form) {}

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
    // The share and the time left in the window's title: "37% · about 4 min left · Tonalith".
    void showShare(double share, double secondsLeft) override;
    // Restores the title, then shows the closing box.
    void runFinished(const RunReport& report) override;

private:
    Form1& form() const;

    Form1& m_form;
    QString m_title;  // the window's own title while the run shows its share there
    bool m_titled = false;
};

}  // namespace tonalith
