#pragma once
// Text chunking: the gathered text of a workbook is cleaned line by line for speech and
// distributed over numbered chunk files next to it (output001.txt, output002.txt, ...), each
// small enough for one synthesis call. Slower speech gives smaller chunks.

#include <QString>

namespace tonalith {

struct ChunkLimits {
    int lines;      // a chunk closes when its line count (lines written + 1) reaches this
    int kilobytes;  // ... or when its size reaches this many times 1024 characters
};

// The limits for a rate value (-10 to 10): 50 lines and 50 KB at -10, 1300 and 500 from 0 up.
ChunkLimits ChunkLimitsForRate(int rate);

// The name of chunk file `number`: the input path without its extension, the number with at
// least three digits, ".txt".
QString ChunkFileName(const QString& inputPath, int number);

// Cleans, lower-cases and cuts the UTF-8 text file at inputPath into chunk files, deletes the
// input and returns the number of chunk files made (at least 1). A chunk closes after
// lines-limit - 1 lines or once it holds size-limit characters, so the last chunk may be empty.
// rate is the rate slider's position, read by the caller before the stage starts. Failures
// are reported under the stage's own name; a failure inside the read loop ends the loop.
// Runs on any thread.
int CutTextFileFSO(const QString& inputPath, int rate);

// Whether any of the first `count` chunk files cut from inputPath holds something to say (more
// than spaces and line ends); a chunk that cannot be read says nothing.
bool ChunksSaySomething(const QString& inputPath, int count);

}  // namespace tonalith
