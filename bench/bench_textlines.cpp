// Reading lines split by lone carriage returns, as the text of a quoted cell full of them comes
// to the chunking: a file of 2 MB of carriage returns and nothing else. Goal: under 1 s.
//
//   bench_textlines [megabytes]
#include "common/textfile.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tonalith;

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 2.0;
    const size_t bytes = static_cast<size_t>(megabytes * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/crs.txt");
    {
        FileHandle file = OpenFile(path, "wb");
        const std::string crs(bytes, '\r');
        if (!file || std::fwrite(crs.data(), 1, crs.size(), file.get()) != crs.size()) {
            std::fprintf(stderr, "bench_textlines: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    TextFileReader reader(path);
    size_t lines = 0;
    while (!reader.atEnd()) {
        reader.readLine();
        ++lines;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f MB of lone carriage returns: %zu lines in %.3f s (goal: under 1 s for 2 MB)\n", megabytes, lines,
                seconds);
    return 0;
}
