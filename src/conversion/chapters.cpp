#include "conversion/chapters.h"

#include "common/textfile.h"
#include "voice/samplesink.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tonalith {

void WriteSheetStarts(const std::vector<SheetStart>& sheets, const QString& path) {
    TextFileWriter writer(path);
    for (const SheetStart& sheet : sheets) {
        QString name = sheet.name;
        for (QChar& c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        writer.write(QString::number(sheet.line).toStdString() + '\t' + name.toStdString() + '\n');
    }
    writer.close();
}

std::vector<SheetStart> ReadSheetStarts(const QString& path) {
    std::vector<SheetStart> sheets;
    try {
        TextFileReader reader(path);
        while (!reader.atEnd()) {
            const QString line = QString::fromStdString(std::string(reader.readLine()));
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            bool number = false;
            const qint64 start = line.left(tab).toLongLong(&number);
            if (tab > 0 && number && start >= 0)
                sheets.push_back({start, line.mid(tab + 1)});
        }
    } catch (...) {
        return {};  // no record: no chapters, and the MP3 is still made
    }
    return sheets;
}

int64_t CountLines(const QString& path) {
    // Read as the speech reads it, so that both count the same lines.
    int64_t lines = 0;
    try {
        TextFileReader reader(path);
        for (; !reader.atEnd(); ++lines)
            reader.readLine();
    } catch (...) {
        return 0;
    }
    return lines;
}

std::vector<int64_t> ChapterPlan::nextChunk(int64_t lineCount) {
    std::vector<int64_t> lines;
    std::vector<size_t>& pending = m_pending.emplace_back();
    const int64_t end = m_firstLine + lineCount;
    while (m_nextSheet < m_sheets.size() && m_sheets[m_nextSheet].line < end) {
        lines.push_back(std::max<int64_t>(0, m_sheets[m_nextSheet].line - m_firstLine));
        pending.push_back(m_nextSheet++);
    }
    m_firstLine = end;
    return lines;
}

void ChapterPlan::spoken(const std::vector<int64_t>& marks) {
    if (static_cast<size_t>(m_chunk) < m_pending.size()) {
        const std::vector<size_t>& pending = m_pending[m_chunk];
        for (size_t i = 0; i < pending.size(); ++i)
            m_placed.push_back({pending[i], m_chunk, i < marks.size() ? marks[i] : 0});
    }
    ++m_chunk;
}

std::vector<Chapter> ChapterPlan::chapters(const std::vector<MpegStream>& parts, int64_t* lengthMs) const {
    // Where each part starts in the joined stream, in milliseconds: every frame before it plays.
    std::vector<double> partStartMs;
    double totalMs = 0;
    for (const MpegStream& part : parts) {
        partStartMs.push_back(totalMs);
        totalMs += 1000.0 * static_cast<double>(part.frames) * part.samplesPerFrame / part.sampleRate;
    }
    if (lengthMs)
        *lengthMs = std::llround(totalMs);
    std::vector<Chapter> chapters;
    for (const Placed& placed : m_placed) {
        if (placed.chunk >= static_cast<int>(parts.size()))
            break;
        const MpegStream& part = parts[static_cast<size_t>(placed.chunk)];
        // The WAV's samples at the speech rate, shifted by what the encoder and decoder put first.
        const double leadMs = 1000.0 * static_cast<double>(LeadSamples(part)) / part.sampleRate;
        const double startMs = partStartMs[static_cast<size_t>(placed.chunk)] + leadMs +
                               1000.0 * static_cast<double>(placed.sample) / SpeechSampleRate;
        Chapter chapter;
        chapter.title = m_sheets[placed.sheet].name;
        chapter.startMs = chapters.empty() ? 0 : static_cast<uint32_t>(std::llround(std::min(startMs, totalMs)));
        chapters.push_back(chapter);
    }
    for (size_t i = 0; i < chapters.size(); ++i)
        chapters[i].endMs =
            i + 1 < chapters.size() ? chapters[i + 1].startMs : static_cast<uint32_t>(std::llround(totalMs));
    return chapters;
}

}  // namespace tonalith
