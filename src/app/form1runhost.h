#pragma once
// The window as the conversion run's driver: the list, the output options, the folder text,
// the progress bar, the pointer and the speech controls, each read when the run asks.

#include "form1.h"

#include "conversion/conversionrun.h"

namespace tonalith {

class Form1RunHost final : public RunHost {
public:
    explicit Form1RunHost(Form1& form) : m_form(form) {}

    bool isSaving() override;
    void setSaving(bool saving) override;
    int itemCount() override;
    QString itemText(int index) override;
    bool option1() override;
    bool option2() override;
    QString folderText() override;
    double barValue() override;
    void setBarValue(double value) override;
    QString barText() override;
    void setBarText(const QString& text) override;
    void setBusyPointer(bool busy) override;
    int voiceIndex() override;
    int volume() override;
    int rate() override;

private:
    Form1& m_form;
};

}  // namespace tonalith
