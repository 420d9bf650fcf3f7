#include "endonsignal.h"

#include "common/failure.h"
#include "common/lifecycle.h"
#include "common/stopsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

namespace tonalith {

void EndProgramOnStopSignals() {
    // Watched for the rest of the program's life.
    static std::unique_ptr<StopSignals> watched;
    if (watched)
        return;
    try {
        watched = std::make_unique<StopSignals>();
    } catch (const Failure&) {
        return;  // without a pipe the signals keep their default: the program ends at once
    }
    auto* notifier = new QSocketNotifier(watched->descriptor(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        if (const int number = watched->wait(0))
            EndProgramNow(128 + number);
    });
}

}  // namespace tonalith
