// What the window refuses while a run or the spoken test is in progress, and how it says so.
// A run keeps the voice, the volume, the speed and the output choice and folder it found at
// Start, and the list's order, so the controls that would change them are disabled until it
// ends, and so are Clear List, Test Speed and Refresh List, which cannot work meanwhile; each
// says why in its tooltip and its accessible description. Adding workbooks stays live: they
// join the end of the running conversion. Start is the run's Stop meanwhile. The list itself
// stays enabled, to be scrolled and read during the run; its tooltip says why it keeps its order.
// Add Voices and "?" stay live. The spoken test refuses every change to the list and the speech
// controls, and Start.
#include "form1.h"

#include "conversion/runhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <utility>

namespace tonalith {
namespace {

// Why a control refuses: a disabled control, and the list, which stays enabled.
struct BusyTexts {
    QString control;
    QString list;
};

const BusyTexts ConversionTexts{
    QStringLiteral("Not available while a conversion is running. It is available again when the conversion ends."),
    QStringLiteral("The list keeps its order while a conversion is running: files added now are converted at its "
                   "end. Files can be moved and removed again when the conversion ends.")};

const BusyTexts TestPhraseTexts{QStringLiteral("Not available while the test phrase is spoken."),
                                QStringLiteral("The list stays as it is while the test phrase is spoken.")};

const QString StopDescription = QStringLiteral(
    "Stops the conversion. The MP3 files made so far are kept; the workbooks not yet converted are named at the "
    "end. Escape does the same.");

}  // namespace

Form1::BusyFlag& Form1::BusyFlag::operator=(bool busy) {
    if (busy != m_busy) {
        m_busy = busy;
        m_form.busyChanged(busy);
    }
    return *this;
}

void Form1::runningChanged(bool running, RunControl* control) {
    m_runControl = running ? control : nullptr;
    // The run has read the list as it is now; what is added later is handed to it.
    m_rowsHandedToRun = ListView1->topLevelItemCount();
    IsSaving = running;
    if (!running && m_closeWhenRunEnds)  // asked for while the run stopped; it has now
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void Form1::handAddedWorkbooksToRun() {
    const int count = ListView1->topLevelItemCount();
    if (!m_runControl || count <= m_rowsHandedToRun)
        return;
    QStringList added;
    for (int row = m_rowsHandedToRun; row < count; ++row)
        added << ListView1->topLevelItem(row)->text(0);
    m_rowsHandedToRun = count;
    m_runControl->addWorkbooks(added);
}

std::vector<QWidget*> Form1::controlsRefusedWhileBusy() const {
    if (m_speakingTest)
        return {PushButton3, PushButton4,  PushButton2, PushButton5, Slider1,
                Slider2,     PushButton14, Combo1,      PushButton8, PushButton1};
    return {PushButton2, Slider1, Slider2, PushButton14, Combo1,      PushButton8,
            Option1,     Option2, Text1,   PushButton7,  ReadingCheck};
}

void Form1::busyChanged(bool busy) {
    if (busy) {
        const BusyTexts& texts = m_speakingTest ? TestPhraseTexts : ConversionTexts;
        auto sayWhy = [this](QWidget* control, const QString& why) {
            m_idleTexts.push_back({control, control->toolTip(), control->accessibleDescription()});
            control->setToolTip(why);
            control->setAccessibleDescription(why);
        };
        QWidget* const focused = focusWidget();
        m_idleTexts.clear();
        for (QWidget* control : controlsRefusedWhileBusy()) {
            sayWhy(control, texts.control);
            control->setEnabled(false);
        }
        sayWhy(ListView1, texts.list);
        if (!m_speakingTest) {
            m_startCaption = PushButton1->text();
            PushButton1->setText(QStringLiteral("Stop Converting"));
            sayWhy(PushButton1, StopDescription);
        }
        // A control that is disabled hands the keyboard focus on; it gets it back at the end,
        // unless the user has taken the focus elsewhere meanwhile.
        m_focusBeforeBusy = focused != focusWidget() ? focused : nullptr;
        m_focusWhileBusy = focusWidget();
        return;
    }
    for (const IdleTexts& idle : m_idleTexts) {
        if (idle.control) {
            idle.control->setToolTip(idle.toolTip);
            idle.control->setAccessibleDescription(idle.description);
        }
    }
    m_idleTexts.clear();
    for (QWidget* control : controlsRefusedWhileBusy())
        control->setEnabled(true);
    if (!m_startCaption.isEmpty()) {
        PushButton1->setText(std::exchange(m_startCaption, {}));
        PushButton1->setEnabled(true);  // as a stop left it
    }
    if (m_focusBeforeBusy && focusWidget() == m_focusWhileBusy)
        m_focusBeforeBusy->setFocus();
    m_focusBeforeBusy = nullptr;
    m_focusWhileBusy = nullptr;
}

}  // namespace tonalith
