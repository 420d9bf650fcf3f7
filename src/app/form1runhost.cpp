/*
 * Implements the run's host for the window. It reads the list, the output options, the folder and
 * the speech controls as the run asks for them, and draws the run's progress on the bar, the
 * pointer and the title. setSaving makes a fresh RunControl as each run starts and hands it to the
 * form. The window's own title is saved at the first busy progress and put back by runFinished.
 */
#include "form1runhost.h"

#include "textprogressbar.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/wait.h"
#include "conversion/runshare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

namespace tonalith {

Form1& Form1RunHost::form() const {
    // Every accessor goes through here, so a call from another thread trips the assertion before
    // it touches a widget.
    Q_ASSERT(OnMainThread());
    return m_form;
}

bool Form1RunHost::isSaving() { return form().IsSaving; }
// At the end of a run the form is handed null, while m_control still holds the finished run's
// control until the next start replaces it.
void Form1RunHost::setSaving(bool saving) {
    if (saving)
        m_control = std::make_unique<RunControl>();
    form().runningChanged(saving, saving ? m_control.get() : nullptr);
}
int Form1RunHost::workbookCount() { return form().ListView1->topLevelItemCount(); }

// The number is 1-based: number 1 reads item 0. Zero, a negative number or one past the last item
// throws.
QString Form1RunHost::workbookPath(int number) {
    const QTreeWidgetItem* item = form().ListView1->topLevelItem(number - 1);
    if (number < 1 || !item)
        throw Failure(QStringLiteral("Index out of bounds"), 35600);
    return item->text(0);
}

// Option1 is "Save results to this folder:" with the folder in Text1; Option2 is "Save results
// in folder of original file".
OutputChoice Form1RunHost::outputChoice() {
    // "~/Audio" names a folder in the home folder, as it would in a shell.
    return OutputChoice{form().Option1->isChecked(), form().Option2->isChecked(), ExpandHome(form().Text1->text())};
}

SpeechSettings Form1RunHost::speechSettings() {
    return SpeechSettings{form().Combo1->currentIndex(), form().Slider1->value(), form().Slider2->value()};
}

SheetReading Form1RunHost::sheetReading() {
    return form().ReadingCheck->isChecked() ? SheetReading::AsTable : SheetReading::AsShown;
}

void Form1RunHost::progressChanged(const RunProgress& progress) {
    // The pointer is changed only when busy flips, not at every progress.
    if (progress.busy != m_busy) {
        form().setMousePointer(progress.busy ? MousePointer::Busy : MousePointer::Default);
        m_busy = progress.busy;
    }
    form().ProgressBar1->setRealValue(progress.value);
    form().ProgressBar1->setCaption(progress.caption);
    // Idle progress leaves the title alone until a busy one arrives. From then on every progress
    // rewrites it, e.g. a saved "Tonalith" is shown as "37% · about 4 min left · Tonalith".
    if (!progress.busy && !m_titled)
        return;
    if (!m_titled) {
        m_title = form().windowTitle();
        m_titled = true;
    }
    form().setWindowTitle(RunTitle(progress.share, progress.secondsLeft, m_title));
}

void Form1RunHost::runFinished(const RunReport& report) {
    if (m_titled)
        form().setWindowTitle(m_title);
    // Cleared so the next run saves the title afresh.
    m_titled = false;
    if (form().showsRunReport())
        form().ShowRunReport(report);
}

}  // namespace tonalith
