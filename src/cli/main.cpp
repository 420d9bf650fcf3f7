// tonalith-cli: Tonalith's work without the window.
#include "cli/convertcommand.h"
#include "common/paths.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::ios::sync_with_stdio(false);
    // The arguments as given: a file name that is not UTF-8 keeps its bytes (PathFromNative),
    // where Qt's own decoding would turn them into characters no file is named by.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << tonalith::PathFromNative(QByteArray(argv[i]));
    return tonalith::cli::RunTool(arguments, std::cout, std::cerr);
}
