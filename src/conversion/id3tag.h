#pragma once
// The ID3v2.3 tag in front of every MP3 the program makes: what players show (title, artist,
// album, length), one chapter per sheet, and the private frame that marks the file as the
// program's own, made from one workbook, so that a later conversion of that workbook may replace
// it and nothing else.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tonalith {

struct Chapter {
    QString title;
    uint32_t startMs = 0;
    uint32_t endMs = 0;
};

struct TagContent {
    QString title;            // TIT2
    QString artist;           // TPE1
    QString album;            // TALB
    QString encoderSettings;  // TSSE
    int64_t lengthMs = -1;    // TLEN; left out when negative
    std::vector<Chapter> chapters;
    QByteArray workbook;  // which workbook the MP3 is made from (see WorkbookDigest); in the mark
};

// The owner identifier of the private frame that marks the program's files.
inline constexpr char MarkOwner[] = "Tonalith";

// The most chapters a tag holds: one table of contents of at most 255 tables of 255 entries
// each (an entry count is one byte). Chapters beyond are left out.
inline constexpr size_t MaxChapters = 255 * 255;

// The whole tag: header, the mark first (so that checking for it reads little), then the text
// frames (none for an empty text), the chapters and their table of contents. Text is ISO-8859-1
// where it fits, UTF-16 otherwise. Chapter titles are cut to 255 characters.
QByteArray Id3Tag(const TagContent& content);

// True when the open file starts with an ID3v2.3 or v2.4 tag that holds the program's mark,
// wherever a tag editor has moved it among the frames; *workbook then gets the workbook the mark
// names (empty when it names none). Reads only the frame headers and the private frames.
bool CarriesMark(int fd, QByteArray* workbook = nullptr);

}  // namespace tonalith
