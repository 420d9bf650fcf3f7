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
    if (m_next < m_filled)
        return false;  // the rest of a line read already, after a lone carriage return
    if (!m_file)
        return true;
    const int c = std::getc(m_file.get());
    if (c == EOF)
        return true;
    std::ungetc(c, m_file.get());
    return false;
}

std::string_view TextFileReader::readLine() {
    if (m_next >= m_filled) {
        if (!m_file)
            return {};
        const ssize_t length = ::getline(&m_buffer, &m_capacity, m_file.get());
        m_next = 0;
        m_filled = length > 0 ? static_cast<size_t>(length) : 0;
        if (m_filled == 0)
            return {};
    }
    // The buffer holds one "\n"-ended piece of the file; a lone carriage return inside it also
    // ends a line, and the rest stays in the buffer for the next call, so that each byte is read
    // once however many carriage returns the piece holds.
    const std::string_view rest(m_buffer + m_next, m_filled - m_next);
    const size_t cr = rest.find('\r');
    if (cr == std::string_view::npos) {
        m_next = m_filled;
        return rest.back() == '\n' ? rest.substr(0, rest.size() - 1) : rest;
    }
    const std::string_view after = rest.substr(cr + 1);
    m_next = after.empty() || after == "\n" ? m_filled : m_next + cr + 1;
    return rest.substr(0, cr);
}

void TextFileReader::close() {
    m_file.reset();
    m_next = m_filled = 0;
}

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
