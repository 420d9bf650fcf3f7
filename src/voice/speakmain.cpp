// tonalith-speak: the speech worker. Speaks one chunk file into one WAV file and ends; the
// program starts it for every chunk (voice/speechworker.h). Not meant to be run by hand.
#include "common/paths.h"
#include "voice/speechworker.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << tonalith::PathFromNative(QByteArray(argv[i]));
    return tonalith::RunSpeechWorker(arguments);
}
