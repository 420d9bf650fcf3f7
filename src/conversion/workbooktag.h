#pragma once
// What a workbook's MP3 tag says: the workbook's name as title, the voice as artist, the
// workbook's folder as album, the encoding, the length and a chapter per sheet.

#include "conversion/id3tag.h"
#include "conversion/mpegstream.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tonalith {

// "Tonalith 0.1.0, LAME 3.100 -h": the program and the encoder with its one setting.
QString EncoderSettings(const MpegStream& firstPart);

// Which workbook an MP3 is made from, as its mark tells it: a digest (SHA-256, hexadecimal) of
// the workbook's real path, so that the mark names one file without showing where it lives.
QByteArray WorkbookDigest(const QString& workbookPath);

TagContent WorkbookTag(const QString& workbookPath, const QString& voiceName, const MpegStream& firstPart,
                       int64_t lengthMs, std::vector<Chapter> chapters);

}  // namespace tonalith
