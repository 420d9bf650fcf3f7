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
        TooLarge,     // a stream larger than this program reads into memory
    };
    Kind kind = Kind::Damaged;
    std::string reason;
};

[[noreturn]] void Damaged(std::string reason);

// True when the bytes start with the compound document signature.
bool HasCompoundSignature(std::string_view bytes);

// The bytes of a compound document: in memory, or read from an open file piece by piece, so
// that a file of gigabytes (most of it never looked at) costs only what is read of it.
class CompoundBytes {
public:
    // A view of bytes that must outlive every user of this object.
    explicit CompoundBytes(std::string_view bytes) : m_memory(bytes), m_size(bytes.size()) {}
    // The file open at fd (which must outlive every user), of size bytes.
    CompoundBytes(int fd, uint64_t size) : m_fd(fd), m_size(size) {}

    uint64_t size() const { return m_size; }
    // Appends the size bytes at offset, which lie within size(). Throws FormatError when the
    // file cannot be read there.
    void append(std::string& out, uint64_t offset, size_t size) const;
    // The bytes, when they are in memory; empty for a file.
    std::string_view memory() const { return m_memory; }

private:
    std::string_view m_memory;
    int m_fd = -1;
    uint64_t m_size = 0;
};

class CompoundFile {
public:
    // Reads the header, the allocation tables and the directory. Keeps a copy of `bytes`,
    // whose bytes or file must outlive this object.
    explicit CompoundFile(const CompoundBytes& bytes);

    // Where a stream's bytes are: a run of the bytes in memory when its sectors lie in order
    // one after another (as Excel writes them), which spares copying a big stream; else `copy`.
    // A stream larger than limits::MaxBiffStreamBytes is a FormatError of kind TooLarge.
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
    // Whether there is such a stream, without reading it.
    bool hasRootStream(std::u16string_view name) const { return findRootChild(name) != nullptr; }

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

    CompoundBytes m_bytes;
    std::string m_header;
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
