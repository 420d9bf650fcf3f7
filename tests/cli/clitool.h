#pragma once
// Running the built tonalith-cli as a child process, and looking at what it leaves behind.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include "conversion/mpegframes.h"

namespace tonalith::testkit {

struct ToolResult {
    int code = -1;
    QString out;
    QString err;
};

// The environment of one run of the tool: a TEMP of its own (to find what it leaves there) and
// the settings store of the test.
struct ToolWorld {
    QString temp;           // made empty by MakeToolWorld
    QString workingFolder;  // the current folder of the run
};
ToolWorld MakeToolWorld();

// Starts tonalith-cli with the arguments; stdout and stderr are kept apart.
std::unique_ptr<QProcess> StartCli(const QStringList& arguments, const ToolWorld& world);
// Runs it to its end.
ToolResult RunCli(const QStringList& arguments, const ToolWorld& world);
ToolResult Finish(QProcess& process);

QByteArray ReadBytes(const QString& path);
// A CSV workbook of `rows` short rows.
QString WriteCsv(const QString& path, int rows, const QString& word = QStringLiteral("row"));
// Names in folder matching the pattern, hidden ones included.
QStringList NamesIn(const QString& folder, const QString& pattern);
// strace, when it is installed and allowed to trace here (a container may forbid it); else empty.
QString UsableStrace();
// Readies the environment of a program run under strace: in a build with AddressSanitizer,
// the leak check at exit cannot work under ptrace and would fail the run, so it is turned off.
void PrepareForTracing(QProcessEnvironment& environment);

}  // namespace tonalith::testkit
