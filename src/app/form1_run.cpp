// The Start button: the conversion run over the list.
#include "form1.h"
#include "form1runhost.h"

#include "conversion/conversionrun.h"

namespace tonalith {

void Form1::PushButton1_Click() {
    Form1RunHost host(*this);
    RunConversion(host);
}

}  // namespace tonalith
