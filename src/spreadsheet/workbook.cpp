// Opening a workbook by what the file holds, not by what its name says: a zip package is an
// OOXML (.xlsx, .xlsb) or ODF workbook, a compound file is a legacy Excel workbook (or an
// encrypted OOXML one), XML text may be an XML Spreadsheet or a flat OpenDocument file, and
// other text is delimited text. Everything else is refused with the reason in plain words.
#include "spreadsheet/workbook.h"

#include "common/paths.h"
#include "common/textfile.h"
#include "spreadsheet/biff/biffworkbook.h"
#include "spreadsheet/delimitedtext.h"
#include "spreadsheet/odf/odfworkbook.h"
#include "spreadsheet/ooxml/ooxmlworkbook.h"
#include "spreadsheet/plainfilepackage.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/xmlkind.h"
#include "spreadsheet/xmlss/xmlssworkbook.h"
#include "spreadsheet/zippackage.h"

#include <mutex>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

#include <sys/stat.h>

#include <cerrno>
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

// Owns a GObject reference from libgsf.
template <typename T>
struct GObjectRef {
    T* object = nullptr;
    explicit GObjectRef(T* o) : object(o) {}
    ~GObjectRef() {
        if (object)
            g_object_unref(object);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

struct GErrorRef {
    GError* error = nullptr;
    ~GErrorRef() {
        if (error)
            g_error_free(error);
    }
};

// A compound file: the legacy workbook, an encrypted OOXML workbook (Office wraps the
// encrypted package in one), or some other Office document. Only the names of its streams
// are looked at here; reading the workbook is the legacy reader's work, also when libgsf
// cannot make sense of the file.
// libgsf writes its own warnings about a damaged compound file to standard error, naming no
// file; the reader tells what matters about the workbook in its own words, so they are dropped.
void QuietLibgsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                                        G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
            g_log_set_handler(
                domain, levels, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

std::unique_ptr<WorkbookReader> openCompoundFile(const QString& path) {
    QuietLibgsf();
    GErrorRef error;
    GObjectRef<GsfInput> input(gsf_input_stdio_new(NativePath(path).constData(), &error.error));
    if (!input.object)
        throw WorkbookFailure(path, QStringLiteral("the file cannot be opened."), FailureNumber::PermissionDenied);
    GErrorRef oleError;
    GObjectRef<GsfInfile> ole(gsf_infile_msole_new(input.object, &oleError.error));
    if (!ole.object)
        return OpenBiffWorkbook(path);
    // Stream names in a compound file ignore letter case.
    auto has = [&](const char* name) {
        const int count = gsf_infile_num_children(ole.object);
        for (int i = 0; i < count; ++i) {
            const char* child = gsf_infile_name_by_index(ole.object, i);
            if (child && g_ascii_strcasecmp(child, name) == 0)
                return true;
        }
        return false;
    };
    if (has("EncryptionInfo") || has("EncryptedPackage"))
        throw WorkbookFailure(path, QStringLiteral("it is password-protected."));
    if (!has("Workbook") && !has("Book")) {
        if (has("WordDocument"))
            throw WorkbookFailure(path, QStringLiteral("it is a Word document, not a workbook."));
        if (has("PowerPoint Document"))
            throw WorkbookFailure(path, QStringLiteral("it is a PowerPoint presentation, not a workbook."));
    }
    return OpenBiffWorkbook(path);
}

constexpr std::string_view OpenDocumentType = "application/vnd.oasis.opendocument.";

[[noreturn]] void refuseOtherOpenDocument(const QString& path, std::string_view type) {
    if (startsWith(type, OpenDocumentType))
        type.remove_prefix(OpenDocumentType.size());
    throw WorkbookFailure(path, QStringLiteral("it is an OpenDocument file of another kind (%1), not a spreadsheet.")
                                    .arg(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()))));
}

std::unique_ptr<WorkbookReader> openZip(const QString& path) {
    std::unique_ptr<ZipPackage> package = ZipPackage::open(path);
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

// Markup that Excel would render but that is not delimited text.
QString markupKind(std::string_view sample) {
    std::string head;
    for (char c : sample.substr(0, 2048))
        head.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || head[first] != '<')
        return {};
    if (head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos ||
        head.find("<table") != std::string::npos)
        return QStringLiteral("it is a web page (HTML), not a workbook this program can read; save it as .xlsx first.");
    if (startsWith(head.substr(first), "<?xml"))
        return QStringLiteral("it is an XML document, not a workbook.");
    return {};
}

}  // namespace

std::unique_ptr<WorkbookReader> OpenWorkbook(const QString& path) {
    struct stat info {};
    if (::stat(NativePath(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw WorkbookFailure(path, QStringLiteral("the file does not exist."), FailureNumber::FileNotFound);
        throw WorkbookFailure(path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(error)),
                              FailureNumber::PermissionDenied);
    }
    if (S_ISDIR(info.st_mode))
        throw WorkbookFailure(path, QStringLiteral("it is a folder, not a file."));
    // A pipe or a device could keep a read waiting for ever.
    if (!S_ISREG(info.st_mode))
        throw WorkbookFailure(path, QStringLiteral("it is not a regular file."));

    std::string head;
    {
        FileHandle file = OpenFile(path, "rb");
        if (!file)
            throw WorkbookFailure(path, QStringLiteral("the file cannot be opened (%1).").arg(SystemErrorText(errno)),
                                  FailureNumber::PermissionDenied);
        head.resize(SniffBytes);
        head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    }

    const bool textName = hasExtension(path, {"csv", "tsv", "txt", "tab", "prn"});
    if (head.empty()) {
        if (textName)
            return OpenDelimitedFile(path);  // an empty text file is an empty sheet
        throw WorkbookFailure(path, QStringLiteral("the file is empty."));
    }
    if (startsWith(head, "PK\x03\x04") || startsWith(head, std::string_view("PK\x05\x06", 4)))
        return openZip(path);
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openCompoundFile(path);
    if (const QString kind = binaryKind(head); !kind.isEmpty())
        throw WorkbookFailure(path, QStringLiteral("it is %1, not a workbook.").arg(kind));

    const bool utf16 = startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF");
    if (!utf16 && !looksLikeText(head))
        throw WorkbookFailure(path, QStringLiteral("it is not a workbook this program can read."));
    {
        // The XML workbooks that are one plain file, whatever their name says (in UTF-8 or UTF-16).
        const XmlWorkbookKind xml = SniffXmlWorkbook(head);
        if (xml.kind == XmlWorkbookKind::Kind::XmlSpreadsheet)
            return OpenXmlSpreadsheet(PlainFilePackage::open(path, "workbook.xml"), "workbook.xml");
        if (xml.kind == XmlWorkbookKind::Kind::FlatOpenDocument) {
            if (!xml.mimeType.empty() && !startsWith(xml.mimeType, "application/vnd.oasis.opendocument.spreadsheet"))
                refuseOtherOpenDocument(path, xml.mimeType);
            // The one file holds what content.xml holds inside an .ods, styles and all.
            return OpenOdfWorkbook(PlainFilePackage::open(path, "content.xml"));
        }
    }
    if (hasExtension(path, {"xlsx", "xlsm", "xltx", "xltm", "xlsb", "ods", "ots"}))
        throw WorkbookFailure(path, QStringLiteral("it holds plain text, not the workbook its name says; it may be "
                                                   "damaged or misnamed."));
    if (!utf16) {
        if (const QString markup = markupKind(head); !markup.isEmpty())
            throw WorkbookFailure(path, markup);
    }
    return OpenDelimitedFile(path);
}

}  // namespace tonalith
