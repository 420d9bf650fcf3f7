// The Start button: the conversion run over the list, and what the window says at its end.
#include "form1.h"
#include "form1runhost.h"

#include "common/appinfo.h"
#include "common/dialogs.h"
#include "conversion/conversionrun.h"
#include "conversion/runreport.h"

namespace tonalith {

void Form1::startConversion() {
    Form1RunHost host(*this);
    RunConversion(host);
}

void Form1::ShowRunReport(const RunReport& report) {
    if (dialogs().messageWithAction(DoneMessage(report), ApplicationTitle(), QStringLiteral("Open Folder")))
        OpenOrTell(ResultsFolder(report));
}

}  // namespace tonalith
