#include "conversion/id3tag.h"

#include "common/descriptor.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tonalith {
namespace {

constexpr int HeaderBytes = 10;
constexpr qsizetype MaxTitleCharacters = 255;
constexpr size_t TableEntries = 255;
constexpr char MarkText[] = "made by Tonalith";
constexpr char WorkbookPrefix[] = "; workbook ";
// A mark is a short text; a longer private frame of the program's name is not one of ours.
constexpr uint32_t MaxMarkBytes = 256;
constexpr uint32_t MaxUnsynchronisedTag = 1u << 24;

// The tag's flags and the frame header's flags that change how frames are stored.
constexpr unsigned char Unsynchronised = 0x80;
constexpr unsigned char ExtendedHeader = 0x40;
constexpr unsigned char V3Compressed = 0x80, V3Encrypted = 0x40, V3Grouped = 0x20;
constexpr unsigned char V4Grouped = 0x40, V4Compressed = 0x08, V4Encrypted = 0x04, V4Unsynchronised = 0x02,
                        V4DataLength = 0x01;

uint32_t BigEndian(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Four bytes of seven bits each; false when a byte has its top bit set.
bool SyncSafe(const unsigned char* bytes, uint32_t* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] & 0x80)
            return false;
        *value = (*value << 7) | bytes[i];
    }
    return true;
}

// Undoes unsynchronisation: every 0xFF 0x00 was a lone 0xFF.
QByteArray Resynchronised(const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        out.append(data[i]);
        if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0')
            ++i;
    }
    return out;
}

// Whether a private frame's body is the program's mark; *workbook gets the workbook it names.
bool IsMark(const QByteArray& body, QByteArray* workbook) {
    const QByteArray owner(MarkOwner, sizeof(MarkOwner));  // with its terminating zero
    if (!body.startsWith(owner) || !body.mid(owner.size()).startsWith(MarkText))
        return false;
    const QByteArray rest = body.mid(owner.size() + qsizetype(sizeof(MarkText) - 1));
    if (workbook)
        *workbook = rest.startsWith(WorkbookPrefix) ? rest.mid(qsizetype(sizeof(WorkbookPrefix) - 1)) : QByteArray();
    return true;
}

void AppendBigEndian(QByteArray& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// A tag's size is stored in four bytes of seven bits each, so that no byte looks like a sync.
void AppendSyncSafe(QByteArray& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out.append(static_cast<char>((value >> shift) & 0x7F));
}

QByteArray Frame(const char id[5], const QByteArray& body) {
    QByteArray frame(id, 4);
    AppendBigEndian(frame, static_cast<uint32_t>(body.size()));
    frame.append(2, '\0');  // no flags
    return frame + body;
}

bool FitsLatin1(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// An encoding byte, then the text: ISO-8859-1 where it fits, UTF-16 with a byte-order mark else.
QByteArray EncodedText(const QString& text) {
    QByteArray body;
    if (FitsLatin1(text)) {
        body.append('\0');
        body.append(text.toLatin1());
        return body;
    }
    body.append('\1');
    body.append("\xFF\xFE", 2);
    for (const QChar c : text) {
        body.append(static_cast<char>(c.unicode() & 0xFF));
        body.append(static_cast<char>(c.unicode() >> 8));
    }
    return body;
}

// Nothing for an empty text: players show their own "unknown" rather than an empty name.
QByteArray TextFrame(const char id[5], const QString& text) {
    return text.isEmpty() ? QByteArray() : Frame(id, EncodedText(text));
}

QByteArray Terminated(const QByteArray& latin1) { return latin1 + QByteArray(1, '\0'); }

QByteArray ChapterId(size_t index) { return "chp" + QByteArray::number(static_cast<qulonglong>(index)); }

QByteArray ChapterFrame(size_t index, const Chapter& chapter) {
    QByteArray body = Terminated(ChapterId(index));
    AppendBigEndian(body, chapter.startMs);
    AppendBigEndian(body, chapter.endMs);
    // Byte offsets unused: players seek by the times.
    AppendBigEndian(body, 0xFFFFFFFFu);
    AppendBigEndian(body, 0xFFFFFFFFu);
    body.append(TextFrame("TIT2", chapter.title.left(MaxTitleCharacters)));
    return Frame("CHAP", body);
}

constexpr char TopLevel = 0x02;
constexpr char Ordered = 0x01;

QByteArray TableFrame(const QByteArray& id, char flags, const std::vector<QByteArray>& children) {
    QByteArray body = Terminated(id);
    body.append(flags);
    body.append(static_cast<char>(children.size()));
    for (const QByteArray& child : children)
        body.append(Terminated(child));
    return Frame("CTOC", body);
}

// One table in order; where an entry count of one byte does not reach, a table of tables.
QByteArray TablesOfContents(size_t chapterCount) {
    std::vector<QByteArray> entries;
    if (chapterCount <= TableEntries) {
        for (size_t i = 0; i < chapterCount; ++i)
            entries.push_back(ChapterId(i));
        return TableFrame("toc", TopLevel | Ordered, entries);
    }
    QByteArray frames;
    std::vector<QByteArray> tables;
    for (size_t first = 0; first < chapterCount; first += TableEntries) {
        entries.clear();
        for (size_t i = first; i < std::min(chapterCount, first + TableEntries); ++i)
            entries.push_back(ChapterId(i));
        tables.push_back("toc" + QByteArray::number(static_cast<qulonglong>(tables.size() + 1)));
        frames += TableFrame(tables.back(), Ordered, entries);
    }
    return TableFrame("toc", TopLevel | Ordered, tables) + frames;
}

using ReadBytes = std::function<bool(off_t offset, void* data, size_t bytes)>;

// Walks the frames between position and end for the mark.
bool MarkInFrames(const ReadBytes& read, int version, off_t position, off_t end, QByteArray* workbook) {
    while (position + HeaderBytes <= end) {
        unsigned char frame[HeaderBytes];
        if (!read(position, frame, HeaderBytes) || frame[0] == 0)
            return false;  // unreadable, or the padding after the last frame
        uint32_t bodySize = BigEndian(frame + 4);
        if (version == 4 && !SyncSafe(frame + 4, &bodySize))
            return false;
        const unsigned char format = frame[9];
        const bool hidden = (format & (version == 3 ? V3Compressed | V3Encrypted : V4Compressed | V4Encrypted)) != 0;
        if (std::memcmp(frame, "PRIV", 4) == 0 && bodySize <= MaxMarkBytes && !hidden) {
            // A group byte, and in version 2.4 a data length, come before the body.
            const bool grouped = (format & (version == 3 ? V3Grouped : V4Grouped)) != 0;
            const uint32_t skip = (grouped ? 1 : 0) + (version == 4 && (format & V4DataLength) ? 4 : 0);
            QByteArray data(static_cast<qsizetype>(bodySize > skip ? bodySize - skip : 0), '\0');
            if (read(position + HeaderBytes + skip, data.data(), static_cast<size_t>(data.size()))) {
                if (version == 4 && (format & V4Unsynchronised))
                    data = Resynchronised(data);
                if (IsMark(data, workbook))
                    return true;
            }
        }
        position += HeaderBytes + static_cast<off_t>(bodySize);
    }
    return false;
}

}  // namespace

QByteArray Id3Tag(const TagContent& content) {
    QByteArray mark = Terminated(MarkOwner) + MarkText;
    if (!content.workbook.isEmpty())
        mark += WorkbookPrefix + content.workbook;
    QByteArray frames = Frame("PRIV", mark);
    frames += TextFrame("TIT2", content.title);
    frames += TextFrame("TPE1", content.artist);
    frames += TextFrame("TALB", content.album);
    frames += TextFrame("TSSE", content.encoderSettings);
    if (content.lengthMs >= 0)
        frames += TextFrame("TLEN", QString::number(content.lengthMs));
    const size_t chapterCount = std::min(content.chapters.size(), MaxChapters);
    if (chapterCount > 0) {
        frames += TablesOfContents(chapterCount);
        for (size_t i = 0; i < chapterCount; ++i)
            frames += ChapterFrame(i, content.chapters[i]);
    }
    QByteArray tag("ID3\x03\x00\x00", 6);  // version 2.3.0, no flags
    AppendSyncSafe(tag, static_cast<uint32_t>(frames.size()));
    return tag + frames;
}

bool CarriesMark(int fd, QByteArray* workbook) {
    unsigned char header[HeaderBytes];
    if (ReadAt(fd, 0, header, HeaderBytes) != HeaderBytes)
        return false;
    const int version = header[3];
    uint32_t size = 0;
    if (std::memcmp(header, "ID3", 3) != 0 || (version != 3 && version != 4) || header[4] != 0 ||
        !SyncSafe(header + 6, &size))
        return false;
    const unsigned char tagFlags = header[5];
    ReadBytes read = [fd](off_t offset, void* data, size_t bytes) {
        return ReadAt(fd, offset, data, bytes) == static_cast<ssize_t>(bytes);
    };
    off_t end = HeaderBytes + static_cast<off_t>(size);
    // A tag unsynchronised as a whole (version 2.3) is read whole, within reason, and undone.
    QByteArray whole;
    if (version == 3 && (tagFlags & Unsynchronised)) {
        if (size > MaxUnsynchronisedTag)
            return false;
        whole = QByteArray(static_cast<qsizetype>(size), '\0');
        if (!read(HeaderBytes, whole.data(), size))
            return false;
        whole = QByteArray(HeaderBytes, '\0') + Resynchronised(whole);
        end = whole.size();
        read = [&whole](off_t offset, void* data, size_t bytes) {
            if (offset < 0 || offset + static_cast<off_t>(bytes) > whole.size())
                return false;
            std::memcpy(data, whole.constData() + offset, bytes);
            return true;
        };
    }
    off_t position = HeaderBytes;
    if (tagFlags & ExtendedHeader) {
        unsigned char extended[4];
        uint32_t extendedSize = 0;
        if (!read(position, extended, 4))
            return false;
        if (version == 4 && !SyncSafe(extended, &extendedSize))
            return false;
        // Version 2.4 counts the size's own bytes in it, version 2.3 does not.
        position += version == 4 ? extendedSize : 4 + BigEndian(extended);
    }
    return MarkInFrames(read, version, position, end, workbook);
}

}  // namespace tonalith
