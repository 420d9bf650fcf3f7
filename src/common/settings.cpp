#include "settings.h"

#include "dialogs.h"
#include "failure.h"
#include "paths.h"

#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>

namespace tonalith {
namespace {

constexpr char Organization[] = "Quilvara";
constexpr char Group[] = "Tonalith";

QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(Organization));
}

// The file the store reads and writes, worked out without opening it.
QString StoreFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QLatin1String(Organization) + QStringLiteral(".conf");
}

// Whether the settings file may be read and written: when it is missing (it is made on the first
// write) or a regular file, also through links, as dotfile managers place it; a write then goes
// to the link's target. Anything else (a folder, a FIFO, a device, a link to one of them or to
// nothing) is neither read, which could wait forever, nor replaced by a file of settings.
bool StoreUsable(const QString& file) {
    const QByteArray path = NativePath(file);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISREG(info.st_mode))
        return true;
    return S_ISLNK(info.st_mode) && ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The values of this run when the file cannot hold them.
struct MemoryStore {
    std::mutex mutex;
    std::map<QString, QString> values;
    bool told = false;
};

MemoryStore& memoryStore() {
    static MemoryStore store;
    return store;
}

// Once the file is usable again it is the store again; should it go bad later, that is told anew.
void forgetMemory(MemoryStore& store) {
    const std::lock_guard lock(store.mutex);
    store.values.clear();
    store.told = false;
}

// Says once that the settings will not last, naming the file.
void tellOnce(MemoryStore& store, const QString& file) {
    {
        const std::lock_guard lock(store.mutex);
        if (store.told)
            return;
        store.told = true;
    }
    tell(QStringLiteral("The settings file %1 is not a regular file, so the settings cannot be stored. Your choices "
                        "are kept until the program ends.")
             .arg(file));
}

// The leading number of a text as a real, with the length it took; 0 chars when none.
double leadingNumber(const QString& text, qsizetype* used = nullptr, bool* any = nullptr) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (digits && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        if (j < n && text[j].isDigit()) {
            while (j < n && text[j].isDigit())
                ++j;
            i = j;
        }
    }
    if (any)
        *any = digits;
    if (!digits) {
        if (used)
            *used = 0;
        return 0.0;
    }
    if (used)
        *used = i;
    return text.mid(start, i - start).toDouble();
}

}  // namespace

QString GetSetting(const QString& key, const QString& defaultValue) {
    const QString file = StoreFile();
    if (!StoreUsable(file)) {
        MemoryStore& memory = memoryStore();
        tellOnce(memory, file);
        const std::lock_guard lock(memory.mutex);
        const auto found = memory.values.find(key);
        return found == memory.values.end() ? defaultValue : found->second;
    }
    forgetMemory(memoryStore());
    QSettings store = openStore();
    store.beginGroup(QString::fromLatin1(Group));
    const QVariant value = store.value(key);
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

QString GetSetting(const QString& key, int defaultValue) { return GetSetting(key, QString::number(defaultValue)); }

void SaveSetting(const QString& key, const QString& value) {
    const QString file = StoreFile();
    if (!StoreUsable(file)) {
        MemoryStore& memory = memoryStore();
        tellOnce(memory, file);
        const std::lock_guard lock(memory.mutex);
        memory.values[key] = value;
        return;
    }
    forgetMemory(memoryStore());
    QSettings store = openStore();
    store.beginGroup(QString::fromLatin1(Group));
    store.setValue(key, value);
    store.endGroup();
    store.sync();
    if (store.status() != QSettings::NoError)
        throw Failure(QStringLiteral("The settings file %1 cannot be written.").arg(store.fileName()),
                      FailureNumber::PermissionDenied);
}

bool TextToBool(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    qsizetype used = 0;
    bool any = false;
    const double number = leadingNumber(trimmed, &used, &any);
    if (!any || used != trimmed.size())
        throw Failure(QStringLiteral("Type mismatch"), FailureNumber::TypeMismatch);
    return number != 0.0;
}

int TextToInt(const QString& text) {
    const double number = std::nearbyint(leadingNumber(text));  // default rounding: halves to even
    if (number < -32768.0 || number > 32767.0)
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    return static_cast<int>(number);
}

QString BoolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString ScrambleText(const QString& text, const QString& key) {
    const QByteArray bytes = text.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    QString result;
    result.reserve(bytes.size());
    qsizetype k = 0;
    for (const char c : bytes) {
        int s = static_cast<unsigned char>(c) + static_cast<unsigned char>(keyBytes[k]);
        k = (k + 1) % keyBytes.size();
        if (s > 255)
            s -= 255;
        result += QChar(s);
    }
    return result;
}

QString UnscrambleText(const QString& scrambled, const QString& key) {
    const QByteArray keyBytes = key.toUtf8();
    QByteArray bytes;
    bytes.reserve(scrambled.size());
    qsizetype k = 0;
    for (const QChar c : scrambled) {
        int d = static_cast<int>(c.unicode() & 0xFF) - static_cast<unsigned char>(keyBytes[k]);
        k = (k + 1) % keyBytes.size();
        if (d < 1)
            d += 255;
        bytes += static_cast<char>(d);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace tonalith
