#pragma once
// Compound files (the container of legacy Office documents) made in code for the tests, so a
// test can put exactly the streams it is about into one.

#include <cstdint>
#include <string>
#include <vector>

namespace tonalith::testkit {

struct CompoundStream {
    std::u16string name;
    std::string data;
};

// A compound document holding the streams below its root; 512-byte sectors (shift 9) or
// 4096-byte sectors (shift 12). `scattered` lays each big stream's sectors out last to first,
// as a file edited in place may have them.
std::string CompoundFile(const std::vector<CompoundStream>& streams, int sectorShift = 9, bool scattered = false);

}  // namespace tonalith::testkit
