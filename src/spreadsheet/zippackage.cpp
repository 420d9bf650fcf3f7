#include "spreadsheet/zippackage.h"

#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace tonalith {
namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString openErrorText(int code) {
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("the file is damaged or incomplete (its zip directory is missing).");
    case ZIP_ER_INCONS: return QStringLiteral("the file is damaged (its zip directory is inconsistent).");
    case ZIP_ER_MEMORY: return QStringLiteral("there is not enough memory to open it.");
    case ZIP_ER_NOENT: return QStringLiteral("the file does not exist.");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return QStringLiteral("the file cannot be opened for reading.");
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        QString text = QStringLiteral("the file is damaged (%1).").arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return text;
    }
    }
}

// The number of parts, and that no two share a name: a part looked up by name would be the
// first of them, while another program may take the other, so such a file is damaged.
void checkEntries(zip_t* archive, const QString& path) {
    const auto count = static_cast<uint64_t>(zip_get_num_entries(archive, 0));
    if (count > limits::MaxZipEntries) {
        zip_discard(archive);
        throw WorkbookFailure(path, QStringLiteral("the file holds too many parts to be a workbook."));
    }
    std::unordered_set<std::string> names;
    for (uint64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
        if (name && !names.insert(name).second) {
            const QString part = QString::fromUtf8(name);
            zip_discard(archive);
            throw DamagedWorkbook(path, QStringLiteral("it holds two parts named %1").arg(part));
        }
    }
}

}  // namespace

ZipPackage::ZipPackage(zip_t* archive, QString path) : m_archive(archive), m_path(std::move(path)) {}

ZipPackage::~ZipPackage() {
    if (m_archive)
        zip_discard(m_archive);
}

std::unique_ptr<ZipPackage> ZipPackage::open(const WorkbookFile& file) {
    const QString& path = file.path();
    // libzip takes the descriptor it is given and closes it with the archive, so it gets its own.
    const int fd = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw WorkbookFailure(path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(errno)),
                              FailureNumber::PermissionDenied);
    int code = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive)
        ::close(fd);
    if (!archive)
        throw WorkbookFailure(path, openErrorText(code),
                              code == ZIP_ER_NOENT ? FailureNumber::FileNotFound : FailureNumber::TypeMismatch);
    checkEntries(archive, path);
    return std::unique_ptr<ZipPackage>(new ZipPackage(archive, path));
}

std::unique_ptr<ZipPackage> ZipPackage::fromBytes(const QByteArray& bytes, const QString& path) {
    zip_error_t error;
    zip_error_init(&error);
    // The source owns a malloc'd copy so the archive never points into the caller's buffer.
    void* copy = std::malloc(bytes.size() > 0 ? bytes.size() : 1);
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, bytes.constData(), bytes.size());
    zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
    if (!source) {
        std::free(copy);
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw WorkbookFailure(path, openErrorText(code));
    }
    zip_error_fini(&error);
    checkEntries(archive, path);
    return std::unique_ptr<ZipPackage>(new ZipPackage(archive, path));
}

std::optional<std::string> ZipPackage::find(std::string_view name) const {
    const std::string key(name);
    zip_int64_t index = zip_name_locate(m_archive, key.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        index = zip_name_locate(m_archive, key.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    const char* stored = zip_get_name(m_archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return stored ? std::optional<std::string>(stored) : std::nullopt;
}

void ZipPackage::read(const std::string& name, const ByteSink& sink) {
    const QString partName = QString::fromStdString(name);
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 is missing").arg(partName));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 cannot be found in the archive").arg(partName));
    const uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    const uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    if (declared > limits::MaxEntryBytes)
        throw WorkbookFailure(m_path, QStringLiteral("the part %1 is too large to read.").arg(partName));
    if (declared > limits::RatioCheckFloor && declared / (packed > 0 ? packed : 1) > limits::MaxCompressionRatio)
        throw WorkbookFailure(m_path, QStringLiteral("it unpacks to far more data than any workbook holds; it looks "
                                                     "like a zip bomb."));

    ZipFileHandle file(zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_archive));
        if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
            throw WorkbookFailure(m_path, QStringLiteral("it is password-protected."));
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 cannot be unpacked: %2")
                                          .arg(partName, QString::fromUtf8(zip_strerror(m_archive))));
    }

    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            throw DamagedWorkbook(m_path, QStringLiteral("the part %1 cannot be unpacked: %2")
                                              .arg(partName, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        m_bytesRead += static_cast<uint64_t>(got);
        // Declared sizes can lie; the bytes actually produced are what count.
        if (total > limits::MaxEntryBytes || m_bytesRead > limits::MaxPackageBytes ||
            (total > limits::RatioCheckFloor && total / (packed > 0 ? packed : 1) > limits::MaxCompressionRatio))
            throw WorkbookFailure(m_path,
                                  QStringLiteral("it unpacks to far more data than any workbook holds; it looks "
                                                 "like a zip bomb."));
        sink(buffer.data(), static_cast<size_t>(got));
    }
}

}  // namespace tonalith
