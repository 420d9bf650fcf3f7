#pragma once
// A single XML file seen as a package of one part, so that the streaming XML readers can read
// workbooks that are not zip archives: Excel's XML Spreadsheet 2003 and flat OpenDocument
// (.fods), whose one file is what content.xml would be inside an .ods.

#include "spreadsheet/package.h"
#include "spreadsheet/workbookfile.h"

#include <memory>

namespace tonalith {

class PlainFilePackage final : public Package {
public:
    // The open workbook file, answering to partName.
    PlainFilePackage(WorkbookFilePtr file, std::string partName)
        : m_file(std::move(file)), m_part(std::move(partName)) {}

    std::optional<std::string> find(std::string_view name) const override;
    // Streams the file in pieces, holding it to the size limit of one part.
    void read(const std::string& name, const ByteSink& sink) override;
    const QString& path() const override { return m_file->path(); }

private:
    WorkbookFilePtr m_file;
    std::string m_part;
};

}  // namespace tonalith
