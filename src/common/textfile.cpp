#include "textfile.h"

#include "paths.h"

#include <cerrno>
#include <cstdlib>

namespace tonalith {

FileHandle OpenFile(const QString& path, const char* mode) {
    return FileHandle(std::fopen(NativePath(path).constData(), mode));
}

namespace {
[[noreturn]] void failOpen(const QString& path) {
    const int error = errno;
    throw Failure(QStringLiteral("Cannot open %1: %2").arg(path, SystemErrorText(error)),
                  error == ENOENT ? FailureNumber::FileNotFound : FailureNumber::PermissionDenied);
}
}  // namespace

TextFileReader::TextFileReader(const QString& path) : m_file(OpenFile(path, "rb")) {
    if (!m_file)
        failOpen(path);
}

TextFileReader::~TextFileReader() { std::free(m_buffer); }

bool TextFileReader::atEnd() {
    if (!m_file)
        return true;
    const int c = std::getc(m_file.get());
    if (c == EOF)
        return true;
    std::ungetc(c, m_file.get());
    return false;
}

std::string_view TextFileReader::readLine() {
    if (!m_file)
        return {};
    const ssize_t length = ::getline(&m_buffer, &m_capacity, m_file.get());
    if (length <= 0)
        return {};
    std::string_view line(m_buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A lone carriage return also ends a line: hand back the first part, keep the rest.
    const size_t cr = line.find('\r');
    if (cr != std::string_view::npos) {
        const size_t restStart = cr + 1;
        const long back = static_cast<long>(length) - static_cast<long>(restStart);
        std::fseek(m_file.get(), -back, SEEK_CUR);
        line = line.substr(0, cr);
    }
    return line;
}

void TextFileReader::close() { m_file.reset(); }

TextFileWriter::TextFileWriter(const QString& path) : m_file(OpenFile(path, "wb")), m_path(path) {
    if (!m_file)
        failOpen(path);
    std::setvbuf(m_file.get(), nullptr, _IOFBF, 1 << 16);
}

void TextFileWriter::write(std::string_view text) {
    if (m_file && !text.empty() && std::fwrite(text.data(), 1, text.size(), m_file.get()) != text.size())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_path, SystemErrorText(errno)));
}

void TextFileWriter::close() {
    if (!m_file)
        return;
    std::FILE* file = m_file.release();
    const bool flushed = std::fflush(file) == 0;
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (flushed && !closed)
        error = errno;  // the data reached the file system only now, and did not fit (a full disk)
    if (!flushed || !closed)
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(m_path, SystemErrorText(error)));
}

}  // namespace tonalith
