#pragma once
// The lines of the gathered text that are said differently from how they read (a date said in
// words where the sheet shows digits), kept beside the gathered text in a file of their own:
// each as its line number in the gathered text, a tab, the spoken line and "\n", in line order.
// The gathered text itself stays what the sheets show.

#include "common/textfile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonalith {

// Beside gathered text "X.txt": "X-spoken.txt" (never a chunk file's name).
QString SpokenLinesFileName(const QString& gatheredPath);

class SpokenLinesWriter {
public:
    explicit SpokenLinesWriter(const QString& path) : m_file(path) {}
    // Lines are added in increasing order.
    void add(uint64_t line, std::string_view spoken);
    void close() { m_file.close(); }

private:
    TextFileWriter m_file;
};

class SpokenLinesReader {
public:
    // A missing file holds no spoken lines.
    explicit SpokenLinesReader(const QString& path);
    // The spoken form of a line, or null; lines are asked for in increasing order.
    const std::string* find(uint64_t line);

private:
    void readNext();

    std::optional<TextFileReader> m_file;
    std::optional<uint64_t> m_nextLine;
    std::string m_next;
};

}  // namespace tonalith
