#pragma once
// Plain UTF-8 text files for the pipeline: a line reader and an appending writer over stdio,
// each owning its FILE handle.

#include "failure.h"

#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tonalith {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file with fopen modes; nullptr on failure (errno tells why).
FileHandle OpenFile(const QString& path, const char* mode);

class TextFileReader {
public:
    // Opens an existing file; throws Failure naming the file when it cannot be opened.
    explicit TextFileReader(const QString& path);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    bool atEnd();
    // The next line without its ending ("\n", "\r\n" or a lone "\r").
    std::string_view readLine();
    void close();

private:
    FileHandle m_file;
    char* m_buffer = nullptr;
    size_t m_capacity = 0;
    size_t m_filled = 0;  // bytes of the last piece read into m_buffer
    size_t m_next = 0;    // where the next line starts in it
};

class TextFileWriter {
public:
    // Creates the file, or empties it when it exists; throws Failure when it cannot.
    explicit TextFileWriter(const QString& path);
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Appends exactly these bytes.
    void write(std::string_view text);
    // Flushes and closes; throws Failure when the data could not be written (a full disk).
    void close();

private:
    FileHandle m_file;
    QString m_path;
};

}  // namespace tonalith
