#include "spreadsheet/biff/biffcompound.h"

#include "spreadsheet/workbooklimits.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tonalith::biff {
namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kHeaderSize = 512;
constexpr size_t kDirEntrySize = 128;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint64_t kMaxFileBytes = 4ull << 30;
constexpr size_t kMaxDirectoryBytes = 16u << 20;

uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
uint32_t le32(const char* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const char* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

}  // namespace

void Damaged(std::string reason) { throw FormatError{FormatError::Kind::Damaged, std::move(reason)}; }

bool HasCompoundSignature(std::string_view bytes) {
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

void CompoundBytes::append(std::string& out, uint64_t offset, size_t size) const {
    if (m_fd < 0) {
        out.append(m_memory.substr(static_cast<size_t>(offset), size));
        return;
    }
    const size_t start = out.size();
    out.resize(start + size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, out.data() + start + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            Damaged(got == 0 ? "the file ends too early" : "the file cannot be read to its end");
        done += static_cast<size_t>(got);
    }
}

CompoundFile::CompoundFile(const CompoundBytes& bytes) : m_bytes(bytes) {
    if (bytes.size() >= sizeof kSignature)
        bytes.append(m_header, 0, static_cast<size_t>(std::min<uint64_t>(bytes.size(), kHeaderSize)));
    if (!HasCompoundSignature(m_header))
        throw FormatError{FormatError::Kind::NotCompound, "it is not a compound document"};
    if (bytes.size() < kHeaderSize)
        Damaged("the file ends inside its header");
    const char* h = m_header.data();
    m_sectorShift = le16(h + 30);
    if (m_sectorShift != 9 && m_sectorShift != 12)
        Damaged("its header names an unknown sector size");
    if (le16(h + 32) != 6)
        Damaged("its header names an unknown mini sector size");
    m_sectorSize = 1u << m_sectorShift;
    // Sector n starts at (n + 1) * sector size: the header fills sector -1. Sectors past the
    // first 4 GB are never followed: no workbook needs them, and their table would not fit
    // the memory a workbook may take.
    const uint64_t maxSectors = std::min<uint64_t>(kMaxRegularSector, kMaxFileBytes >> m_sectorShift);
    m_sectorCount = bytes.size() <= m_sectorSize
                        ? 0
                        : static_cast<uint32_t>(std::min<uint64_t>((bytes.size() - 1) / m_sectorSize, maxSectors));
    m_miniCutoff = le32(h + 56);
    readFat();
    readDirectory();
}

void CompoundFile::appendSector(std::string& out, uint32_t sector) const {
    if (sector > kMaxRegularSector)
        Damaged("a sector chain is broken");
    if (sector >= m_sectorCount)
        Damaged("the file ends too early");
    const uint64_t begin = (static_cast<uint64_t>(sector) + 1) << m_sectorShift;
    const size_t available = std::min<uint64_t>(m_sectorSize, m_bytes.size() - begin);
    m_bytes.append(out, begin, available);
    out.append(m_sectorSize - available, '\0');  // a short last sector reads as zeros
}

void CompoundFile::readFat() {
    const char* h = m_header.data();
    const uint32_t fatSectors = le32(h + 44);
    const uint32_t perSector = m_sectorSize / 4;
    if (fatSectors > m_sectorCount)
        Damaged("its header claims more allocation sectors than the file holds");

    // The first 109 table sectors are listed in the header, the rest in a chain of list sectors.
    std::vector<uint32_t> fatSectorList;
    for (uint32_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(le32(h + 76 + 4 * i));
    uint32_t difat = le32(h + 68);
    uint32_t steps = 0;
    std::string sector;
    while (fatSectorList.size() < fatSectors) {
        if (difat > kMaxRegularSector || ++steps > m_sectorCount)
            Damaged("its list of allocation sectors is broken");
        sector.clear();
        appendSector(sector, difat);
        for (uint32_t i = 0; i + 1 < perSector && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(le32(sector.data() + 4 * i));
        difat = le32(sector.data() + 4 * (perSector - 1));
    }

    // Entries beyond the file's last sector can never be followed, so they are not kept.
    m_fat.reserve(std::min<uint64_t>(static_cast<uint64_t>(fatSectors) * perSector, m_sectorCount));
    for (uint32_t s : fatSectorList) {
        if (m_fat.size() >= m_sectorCount)
            break;
        sector.clear();
        appendSector(sector, s);
        for (uint32_t i = 0; i < perSector && m_fat.size() < m_sectorCount; ++i)
            m_fat.push_back(le32(sector.data() + 4 * i));
    }
}

// The sectors holding `size` bytes from `start` on, each checked against the file and the
// allocation table, never one twice.
std::vector<uint32_t> CompoundFile::chainSectors(uint32_t start, uint64_t size) const {
    std::vector<uint32_t> sectors;
    sectors.reserve(std::min<uint64_t>((size + m_sectorSize - 1) / m_sectorSize, m_fat.size()));
    std::vector<bool> seen(m_fat.size());
    uint32_t current = start;
    for (uint64_t covered = 0; covered < size; covered += m_sectorSize) {
        if (current == kEndOfChain)
            Damaged("a stream is shorter than its directory entry says");
        if (current >= m_fat.size())
            Damaged(current < kMaxRegularSector && current >= m_sectorCount ? "the file ends too early"
                                                                            : "a sector chain is broken");
        if (seen[current])
            Damaged("a sector chain runs in a circle");
        seen[current] = true;
        sectors.push_back(current);
        current = m_fat[current];
    }
    return sectors;
}

std::string CompoundFile::readChain(uint32_t start, uint64_t size) const {
    if (size > limits::MaxBiffStreamBytes)
        throw FormatError{FormatError::Kind::TooLarge, {}};
    const std::vector<uint32_t> sectors = chainSectors(start, size);
    std::string out;
    out.reserve(sectors.size() * m_sectorSize);
    for (uint32_t sector : sectors)
        appendSector(out, sector);
    out.resize(size);
    return out;
}

std::string CompoundFile::readMiniChain(uint32_t start, uint64_t size) const {
    if (!m_miniStream) {
        const Entry& root = m_entries.front();
        m_miniStream = readChain(root.start, root.size);
    }
    const std::string& mini = *m_miniStream;
    const uint64_t miniSectors = mini.size() / kMiniSectorSize;
    std::string out;
    out.reserve(std::min<uint64_t>(size, mini.size()));
    uint32_t current = start;
    std::vector<bool> seen(m_miniFat.size());
    while (out.size() < size) {
        if (current >= m_miniFat.size() || current >= miniSectors)
            Damaged(current == kEndOfChain ? "a stream is shorter than its directory entry says"
                                           : "a small-stream chain is broken");
        if (seen[current])
            Damaged("a small-stream chain runs in a circle");
        seen[current] = true;
        out.append(mini, static_cast<size_t>(current) * kMiniSectorSize, kMiniSectorSize);
        current = m_miniFat[current];
    }
    out.resize(size);
    return out;
}

void CompoundFile::readDirectory() {
    const char* h = m_header.data();
    const bool version3 = m_sectorShift == 9;

    // The directory chain's length is not recorded; read it whole, sector by sector.
    std::string dir;
    uint32_t current = le32(h + 48);
    std::vector<bool> seen(m_fat.size());
    while (current != kEndOfChain) {
        if (current >= m_fat.size() || seen[current])
            Damaged("its directory chain is broken");
        seen[current] = true;
        if (dir.size() >= kMaxDirectoryBytes)  // real ones hold a few dozen entries
            throw FormatError{FormatError::Kind::TooLarge, {}};
        appendSector(dir, current);
        current = m_fat[current];
    }
    for (size_t at = 0; at + kDirEntrySize <= dir.size(); at += kDirEntrySize) {
        const char* e = dir.data() + at;
        Entry entry;
        // The recorded length counts bytes, the terminating zero included.
        const int nameChars = std::clamp(le16(e + 64) / 2 - 1, 0, 31);
        for (int i = 0; i < nameChars; ++i) {
            const char16_t c = le16(e + 2 * i);
            if (c == 0)
                break;
            entry.name.push_back(c);
        }
        entry.type = static_cast<uint8_t>(e[66]);
        entry.left = le32(e + 68);
        entry.right = le32(e + 72);
        entry.child = le32(e + 76);
        entry.start = le32(e + 116);
        // Version 3 files only use the low half; some writers leave the high half unset.
        entry.size = version3 ? le32(e + 120) : le64(e + 120);
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty() || m_entries.front().type != 5)
        Damaged("its directory has no root entry");

    // The small-stream allocation table.
    const uint32_t miniFatStart = le32(h + 60);
    const uint32_t miniFatSectors = le32(h + 64);
    if (miniFatSectors > 0 && miniFatStart <= kMaxRegularSector) {
        if (miniFatSectors > m_sectorCount)
            Damaged("its header claims more small-stream sectors than the file holds");
        const std::string table = readChain(miniFatStart, static_cast<uint64_t>(miniFatSectors) * m_sectorSize);
        m_miniFat.reserve(table.size() / 4);
        for (size_t i = 0; i + 4 <= table.size(); i += 4)
            m_miniFat.push_back(le32(table.data() + i));
    }
}

const CompoundFile::Entry* CompoundFile::findRootChild(std::u16string_view name) const {
    // The children of a storage form a binary tree through left and right; walk it all,
    // never visiting an entry twice.
    std::vector<bool> seen(m_entries.size());
    std::vector<uint32_t> pending{m_entries.front().child};
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        if (index == kNoStream || index >= m_entries.size() || seen[index])
            continue;
        seen[index] = true;
        const Entry& entry = m_entries[index];
        if (entry.type == 2 && sameName(entry.name, name))
            return &entry;
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return nullptr;
}

std::optional<CompoundFile::Place> CompoundFile::rootStream(std::u16string_view name) const {
    const Entry* entry = findRootChild(name);
    if (!entry)
        return std::nullopt;
    Place place;
    if (entry->size == 0)
        return place;
    if (entry->size < m_miniCutoff) {
        place.copy = readMiniChain(entry->start, entry->size);
        place.size = place.copy.size();
        return place;
    }
    const std::vector<uint32_t> sectors = chainSectors(entry->start, entry->size);
    bool inOrder = true;
    for (size_t i = 1; i < sectors.size() && inOrder; ++i)
        inOrder = sectors[i] == sectors[i - 1] + 1;
    const uint64_t offset = (static_cast<uint64_t>(sectors.front()) + 1) << m_sectorShift;
    if (inOrder && !m_bytes.memory().empty() && offset + entry->size <= m_bytes.size()) {
        place.inFile = true;
        place.offset = static_cast<size_t>(offset);
        place.size = static_cast<size_t>(entry->size);
        return place;
    }
    place.copy = readChain(entry->start, entry->size);
    place.size = place.copy.size();
    return place;
}

}  // namespace tonalith::biff
