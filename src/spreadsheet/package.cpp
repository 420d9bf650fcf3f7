/*
 * Gives Package a bounded whole-part read, and backs MemoryPackage with a map from part name to
 * bytes. readAll gathers what read streams into one string and fails once the total would pass its
 * cap. MemoryPackage::find prefers an exact name and falls back to a scan that ignores letter
 * case. Its read hands the stored bytes over in 4096-byte pieces.
 */
#include "spreadsheet/package.h"

#include "spreadsheet/workbookfailure.h"

#include <algorithm>
#include <cctype>

namespace tonalith {

std::string Package::readAll(const std::string& name, size_t maxBytes) {
    std::string bytes;
    read(name, [&](const char* data, size_t size) {
        // Checked before appending, so the string never grows past maxBytes: with maxBytes 10,
        // pieces of 6 and then 5 fail on the second.
        if (bytes.size() + size > maxBytes)
            throw DamagedWorkbook(path(), QStringLiteral("the part %1 is too large").arg(QString::fromStdString(name)));
        bytes.append(data, size);
    });
    return bytes;
}

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::optional<std::string> MemoryPackage::find(std::string_view name) const {
    if (auto it = m_parts.find(name); it != m_parts.end())
        return it->first;
    for (const auto& [stored, bytes] : m_parts)
        if (sameIgnoringCase(stored, name))
            return stored;
    return std::nullopt;
}

void MemoryPackage::read(const std::string& name, const ByteSink& sink) {
    auto it = m_parts.find(name);
    if (it == m_parts.end())
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 is missing").arg(QString::fromStdString(name)));
    // Hand the bytes over in pieces, as a zip stream would, so piece boundaries get exercised.
    const std::string& bytes = it->second;
    constexpr size_t piece = 4096;
    for (size_t at = 0; at < bytes.size(); at += piece)
        sink(bytes.data() + at, std::min(piece, bytes.size() - at));
}

}  // namespace tonalith
