#pragma once
// The parts of a zip-based workbook (.xlsx, .ods): look a part up by name and stream its bytes.
// The readers see only this, so they can be driven from memory as well as from a file.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace tonalith {

using ByteSink = std::function<void(const char* data, size_t size)>;

class Package {
public:
    virtual ~Package() = default;
    // The stored name of a part: an exact match, else one that differs only in letter case
    // (part names are case-insensitive in both OOXML and ODF).
    virtual std::optional<std::string> find(std::string_view name) const = 0;
    // Streams the whole part to sink, in pieces. Throws Failure when it cannot be read.
    virtual void read(const std::string& name, const ByteSink& sink) = 0;
    // The file the package came from, for messages.
    virtual const QString& path() const = 0;

    // The whole part as one string, up to maxBytes (more is a failure).
    std::string readAll(const std::string& name, size_t maxBytes);
};

// Parts held in memory, for driving the readers without a zip file.
class MemoryPackage final : public Package {
public:
    explicit MemoryPackage(QString path) : m_path(std::move(path)) {}
    void add(std::string name, std::string bytes) { m_parts[std::move(name)] = std::move(bytes); }

    std::optional<std::string> find(std::string_view name) const override;
    void read(const std::string& name, const ByteSink& sink) override;
    const QString& path() const override { return m_path; }

private:
    QString m_path;
    std::map<std::string, std::string, std::less<>> m_parts;
};

}  // namespace tonalith
