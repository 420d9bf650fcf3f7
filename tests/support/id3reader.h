#pragma once
// Reads an MP3's ID3 tag back with an independent reader (mutagen, under the system's Python),
// so that the tests check what players will see rather than what the writer meant.

#include <QJsonObject>
#include <QString>

namespace tonalith::testkit {

// The tag as mutagen reads it: "version" [2, 3, 0]; "keys" every frame key, sorted; "TIT2",
// "TPE1", "TALB", "TSSE", "TLEN" their text; "PRIV" [[owner, data], ...]; "CTOC" [{id, flags
// (1 ordered, 2 top level), children}, ...]; "CHAP" [{id, start, end, title}, ...] in start
// order. An object with "error" when mutagen cannot read it.
QJsonObject ReadTagWithMutagen(const QString& mp3Path);

}  // namespace tonalith::testkit
