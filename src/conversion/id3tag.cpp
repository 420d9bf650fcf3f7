#include "conversion/id3tag.h"

#include "common/descriptor.h"

#include <algorithm>
#include <cstring>

namespace tonalith {
namespace {

constexpr int HeaderBytes = 10;
constexpr qsizetype MaxTitleCharacters = 255;
constexpr size_t TableEntries = 255;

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

}  // namespace

QByteArray Id3Tag(const TagContent& content) {
    QByteArray frames = Frame("PRIV", Terminated(MarkOwner) + QByteArray("made by Tonalith"));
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

bool CarriesMark(int fd) {
    unsigned char header[HeaderBytes];
    if (ReadAt(fd, 0, header, HeaderBytes) != HeaderBytes)
        return false;
    if (std::memcmp(header, "ID3\x03\x00", 5) != 0 || header[5] != 0)
        return false;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (header[i] & 0x80)
            return false;
        size = (size << 7) | header[i];
    }
    const off_t end = HeaderBytes + static_cast<off_t>(size);
    constexpr size_t OwnerBytes = sizeof(MarkOwner);  // with its terminating zero
    off_t position = HeaderBytes;
    while (position + HeaderBytes <= end) {
        unsigned char frame[HeaderBytes];
        if (ReadAt(fd, position, frame, HeaderBytes) != HeaderBytes || frame[0] == 0)
            return false;  // unreadable, or the padding after the last frame
        const uint32_t bodySize =
            (uint32_t(frame[4]) << 24) | (uint32_t(frame[5]) << 16) | (uint32_t(frame[6]) << 8) | uint32_t(frame[7]);
        if (std::memcmp(frame, "PRIV", 4) == 0 && bodySize >= OwnerBytes) {
            char owner[OwnerBytes];
            if (ReadAt(fd, position + HeaderBytes, owner, OwnerBytes) == static_cast<ssize_t>(OwnerBytes) &&
                std::memcmp(owner, MarkOwner, OwnerBytes) == 0)
                return true;
        }
        position += HeaderBytes + static_cast<off_t>(bodySize);
    }
    return false;
}

}  // namespace tonalith
