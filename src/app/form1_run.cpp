// The Start button: the conversion run over the list, and what the window says at its end.
#include "form1.h"
#include "form1runhost.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "common/lifecycle.h"
#include "conversion/conversionrun.h"
#include "conversion/runreport.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tonalith {

void Form1::startConversion() {
    if (m_runControl) {  // the button reads "Stop Converting" meanwhile
        stopConversion();
        return;
    }
    Form1RunHost host(*this);
    RunConversion(host);
}

void Form1::stopConversion() {
    if (!m_runControl || m_runControl->stopRequested())
        return;
    m_runControl->requestStop();
    // The speech and encoding at work end at once; the reading of a workbook is let finish.
    PushButton1->setText(QStringLiteral("Stopping..."));
    PushButton1->setEnabled(false);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_runControl) {
        stopConversion();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (m_runControl) {
        // The window stays until the run has stopped, so that nothing is left half-made.
        event->ignore();
        if (m_closeWhenRunEnds ||
            !askYesNo(QStringLiteral("A conversion is running. Stop it and close the window?\r\n\r\n"
                                     "The MP3 files made so far are kept.")))
            return;
        m_closeWhenRunEnds = true;
        stopConversion();
        return;
    }
    // Otherwise closing ends the program at once.
    event->accept();
    EndProgramNow(0);
}

void Form1::ShowRunReport(const RunReport& report) {
    if (dialogs().messageWithAction(DoneMessage(report), ApplicationTitle(), QStringLiteral("Open Folder")))
        OpenOrTell(ResultsFolder(report));
}

}  // namespace tonalith
