#pragma once
// The window as the conversion run's driver: the list, the output options, the folder text and
// the speech controls give the run its plan when it starts; the run's progress is drawn on the
// bar, the pointer and the title as it is sent. Called on the window's thread, which owns every
// widget.

#include "form1.h"

#include "conversion/runhost.h"

#include <memory>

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
    RunControl* control() override { return m_control.get(); }
    SheetReading sheetReading() override;
    // The bar's value and caption, the busy pointer, and the share and the time left in the
    // window's title: "37% · about 4 min left · Tonalith".
    void progressChanged(const RunProgress& progress) override;
    // Restores the title, then shows the closing box (unless the window closes now).
    void runFinished(const RunReport& report) override;

private:
    Form1& form() const;

    Form1& m_form;
    std::unique_ptr<RunControl> m_control;  // each run's own, made as it starts
    QString m_title;                        // the window's own title while the run shows its share there
    bool m_titled = false;
    bool m_busy = false;  // the pointer as the run last set it
};

}  // namespace tonalith
