#include "conversion/encoder.h"

#include "common/failure.h"
#include "common/shellwait.h"
#include "common/trap.h"

#include <QStandardPaths>
#include <QStringList>

namespace tonalith {

QString FindEncoder() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (program.isEmpty())
        throw Failure(QStringLiteral("The MP3 encoder \"lame\" was not found. Please install the Debian package lame "
                                     "(sudo apt install lame) and start again."),
                      FailureNumber::FileNotFound);
    return program;
}

int WAVToMP3(const QString& wavPath, const QString& mp3Path, const QString& encoder,
             const std::function<void()>& tick) {
    Trap trap(Literal::WAVToMP3);
    QString program;
    QStringList arguments;
    int result = 0;
    trap.at(100, [&] { program = encoder; });
    // Each path is one argument of its own: no shell ever reads it.
    trap.at(102, [&] { arguments = {QStringLiteral("-h"), wavPath, mp3Path}; });
    trap.at(106, [&] { result = ShellAndTick(program, arguments, tick); });
    return result;
}

}  // namespace tonalith
