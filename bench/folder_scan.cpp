// Folder scan benchmark: a generated tree of 50,000 files in 5,000 folders is scanned by the
// "Add All Excel Files In Folder" button with the answer "*", as a user would.
// Goals: the scan and the filling of the list end within 2 s, and the event loop is never
// held for more than 100 ms (measured as the longest gap between ticks of a 5 ms timer).
//
//   build/bin/folder_scan [folder-for-the-tree]
#include "app/form1.h"
#include "app/listviewitems.h"
#include "common/dialogs.h"
#include "inputs/adding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <thread>

using namespace tonalith;

namespace {

constexpr int TopFolders = 50, MiddleFolders = 9, LowFolders = 10, FilesPerFolder = 10;

// Answers the pattern prompt with "*" and the folder browser with the tree.
class BenchDialogs final : public Dialogs {
public:
    explicit BenchDialogs(QString folder) : m_folder(std::move(folder)) {}
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override {
        std::fprintf(stderr, "unexpected message: %s\n", qUtf8Printable(text));
        return MessageAnswer::No;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return QStringLiteral("*");
    }
    QStringList openFiles(const QString&, const QStringList&, int, bool, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return m_folder; }
    bool openUrl(const QString&) override { return false; }

private:
    QString m_folder;
};

void makeFiles(const QString& folder, int* folders, int* files) {
    QDir().mkpath(folder);
    ++*folders;
    static const char* const kinds[] = {".xlsx", ".xls", ".ods", ".csv", ".xlsm"};
    for (int i = 0; i < FilesPerFolder; ++i) {
        QFile file(folder + QStringLiteral("/Report %1%2").arg(i).arg(QLatin1String(kinds[i % 5])));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        ++*files;
    }
}

int makeTree(const QString& root) {
    int folders = 0, files = 0;
    for (int a = 0; a < TopFolders; ++a) {
        const QString top = root + QStringLiteral("/Region %1").arg(a);
        makeFiles(top, &folders, &files);
        for (int b = 0; b < MiddleFolders; ++b) {
            const QString middle = top + QStringLiteral("/Year %1").arg(2010 + b);
            makeFiles(middle, &folders, &files);
            for (int c = 0; c < LowFolders; ++c)
                makeFiles(middle + QStringLiteral("/Month %1").arg(c + 1), &folders, &files);
        }
    }
    std::printf("tree: %d folders, %d files\n", folders, files);
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir holder(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/scan-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/tonalith-scan-XXXXXX"));
    if (!holder.isValid()) {
        std::fprintf(stderr, "cannot make the tree's folder\n");
        return 2;
    }
    const QString root = holder.path() + QStringLiteral("/Reports");
    const int files = makeTree(root);

    // The core scan alone, on a worker thread as the button runs it.
    QElapsedTimer coreClock;
    coreClock.start();
    qsizetype found = 0;
    std::thread([&] { found = FolderScanPaths(root, QStringLiteral("*.*")).size(); }).join();
    std::printf("core scan: %lld files in %lld ms\n", static_cast<long long>(found),
                static_cast<long long>(coreClock.elapsed()));

    BenchDialogs dialogs(root);
    installDialogs(&dialogs);
    Form1 form;
    form.ListView1->setColumnCount(1);
    form.show();

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0, elapsed = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(50, [&] {
        clock.start();
        lastTick = 0;
        ticker.start();
        form.addFilesInFolder();
        elapsed = clock.elapsed();
        // One more tick shows how long the last stretch held the loop.
        QTimer::singleShot(20, [&] { loop.quit(); });
    });
    // A loop of its own: quitting the application would close the window, which ends the program.
    loop.exec();
    installDialogs(nullptr);

    const int listed = form.ListView1->topLevelItemCount();
    const bool fast = elapsed < 2000, responsive = longestGap <= 100, complete = listed == files;
    std::printf("button scan: %d files listed in %lld ms (goal under 2000 ms): %s\n", listed,
                static_cast<long long>(elapsed), fast ? "met" : "MISSED");
    std::printf("longest event-loop gap: %lld ms (goal at most 100 ms): %s\n", static_cast<long long>(longestGap),
                responsive ? "met" : "MISSED");
    if (!complete)
        std::printf("expected %d files in the list\n", files);
    return fast && responsive && complete ? 0 : 1;
}
