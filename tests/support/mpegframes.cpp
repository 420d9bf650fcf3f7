#include "mpegframes.h"

#include "conversion/mpegframes.h"

namespace tonalith::testkit {

int CountMpegFrames(const QByteArray& mp3) { return tonalith::CountMpegFrames(mp3); }

}  // namespace tonalith::testkit
