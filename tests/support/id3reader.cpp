#include "id3reader.h"

#include <QJsonDocument>
#include <QProcess>

namespace tonalith::testkit {
namespace {

const char Reader[] = R"(
import json, sys
from mutagen.id3 import ID3, CTOCFlags
try:
    t = ID3(sys.argv[1])
except Exception as e:
    print(json.dumps({"error": str(e)}))
    sys.exit(0)
def text(key):
    f = t.get(key)
    return str(f.text[0]) if f is not None else None
chapters = [{"id": c.element_id, "start": c.start_time, "end": c.end_time,
             "title": str(c.sub_frames["TIT2"].text[0]) if "TIT2" in c.sub_frames else None}
            for c in t.getall("CHAP")]
chapters.sort(key=lambda c: (c["start"], int(c["id"][3:]) if c["id"][3:].isdigit() else 0))
print(json.dumps({
    "version": list(t.version),
    "keys": sorted(t.keys()),
    "TIT2": text("TIT2"), "TPE1": text("TPE1"), "TALB": text("TALB"),
    "TSSE": text("TSSE"), "TLEN": text("TLEN"),
    "PRIV": [[p.owner, p.data.decode("latin-1")] for p in t.getall("PRIV")],
    "CTOC": [{"id": c.element_id, "flags": int(c.flags), "children": list(c.child_element_ids)}
             for c in t.getall("CTOC")],
    "CHAP": chapters,
}))
)";

}  // namespace

QJsonObject ReadTagWithMutagen(const QString& mp3Path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(Reader), mp3Path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace tonalith::testkit
