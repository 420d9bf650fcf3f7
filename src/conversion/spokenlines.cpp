/*
 * Writes and reads the file of spoken lines. The writer puts down each record as the line number
 * in decimal, a tab, the spoken text and a newline. The reader keeps one parsed record ahead in
 * m_nextLine and m_next, and find reads forward until it reaches or passes the asked line, so
 * lines must be asked for in increasing order.
 */
#include "conversion/spokenlines.h"

#include "common/paths.h"

#include <QFileInfo>

#include <charconv>

namespace tonalith {

QString SpokenLinesFileName(const QString& gatheredPath) {
    return StripExtension(gatheredPath) + QStringLiteral("-spoken.txt");
}

void SpokenLinesWriter::add(uint64_t line, std::string_view spoken) {
    char number[24];
    // to_chars writes no terminator; 24 characters hold any uint64_t, whose largest value has 20
    // digits.
    const auto end = std::to_chars(number, number + sizeof number, line).ptr;
    m_file.write(std::string_view(number, static_cast<size_t>(end - number)));
    m_file.write("\t");
    m_file.write(spoken);
    m_file.write("\n");
}

SpokenLinesReader::SpokenLinesReader(const QString& path) {
    if (!QFileInfo::exists(path))
        return;
    m_file.emplace(path);
    readNext();
}

void SpokenLinesReader::readNext() {
    m_nextLine.reset();
    while (m_file && !m_file->atEnd()) {
        const std::string_view record = m_file->readLine();
        const size_t tab = record.find('\t');
        uint64_t line = 0;
        // With no tab, find gives npos and std::min keeps the parse inside the record; for
        // "12\tdate" the parse reads 12 and end lands on the tab.
        const auto [end, error] = std::from_chars(record.data(), record.data() + std::min(tab, record.size()), line);
        // A record that is not one is passed over: the line is said as it reads.
        if (tab == std::string_view::npos || error != std::errc() || end != record.data() + tab)
            continue;
        m_nextLine = line;
        m_next.assign(record.substr(tab + 1));
        return;
    }
}

const std::string* SpokenLinesReader::find(uint64_t line) {
    // Records below the asked line are read past and dropped, so a later ask for a smaller line
    // finds nothing.
    while (m_nextLine && *m_nextLine < line)
        readNext();
    return m_nextLine && *m_nextLine == line ? &m_next : nullptr;
}

}  // namespace tonalith
