// Opening a workbook by what the file holds, not by what its name says: a zip package is an
// encrypted OOXML one), XML text may be an XML Spreadsheet or a flat OpenDocument file, and
// other text is delimited text. Everything else is refused with the reason in plain words.
#include "spreadsheet/workbook.h"
#include "spreadsheet/textdecode.h"

#include "common/paths.h"
#include "spreadsheet/biff/biffworkbook.h"
#include "spreadsheet/delimitedtext.h"
#include "spreadsheet/odf/odfworkbook.h"
#include "spreadsheet/ooxml/ooxmlworkbook.h"
#include "spreadsheet/plainfilepackage.h"
#include "spreadsheet/textdecode.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbookfile.h"
#include "spreadsheet/xmlkind.h"
#include "spreadsheet/xmlss/xmlssworkbook.h"
#include "spreadsheet/zippackage.h"

#include <string_view>

namespace tonalith {
namespace {

constexpr size_t SniffBytes = 64 * 1024;

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool hasExtension(const QString& path, std::initializer_list<const char*> extensions) {
    const QString name = FileNameOf(path).toLower();
    for (const char* extension : extensions)
        if (name.endsWith(QLatin1Char('.') + QLatin1String(extension)))
            return true;
    return false;
}

constexpr std::string_view OpenDocumentType = "application/vnd.oasis.opendocument.";

[[noreturn]] void refuseOtherOpenDocument(const QString& path, std::string_view type) {
    if (startsWith(type, OpenDocumentType))
        type.remove_prefix(OpenDocumentType.size());
    throw WorkbookFailure(path, QStringLiteral("it is an OpenDocument file of another kind (%1), not a spreadsheet.")
                                    .arg(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()))));
}

std::unique_ptr<WorkbookReader> openZip(const WorkbookFile& file) {
    const QString& path = file.path();
    std::unique_ptr<ZipPackage> package = ZipPackage::open(file);
    if (const auto mimetype = package->find("mimetype")) {
        const std::string type = package->readAll(*mimetype, 256);
        if (startsWith(type, "application/vnd.oasis.opendocument.spreadsheet"))
            return OpenOdfWorkbook(std::move(package));
        if (startsWith(type, OpenDocumentType))
            refuseOtherOpenDocument(path, type);
    }
    if (package->find("word/document.xml"))
        throw WorkbookFailure(path, QStringLiteral("it is a Word document, not a workbook."));
    if (package->find("ppt/presentation.xml"))
        throw WorkbookFailure(path, QStringLiteral("it is a PowerPoint presentation, not a workbook."));
    // The OOXML reader follows the package relationships to whichever workbook part there is,
    // the XML one (.xlsx) or the binary one (.xlsb).
    if (package->find("_rels/.rels") || package->find("xl/workbook.xml") || package->find("xl/workbook.bin"))
        return OpenOoxmlWorkbook(std::move(package));
    throw WorkbookFailure(path, QStringLiteral("it is a zip archive, not a workbook."));
}

// Control characters other than the usual white space are rare in text and common elsewhere.
bool looksLikeText(std::string_view sample) {
    size_t controls = 0;
    for (char c : sample) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            return false;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A)
            ++controls;
    }
    return controls * 100 <= sample.size();
}

QString binaryKind(std::string_view head) {
    if (startsWith(head, "%PDF"))
        return QStringLiteral("a PDF document");
    if (startsWith(head, "\x89PNG"))
        return QStringLiteral("a PNG image");
    if (startsWith(head, "\xFF\xD8\xFF"))
        return QStringLiteral("a JPEG image");
    if (startsWith(head, "GIF8"))
        return QStringLiteral("a GIF image");
    if (startsWith(head, "\x1F\x8B"))
        return QStringLiteral("a gzip archive");
    if (startsWith(head, "Rar!"))
        return QStringLiteral("a RAR archive");
    if (startsWith(head, "7z\xBC\xAF"))
        return QStringLiteral("a 7-Zip archive");
    if (startsWith(head,
                   "\x7F"
                   "ELF"))
        return QStringLiteral("a program");
    return {};
}

// A web page, which Excel would render but which is not delimited text.
bool isWebPage(std::string_view sample) {
    std::string head;
    for (char c : sample.substr(0, 2048))
        head.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || head[first] != '<')
        return false;
    return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos ||
           head.find("<table") != std::string::npos;
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenWorkbook(const QString& path) {
    // The one place the name becomes the system's path: every reader reads this open file.
    const WorkbookFilePtr file = WorkbookFile::open(path);
    const std::string head = file->head(SniffBytes);

    const bool textName = hasExtension(path, {"csv", "tsv", "txt", "tab", "prn"});
    if (head.empty()) {
        if (textName)
            return OpenDelimitedFile(file);  // an empty text file is an empty sheet
        throw WorkbookFailure(path, QStringLiteral("the file is empty."));
    }
    if (startsWith(head, "PK\x03\x04") || startsWith(head, std::string_view("PK\x05\x06", 4)))
        return openZip(*file);
    // A compound file: the legacy workbook, an encrypted OOXML workbook (Office wraps the
    // encrypted package in one), or some other Office document; the legacy reader tells which.
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return OpenBiffWorkbook(*file);
    if (const QString kind = binaryKind(head); !kind.isEmpty())
        throw WorkbookFailure(path, QStringLiteral("it is %1, not a workbook.").arg(kind));

    const bool utf16 =
        startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF") || Utf16ByItsZeros(head) != TextEncoding::Utf8;
    if (!utf16 && !looksLikeText(head))
        throw WorkbookFailure(path, QStringLiteral("it is not a workbook this program can read."));
    // The XML workbooks that are one plain file, whatever their name says (in UTF-8 or UTF-16).
    const XmlWorkbookKind xml = SniffXmlWorkbook(head);
    if (xml.kind != XmlWorkbookKind::Kind::None && xml.documentType)
        throw WorkbookFailure(path, QStringLiteral("it holds a document type declaration, which this program refuses "
                                                   "to keep the file from reading other files."));
    if (xml.kind == XmlWorkbookKind::Kind::XmlSpreadsheet)
        return OpenXmlSpreadsheet(std::make_unique<PlainFilePackage>(file, "workbook.xml"), "workbook.xml");
    if (xml.kind == XmlWorkbookKind::Kind::FlatOpenDocument) {
        if (!xml.mimeType.empty() && !startsWith(xml.mimeType, "application/vnd.oasis.opendocument.spreadsheet"))
            refuseOtherOpenDocument(path, xml.mimeType);
        // The one file holds what content.xml holds inside an .ods, styles and all.
        return OpenOdfWorkbook(std::make_unique<PlainFilePackage>(file, "content.xml"));
    }
    if (hasExtension(path, {"xlsx", "xlsm", "xltx", "xltm", "xlsb", "ods", "ots"}))
        throw WorkbookFailure(path, QStringLiteral("it holds plain text, not the workbook its name says; it may be "
                                                   "damaged or misnamed."));
    if (!utf16 && isWebPage(head))
        throw WorkbookFailure(
            path,
            QStringLiteral("it is a web page (HTML), not a workbook this program can read; save it as .xlsx first."));
    // Other XML is refused by name, not read as text: a file named as XML, or declared as XML.
    const size_t first = head.find_first_not_of(" \t\r\n", startsWith(head, "\xEF\xBB\xBF") ? 3 : 0);
    const bool declared = first != std::string::npos && startsWith(std::string_view(head).substr(first), "<?xml");
    if (!xml.rootName.empty() && (declared || hasExtension(path, {"xml"})))
        throw WorkbookFailure(
            path, QStringLiteral("it is an XML document (its root element is <%1>), not a workbook.")
                      .arg(QString::fromUtf8(xml.rootName.data(), static_cast<qsizetype>(xml.rootName.size()))));
    return OpenDelimitedFile(file);
}

bool IsXmlOtherThanWorkbook(const QString& path) {
    try {
        const XmlWorkbookKind xml = SniffXmlWorkbook(WorkbookFile::open(path)->head(SniffBytes));
        return xml.kind == XmlWorkbookKind::Kind::None && !xml.rootName.empty();
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace tonalith
