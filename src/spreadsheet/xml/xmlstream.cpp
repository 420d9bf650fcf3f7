/*
 * Routes each workbook part to one of two XML readers and feeds it chunk by chunk. PartParser
 * holds the first bytes until SniffXmlEncoding decides. It then builds either the lean XmlScanner
 * or an expat Session, replays the held head into it, and passes later chunks straight to that
 * reader. ParseXmlPart drives this from the package's read callback and cuts the read short with a
 * private exception once the handler sets finished; ParseXmlBytes does the same for bytes in
 * memory. Except after such an early stop, finish must follow the last feed so the chosen reader
 * can check how the part ends.
 */
#include "spreadsheet/xml/xmlstream.h"

#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlscanner.h"

#include <expat.h>

#include <climits>
#include <exception>
#include <memory>
#include <optional>

namespace tonalith {

// Walks the array two entries at a time, name then value, until a null name. The first match by
// local name wins, so of x:r and r only the earlier one counts. A null array gives nullptr.
const char* Attribute(const char** attributes, std::string_view localName) {
    for (; attributes && attributes[0]; attributes += 2)
        if (LocalName(attributes[0]) == localName)
            return attributes[1];
    return nullptr;
}

// Once the buffer holds MaxCellTextBytes, further text is dropped; below that, only the bytes that
// still fit are appended. Example: were the cap 10 with 8 bytes held, appending "abcd" would keep
// "ab".
void AppendCapped(std::string& buffer, std::string_view text) {
    if (buffer.size() < limits::MaxCellTextBytes)
        buffer.append(text.substr(0, limits::MaxCellTextBytes - buffer.size()));
}

namespace {

// Deleter for the parser's unique_ptr, so XML_ParserFree runs whenever a Session is destroyed,
// including when an exception unwinds past it.
struct ParserFreer {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Ties one expat parser to one handler. A C++ exception must not unwind through expat's C
// frames, so handlers' failures are caught here, the parser is stopped, and the failure is
// thrown again once expat has returned.
class Session {
public:
    // With a null encoding, expat takes the encoding from the declaration or byte order mark.
    // Parameter entities are never parsed, and the doctype start handler refuses any DOCTYPE as
    // soon as it begins.
    Session(XmlHandler& handler, const QString& path, const std::string& partName)
        : m_handler(handler), m_path(path), m_partName(partName), m_parser(XML_ParserCreate(nullptr)) {
        if (!m_parser)
            throw std::bad_alloc();
        XML_Parser p = m_parser.get();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &Session::onStart, &Session::onEnd);
        XML_SetCharacterDataHandler(p, &Session::onText);
        XML_SetStartDoctypeDeclHandler(p, &Session::onDoctype);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    // Splits the input so each XML_Parse length fits an int, at most INT_MAX / 2 bytes a piece.
    // Only the last piece of a call made with last is final, and a call with last and no bytes
    // still runs once, which is how finish ends the document. A stored handler failure is rethrown
    // before the status is read. A handler that set finished ends the parse as done without
    // checking the status, because stopping the parser makes XML_Parse report an error.
    void feed(const char* data, size_t size, bool last) {
        while (!m_done && (size > 0 || last)) {
            const int piece = static_cast<int>(std::min<size_t>(size, INT_MAX / 2));
            const bool final = last && static_cast<size_t>(piece) == size;
            const XML_Status status = XML_Parse(m_parser.get(), data, piece, final);
            if (m_failure)
                std::rethrow_exception(m_failure);
            if (m_handler.finished) {
                m_done = true;
                return;
            }
            if (status == XML_STATUS_ERROR)
                fail();
            data += piece;
            size -= static_cast<size_t>(piece);
            if (final)
                break;
        }
    }

    bool done() const { return m_done; }

private:
    // Runs one handler callback for expat. After a failure is stored or the handler has finished,
    // callbacks that expat still makes from its current buffer are ignored. Any exception is kept
    // in m_failure and the parser is stopped, so no C++ exception crosses expat's frames; feed
    // rethrows it.
    template <typename Call>
    static void guarded(void* self, Call&& call) {
        auto* session = static_cast<Session*>(self);
        if (session->m_failure || session->m_handler.finished)
            return;
        try {
            call(*session);
        } catch (...) {
            session->m_failure = std::current_exception();
            XML_StopParser(session->m_parser.get(), XML_FALSE);
            return;
        }
        if (session->m_handler.finished)
            XML_StopParser(session->m_parser.get(), XML_FALSE);
    }
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        guarded(self, [&](Session& s) { s.m_handler.startElement(LocalName(name), attributes); });
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) {
        guarded(self, [&](Session& s) { s.m_handler.endElement(LocalName(name)); });
    }
    static void XMLCALL onText(void* self, const XML_Char* data, int size) {
        guarded(self, [&](Session& s) { s.m_handler.text(data, static_cast<size_t>(size)); });
    }
    // Turns a document type declaration into the failure RefuseDocumentType throws, held for feed
    // to rethrow. The parser is stopped even when an earlier failure is already held.
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* session = static_cast<Session*>(self);
        if (!session->m_failure) {
            try {
                detail::RefuseDocumentType(session->m_path, session->m_partName);
            } catch (...) {
                session->m_failure = std::current_exception();
            }
        }
        XML_StopParser(session->m_parser.get(), XML_FALSE);
    }

    // Reads expat's error code and current line at the point where parsing stopped.
    [[noreturn]] void fail() {
        XML_Parser p = m_parser.get();
        throw DamagedWorkbook(m_path, QStringLiteral("the part %1 is not well-formed XML: %2 at line %3")
                                          .arg(QString::fromStdString(m_partName),
                                               QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p))))
                                          .arg(XML_GetCurrentLineNumber(p)));
    }

    XmlHandler& m_handler;
    const QString& m_path;
    const std::string& m_partName;
    std::unique_ptr<XML_ParserStruct, ParserFreer> m_parser;
    std::exception_ptr m_failure;
    // Set once the handler has finished; feed then does nothing more.
    bool m_done = false;
};

// Hands a part to the lean scanner when it is UTF-8, as workbook parts are, and to expat
// otherwise. The choice waits for the XML declaration, which names the encoding.
class PartParser {
public:
    PartParser(XmlHandler& handler, const QString& path, const std::string& partName)
        : m_handler(handler), m_path(path), m_partName(partName) {}

    // Until a reader is chosen, chunks collect in m_head and each new chunk asks the sniffer
    // again, so a declaration split over chunks is still judged whole.
    void feed(const char* data, size_t size) {
        if (m_scanner) {
            m_scanner->feed(data, size);
        } else if (m_expat) {
            m_expat->feed(data, size, false);
        } else {
            m_head.append(data, size);
            choose(false);
        }
    }

    // A part too short for the sniffer is judged now with complete set. The scanner's finish
    // checks that nothing is left open; expat gets an empty final piece.
    void finish() {
        if (!m_scanner && !m_expat)
            choose(true);
        if (m_scanner)
            m_scanner->finish();
        else
            m_expat->feed(nullptr, 0, true);
    }

    // False while no reader is chosen, since no handler has run yet.
    bool done() const { return m_scanner ? m_scanner->done() : m_expat ? m_expat->done() : false; }

private:
    // Once a reader is chosen, the held head is fed to it and m_head is emptied; it is not used
    // again, because feed and finish then go to the reader.
    void choose(bool complete) {
        switch (detail::SniffXmlEncoding(m_head, complete)) {
        case detail::XmlEncoding::Undecided: return;
        case detail::XmlEncoding::Utf8:
            m_scanner.emplace(m_handler, m_path, m_partName);
            m_scanner->feed(m_head.data(), m_head.size());
            break;
        case detail::XmlEncoding::Other:
            m_expat.emplace(m_handler, m_path, m_partName);
            m_expat->feed(m_head.data(), m_head.size(), false);
            break;
        }
        m_head = std::string();
    }

    XmlHandler& m_handler;
    const QString& m_path;
    const std::string& m_partName;
    std::string m_head;
    std::optional<detail::XmlScanner> m_scanner;
    std::optional<Session> m_expat;
};

// Ends a stream early once the handler has all it wants.
struct EnoughRead {};

}  // namespace

// A callback that throws EnoughRead stops package.read early. It is caught here, and the parse
// ends without finish, so a stop the handler asked for skips the end-of-part checks. Failures from
// the handler and from the readers pass through.
void ParseXmlPart(Package& package, const std::string& partName, XmlHandler& handler) {
    PartParser parser(handler, package.path(), partName);
    try {
        package.read(partName, [&](const char* data, size_t size) {
            parser.feed(data, size);
            if (parser.done())
                throw EnoughRead{};
        });
    } catch (const EnoughRead&) {
        return;
    }
    parser.finish();
}

// All bytes go in one feed, and finish is skipped when the handler has already finished, as in
// ParseXmlPart.
void ParseXmlBytes(std::string_view bytes, const QString& path, const std::string& partName, XmlHandler& handler) {
    PartParser parser(handler, path, partName);
    parser.feed(bytes.data(), bytes.size());
    if (!parser.done())
        parser.finish();
}

}  // namespace tonalith
