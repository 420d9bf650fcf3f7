#include "endonsignal.h"
#include "form1.h"
#include "qtdialogs.h"

#include "common/paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Tonalith"));
    QApplication::setDesktopFileName(QStringLiteral("tonalith"));

    tonalith::EndProgramOnStopSignals();

    tonalith::QtDialogs dialogs;
    tonalith::installDialogs(&dialogs);

    // Files and folders named on the command line (a file manager's "Open With"), as full
    // paths in their own bytes; QApplication has already taken out its own options.
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '\0')
            paths << tonalith::CommandLinePath(QByteArray(argv[i]));
    }

    tonalith::Form1 window;
    dialogs.setParent(&window);
    if (!window.startUp())
        return 0;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        // Added once the window is up, as a drop would add them: a folder's walk must not hold
        // back the window.
        if (!paths.isEmpty())
            window.addDroppedPaths(paths);
        // For smoke tests and the launch-time benchmark: report when the window is on screen and
        // what it lists, then end.
        if (qEnvironmentVariableIsSet("TONALITH_EXIT_WHEN_SHOWN")) {
            std::printf("window shown after %lld ms\n", static_cast<long long>(sinceLaunch.elapsed()));
            for (int i = 0; i < window.ListView1->topLevelItemCount(); ++i)
                std::printf("listed: %s\n", qUtf8Printable(window.ListView1->topLevelItem(i)->text(0)));
            std::fflush(stdout);
            app.quit();
        }
    });
    return app.exec();
}
