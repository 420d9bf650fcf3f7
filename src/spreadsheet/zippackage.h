#pragma once
// A workbook package read from a zip archive with libzip, with the size limits of
// workbooklimits.h held against every part.

#include "spreadsheet/package.h"
#include "spreadsheet/workbookfile.h"

#include <QByteArray>

#include <memory>

struct zip;

namespace tonalith {

class ZipPackage final : public Package {
public:
    // Opens the archive in the open workbook file; throws Failure naming the file when it is not
    // a readable zip.
    static std::unique_ptr<ZipPackage> open(const WorkbookFile& file);
    // Opens an archive held in memory (the bytes are copied); path is used in messages only.
    static std::unique_ptr<ZipPackage> fromBytes(const QByteArray& bytes, const QString& path);
    ~ZipPackage() override;

    std::optional<std::string> find(std::string_view name) const override;
    void read(const std::string& name, const ByteSink& sink) override;
    const QString& path() const override { return m_path; }

private:
    ZipPackage(struct zip* archive, QString path);

    struct zip* m_archive;
    QString m_path;
    uint64_t m_bytesRead = 0;  // across all parts, against the package limit
};

}  // namespace tonalith
