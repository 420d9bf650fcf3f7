// The Start button: the conversion run over the list, and what the window says at its end.
#include "form1.h"
#include "form1runhost.h"

#include "common/dialogs.h"
#include "conversion/conversionrun.h"
#include "conversion/runreport.h"

namespace tonalith {

void Form1::PushButton1_Click() {
    Form1RunHost host(*this);
    RunConversion(host);
}

// "Done." and its lists, with a way to the folder the first MP3 went to.
void Form1::ShowRunReport(const RunReport& report) {
    QString firstMp3;
    for (const WorkbookReport& book : report.workbooks) {
        if (book.made()) {
            firstMp3 = book.mp3Path;
            break;
        }
    }
    TellDone(DoneMessage(report), firstMp3);
}

}  // namespace tonalith
