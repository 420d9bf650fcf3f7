#pragma once
// A reader for the compound document container that holds legacy Excel workbooks (the
// "structured storage" of Office 97 to 2003). It works on the file's bytes in memory and checks
// every sector number, chain and size against the file, so a damaged or hostile file ends in
// a FormatError and never in a crash or an endless loop.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonalith::biff {

// Thrown by the low-level readers; the workbook reader turns it into a Failure naming the file.
struct FormatError {
    enum class Kind {
        Damaged,      // reason says what is wrong, in words that complete "is damaged: "
        NotCompound,  // the bytes are not a compound document at all
        Encrypted,    // the workbook is protected with a password
        TooOld,       // a workbook format from before Excel 5
    };
    Kind kind = Kind::Damaged;
    std::string reason;
};

[[noreturn]] void Damaged(std::string reason);

// True when the bytes start with the compound document signature.
bool HasCompoundSignature(std::string_view bytes);

class CompoundFile {
public:
    // Reads the header, the allocation tables and the directory. Keeps a view of `bytes`:
    // they must outlive this object.
    explicit CompoundFile(std::string_view bytes);

    // Where a stream's bytes are: a run of the file itself when its sectors lie in order one
    // after another (as Excel writes them), which spares copying a big stream; else `copy`.
    struct Place {
        bool inFile = false;
        size_t offset = 0;  // in the file, when inFile
        size_t size = 0;
        std::string copy;  // the stream, when not inFile
    };

    // A stream directly below the root storage, found by name with ASCII letter case ignored;
    // nullopt when there is no such stream. Streams inside sub-storages (embedded objects)
    // are never returned.
    std::optional<Place> rootStream(std::u16string_view name) const;

private:
    struct Entry {
        std::u16string name;
        uint8_t type = 0;  // 1 storage, 2 stream, 5 root
        uint32_t left = 0, right = 0, child = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };

    void readFat();
    void readDirectory();
    std::vector<uint32_t> chainSectors(uint32_t start, uint64_t size) const;
    std::string readChain(uint32_t start, uint64_t size) const;
    std::string readMiniChain(uint32_t start, uint64_t size) const;
    const Entry* findRootChild(std::u16string_view name) const;
    void appendSector(std::string& out, uint32_t sector) const;

    std::string_view m_bytes;
    uint32_t m_sectorShift = 9;
    uint32_t m_sectorSize = 512;
    uint32_t m_sectorCount = 0;  // sectors present in the file, the last one possibly short
    uint32_t m_miniCutoff = 4096;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<Entry> m_entries;
    mutable std::optional<std::string> m_miniStream;  // read on first use
};

}  // namespace tonalith::biff
