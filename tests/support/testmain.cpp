#include "testenv.h"

#include "common/lifecycle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace tonalith::testkit {
namespace {
QString g_root;
std::atomic<int> g_counter{0};
}  // namespace

QString TestRoot() { return g_root; }

QString SettingsFile() { return g_root + QStringLiteral("/config/Quilvara.conf"); }

void ClearSettings() { QFile::remove(SettingsFile()); }

QString MakeTempFolder(const QString& prefix) {
    const QString path = g_root + QStringLiteral("/work/") + prefix + QString::number(++g_counter);
    QDir().mkpath(path);
    return path;
}

}  // namespace tonalith::testkit

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tonalith-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    tonalith::testkit::g_root = root.path();
    // A test program that ends at once (as the window does on close) still leaves no root.
    tonalith::AddEndCleanup([path = root.path()] { QDir(path).removeRecursively(); });
    for (const char* sub : {"home", "config", "temp", "work", "runtime"})
        QDir().mkpath(root.path() + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", (root.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root.path() + QStringLiteral("/runtime")).toUtf8());
    qputenv("TEMP", (root.path() + QStringLiteral("/temp")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
