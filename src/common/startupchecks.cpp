#include "startupchecks.h"

#include "appinfo.h"
#include "dialogs.h"
#include "failure.h"
#include "paths.h"
#include "trap.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace tonalith {

QString SpecialFolderPath(int folderId) {
    if (folderId != 0)
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString DesktopFolderPath() {
    QString folder = SpecialFolderPath(0);
    if (!IsFolder(folder))
        folder = QDir::homePath();
    if (folder.isEmpty())
        throw Failure(QStringLiteral("The desktop folder cannot be found."), FailureNumber::PathNotFound);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TempFolderWarning(const QString& tempFolder) {
    return QStringLiteral(
               "Software cannot access your TEMP folder.\r\n\r\n"
               "It needs to access the TEMP folder to work correctly.\r\n\r\n"
               "Please delete files in your\r\n\r\n") +
           tempFolder + QStringLiteral("\r\n\r\nfolder\r\n\r\nPlease email ") + SupportEmail +
           QStringLiteral(" if you have any questions.");
}

namespace {
// Creates the test file exclusively, so a planted file or link in a shared TEMP is never
// written through.
void writeTestFile(const QString& path, const QByteArray& content) {
    const int fd = ::open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot create %1").arg(path), FailureNumber::PermissionDenied);
    const bool ok = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    ::close(fd);
    if (!ok)
        throw Failure(QStringLiteral("Cannot write %1").arg(path));
}
}  // namespace

bool CheckTempFolder() {
    Trap trap("", Trap::Mode::Silent);
    const QString temp = TempFolder();
    const QString path =
        CleanPath(temp + QStringLiteral("/TempTest-") + QString::number(::getpid()) + QLatin1Char('-') +
                  QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".txt"));
    const QString expected = QStringLiteral("Quilvara Temp Folder Test file");
    QString got;
    bool deleted = false;
    trap.at(2, [&] { writeTestFile(path, expected.toUtf8() + "\r\n"); });
    trap.at(4, [&] {
        if (PathExists(path)) {
            got = ReadWholeFile(path);
            got.remove(QLatin1Char('\r'));
            got.remove(QLatin1Char('\n'));
            got = got.trimmed();
        }
    });
    trap.at(5, [&] {
        DeleteFileQuiet(path);
        deleted = !PathExists(path);
    });
    const bool passed = !got.isEmpty() && got == expected && deleted;
    if (!passed)
        tell(TempFolderWarning(temp));
    return passed;
}

QString ReadWholeFile(const QString& path) {
    if (!PathExists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()),
                      FailureNumber::PermissionDenied);
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return QStringLiteral("empty file");
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 255 || first == 254) {
        QStringDecoder decoder(first == 255 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromUtf8(bytes);
}

}  // namespace tonalith
