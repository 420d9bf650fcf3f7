// The file listing, the file tests and the folder browser of the folder operations.
#include "inputs/filelisting.h"

#include "folderentries.h"

#include "common/dialogs.h"
#include "common/failure.h"
#include "common/paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tonalith {

int AttributesOf(const QString& path) {
    struct stat info {};
    const QByteArray native = NativePath(path);
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0)
        throw Failure(QStringLiteral("File not found"), FailureNumber::FileNotFound);
    int attributes = S_ISDIR(info.st_mode) ? Attribute::Directory : Attribute::Archive;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (FileNameOf(name).startsWith(QLatin1Char('.')))
        attributes |= Attribute::Hidden;
    if (::access(native.constData(), W_OK) != 0)
        attributes |= Attribute::ReadOnly;
    return attributes;
}

QString BrowseForFolder(const QString& prompt, const QString& startFolder) {
    QString folder = dialogs().chooseFolder(prompt, startFolder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool MatchesPattern(const QString& name, const QString& pattern) {
    if (pattern == QStringLiteral("*.*"))
        return true;
    const QString n = name.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    // Greedy match with one backtrack point: the last "*" seen and where it began to match.
    qsizetype i = 0, j = 0, star = -1, resume = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == QLatin1Char('?') || (p[j] != QLatin1Char('*') && p[j] == n[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == QLatin1Char('*')) {
            star = j++;
            resume = i;
        } else if (star >= 0) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == QLatin1Char('*'))
        ++j;
    return j == p.size();
}

QStringList ListFiles(const QString& folder, const QString& pattern) {
    QStringList names;
    QStringList entries;
    try {
        entries = ReadFolderEntries(folder, EntryKind::Files);
    } catch (const Failure&) {
        return names;  // a folder that cannot be searched has no files to offer
    }
    for (const QString& name : entries) {
        if (MatchesPattern(name, pattern))
            names.append(name);
    }
    return names;
}

bool IsOpenableFile(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(NativePath(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool HasOddCharacters(const QString& name) {
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

}  // namespace tonalith
