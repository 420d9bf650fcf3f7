/*
 * Builds a workbook MP3's tag from the workbook path, the voice name, the first part's encoder
 * string, the length and the chapters. The mark that names the workbook is a hexadecimal SHA-256
 * of its resolved native path.
 */
#include "conversion/workbooktag.h"

#include "common/appinfo.h"
#include "common/paths.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace tonalith {

QString EncoderSettings(const MpegStream& firstPart) {
    QString encoder = firstPart.encoder.isEmpty() ? QStringLiteral("LAME") : firstPart.encoder;
    // "LAME3.100" becomes "LAME 3.100"; "LAME" alone and "LAME 3.100" stay as they are, since
    // there is no digit at index 4.
    if (encoder.startsWith(QLatin1String("LAME")) && encoder.size() > 4 && encoder.at(4).isDigit())
        encoder.insert(4, QLatin1Char(' '));
    return ProductName + QLatin1Char(' ') + QStringLiteral(TONALITH_VERSION) + QStringLiteral(", ") + encoder +
           QStringLiteral(" -h");
}

QByteArray WorkbookDigest(const QString& workbookPath) {
    const QFileInfo info(workbookPath);
    // Through every link to the file itself; a path that cannot be resolved counts as written.
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = info.absoluteFilePath();
    return QCryptographicHash::hash(NativePath(real), QCryptographicHash::Sha256).toHex();
}

TagContent WorkbookTag(const QString& workbookPath, const QString& voiceName, const MpegStream& firstPart,
                       int64_t lengthMs, std::vector<Chapter> chapters) {
    TagContent tag;
    tag.title = StripExtension(FileNameOf(workbookPath));
    tag.artist = voiceName;
    QString folder = FolderOf(workbookPath);
    // Trailing slashes are removed before FileNameOf takes the album name from the folder path.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    tag.album = FileNameOf(folder);
    tag.encoderSettings = EncoderSettings(firstPart);
    tag.lengthMs = lengthMs;
    tag.chapters = std::move(chapters);
    tag.workbook = WorkbookDigest(workbookPath);
    return tag;
}

}  // namespace tonalith
