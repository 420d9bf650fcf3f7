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
    void mp3Made(const MadeMp3& made) override;
    void tellDone(const QString& text) override;

private:
    Form1& form() const;

    QString m_firstMp3;

    Form1& m_form;
};

}  // namespace tonalith
