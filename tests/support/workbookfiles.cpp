#include "workbookfiles.h"
#include "compoundfile.h"
#include "spreadsheet/sheetexport.h"

#include "conversion/extraction.h"

#include <QFile>

#include <zip.h>

#include <stdexcept>

namespace tonalith::testkit {

QString WriteZip(const QString& path, const Parts& parts, bool stored) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create zip");
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add zip entry");
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write zip");
    }
    return path;
}

namespace {
const char* const MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
}  // namespace

Parts Xlsx::parts() const {
    Parts out;
    out.emplace_back("[Content_Types].xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    out.emplace_back("_rels/.rels", std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + PackageRelNs +
                                        "\"><Relationship Id=\"rId1\" Type=\"" + RelNs +
                                        "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string workbook = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + MainNs + "\" xmlns:r=\"" + RelNs +
                           "\"><workbookPr" + (date1904 ? " date1904=\"1\"" : "") + "/><sheets>";
    std::string rels = std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + PackageRelNs + "\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 10);
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                    (sheets[i].state.empty() ? "" : " state=\"" + sheets[i].state + "\"") + " r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet" +
                std::to_string(i + 1) + ".xml\"/>";
        out.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                         std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + MainNs + "\" xmlns:r=\"" + RelNs +
                             "\">" + sheets[i].body + "</worksheet>");
    }
    // Excel 2010 and later end the part with extensions, which repeat element names such as
    // workbookPr in their own namespace.
    workbook += extraSheets + "</sheets>" +
                (definedNames.empty() ? "" : "<definedNames>" + definedNames + "</definedNames>") +
                "<extLst><ext uri=\"{79F54976-1DA5-4618-B147-4CDE4B953A38}\" "
                "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
                "<x14:workbookPr defaultImageDpi=\"32767\"/></ext></extLst></workbook>";
    rels += "<Relationship Id=\"rId1\" Type=\"" + std::string(RelNs) + "/styles\" Target=\"styles.xml\"/>";
    if (withSharedStrings)
        rels += "<Relationship Id=\"rId2\" Type=\"" + std::string(RelNs) +
                "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    rels += extraRelationships + "</Relationships>";
    out.emplace_back("xl/workbook.xml", workbook);
    out.emplace_back("xl/_rels/workbook.xml.rels", rels);
    out.emplace_back("xl/styles.xml", std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + MainNs + "\">" +
                                          (numFmts.empty() ? "" : "<numFmts>" + numFmts + "</numFmts>") +
                                          "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>" +
                                          (cellXfs.empty() ? "<xf numFmtId=\"0\"/>" : cellXfs) +
                                          "</cellXfs><dxfs><dxf><numFmt numFmtId=\"0\" formatCode=\"0.000\"/></dxf>"
                                          "</dxfs></styleSheet>");
    if (withSharedStrings)
        out.emplace_back("xl/sharedStrings.xml", std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + MainNs + "\">" +
                                                     sharedStrings + "</sst>");
    for (const auto& part : extraParts)
        out.push_back(part);
    return out;
}

std::string RowsBody(const std::vector<std::vector<std::string>>& rows) {
    std::string body = "<sheetData>";
    for (size_t r = 0; r < rows.size(); ++r) {
        body += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].empty())
                continue;
            std::string reference;
            for (size_t n = c + 1; n > 0; n = (n - 1) / 26)
                reference.insert(reference.begin(), static_cast<char>('A' + (n - 1) % 26));
            body += "<c r=\"" + reference + std::to_string(r + 1) + "\" t=\"inlineStr\"><is><t>" + rows[r][c] +
                    "</t></is></c>";
        }
        body += "</row>";
    }
    return body + "</sheetData>";
}

Parts OdsParts(const std::string& tables, const std::string& automaticStyles) {
    Parts out;
    out.emplace_back("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    out.emplace_back("META-INF/manifest.xml",
                     "<?xml version=\"1.0\"?><manifest:manifest "
                     "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                     "<manifest:file-entry manifest:full-path=\"/\" "
                     "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                     "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                     "</manifest:manifest>");
    out.emplace_back("content.xml",
                     "<?xml version=\"1.0\"?><office:document-content "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                     "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                     "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<office:automatic-styles>" +
                         automaticStyles + "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
                         "</office:spreadsheet></office:body></office:document-content>");
    return out;
}

QString WriteOds(const QString& path, const std::string& tables, const std::string& automaticStyles) {
    return WriteZip(path, OdsParts(tables, automaticStyles));
}

QString WriteCompoundFile(const QString& path, const Parts& streams) {
    std::vector<CompoundStream> named;
    for (const auto& [name, bytes] : streams)
        named.push_back({std::u16string(name.begin(), name.end()), bytes});
    WriteFileBytes(path, CompoundFile(named));
    return path;
}

std::vector<std::string> SheetLines(const QString& path, size_t index) {
    auto workbook = OpenWorkbook(path);
    std::vector<std::string> lines;
    WriteSheetText(*workbook, index, path, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> SheetNames(const QString& path) {
    std::vector<std::string> names;
    const auto workbook = OpenWorkbook(path);
    for (const SheetInfo& sheet : workbook->sheets())
        names.push_back(sheet.name);
    return names;
}

std::string ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void WriteFileBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write file");
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace tonalith::testkit
