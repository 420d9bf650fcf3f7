#include "compoundfile.h"

#include <cstring>
#include <string_view>

namespace tonalith::testkit {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;

std::string U16(uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string U32(uint32_t value) { return U16(static_cast<uint16_t>(value)) + U16(static_cast<uint16_t>(value >> 16)); }

}  // namespace

std::string CompoundFile(const std::vector<CompoundStream>& streams, int sectorShift, bool scattered) {
    const size_t sectorSize = size_t{1} << sectorShift;
    std::string body;
    std::vector<uint32_t> fat;
    const auto addChain = [&](const std::string& data, bool reverse = false) -> uint32_t {
        if (data.empty())
            return kEndOfChain;
        const uint32_t start = static_cast<uint32_t>(fat.size());
        const size_t count = (data.size() + sectorSize - 1) / sectorSize;
        std::string padded = data;
        padded.append(count * sectorSize - data.size(), '\0');
        // Part k of the stream goes into sector start + at(k).
        const auto at = [&](size_t k) { return static_cast<uint32_t>(reverse ? count - 1 - k : k); };
        fat.resize(start + count);
        for (size_t k = 0; k < count; ++k)
            fat[start + at(k)] = k + 1 < count ? start + at(k + 1) : kEndOfChain;
        for (size_t slot = 0; slot < count; ++slot) {
            const size_t k = reverse ? count - 1 - slot : slot;
            body += padded.substr(k * sectorSize, sectorSize);
        }
        return start + at(0);
    };

    // Streams under 4096 bytes live in the mini stream, in 64-byte sectors.
    std::string mini;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> starts;
    for (const CompoundStream& s : streams) {
        if (s.data.size() >= 4096) {
            starts.push_back(addChain(s.data, scattered));
        } else if (s.data.empty()) {
            starts.push_back(kEndOfChain);
        } else {
            const uint32_t start = static_cast<uint32_t>(miniFat.size());
            const size_t count = (s.data.size() + 63) / 64;
            for (size_t k = 0; k < count; ++k)
                miniFat.push_back(k + 1 < count ? start + static_cast<uint32_t>(k) + 1 : kEndOfChain);
            mini += s.data;
            mini.append(count * 64 - s.data.size(), '\0');
            starts.push_back(start);
        }
    }
    const uint32_t miniStart = addChain(mini);
    std::string miniFatBytes;
    for (uint32_t v : miniFat)
        miniFatBytes += U32(v);
    const uint32_t miniFatStart = addChain(miniFatBytes);
    const uint32_t miniFatSectors = static_cast<uint32_t>((miniFatBytes.size() + sectorSize - 1) / sectorSize);

    const auto entry = [](std::u16string_view name, uint8_t type, uint32_t right, uint32_t child, uint32_t start,
                          uint64_t size) {
        std::string e(128, '\0');
        for (size_t i = 0; i < name.size(); ++i)
            std::memcpy(e.data() + 2 * i, U16(name[i]).data(), 2);
        std::memcpy(e.data() + 64, U16(static_cast<uint16_t>(name.empty() ? 0 : 2 * name.size() + 2)).data(), 2);
        e[66] = static_cast<char>(type);
        e[67] = 1;  // black
        std::memcpy(e.data() + 68, U32(kFree).data(), 4);
        std::memcpy(e.data() + 72, U32(right).data(), 4);
        std::memcpy(e.data() + 76, U32(child).data(), 4);
        std::memcpy(e.data() + 116, U32(start).data(), 4);
        std::memcpy(e.data() + 120, U32(static_cast<uint32_t>(size)).data(), 4);
        return e;
    };
    std::string dir = entry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, miniStart, mini.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const uint32_t right = i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : kFree;
        dir += entry(streams[i].name, 2, right, kFree, starts[i], streams[i].data.size());
    }
    while (dir.size() % sectorSize)
        dir += entry(u"", 0, kFree, kFree, 0, 0);
    const uint32_t dirStart = addChain(dir);

    // Allocation sectors cover every sector, themselves and their list sectors included.
    const size_t perSector = sectorSize / 4;
    size_t fatCount = 1, difatCount = 0;
    while (fatCount * perSector < fat.size() + fatCount + difatCount ||
           difatCount * (perSector - 1) < (fatCount > 109 ? fatCount - 109 : 0)) {
        if (difatCount * (perSector - 1) < (fatCount > 109 ? fatCount - 109 : 0))
            ++difatCount;
        else
            ++fatCount;
    }
    const uint32_t firstFat = static_cast<uint32_t>(fat.size());
    for (size_t i = 0; i < fatCount; ++i)
        fat.push_back(kFatSector);
    const uint32_t firstDifat = static_cast<uint32_t>(fat.size());
    for (size_t i = 0; i < difatCount; ++i)
        fat.push_back(kDifatSector);
    fat.resize(fatCount * perSector, kFree);
    for (uint32_t v : fat)
        body += U32(v);
    for (size_t d = 0; d < difatCount; ++d) {
        std::string sector;
        for (size_t k = 0; k < perSector - 1; ++k) {
            const size_t index = 109 + d * (perSector - 1) + k;
            sector += U32(index < fatCount ? firstFat + static_cast<uint32_t>(index) : kFree);
        }
        sector += U32(d + 1 < difatCount ? firstDifat + static_cast<uint32_t>(d) + 1 : kEndOfChain);
        body += sector;
    }

    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0');
    header +=
        U16(0x003E) + U16(sectorShift == 12 ? 4 : 3) + U16(0xFFFE) + U16(static_cast<uint16_t>(sectorShift)) + U16(6);
    header += std::string(6, '\0');
    header += U32(sectorShift == 12 ? static_cast<uint32_t>(dir.size() / sectorSize) : 0);
    header += U32(static_cast<uint32_t>(fatCount)) + U32(dirStart) + U32(0) + U32(4096);
    header += U32(miniFat.empty() ? kEndOfChain : miniFatStart) + U32(miniFatSectors);
    header += U32(difatCount ? firstDifat : kEndOfChain) + U32(static_cast<uint32_t>(difatCount));
    for (size_t i = 0; i < 109; ++i)
        header += U32(i < fatCount ? firstFat + static_cast<uint32_t>(i) : kFree);
    header.resize(sectorSize, '\0');
    return header + body;
}

}  // namespace tonalith::testkit
