// libFuzzer entry for the XML layer. The first byte picks a piece size; the rest is one part,
// scanned whole and again in pieces of that size. Both must agree on every event and on the
// failure, wherever the pieces cut. The part also goes through the encoding dispatch, which
// hands parts that are not UTF-8 to expat.
#include "common/failure.h"
#include "spreadsheet/xml/xmlscanner.h"
#include "spreadsheet/xml/xmlstream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace tonalith;

constexpr size_t MaxTrace = 1 << 20;

// Records events; text that arrives in several pieces is recorded as one run.
class Tracer : public XmlHandler {
public:
    std::string trace;
    void startElement(std::string_view name, const char** attributes) override {
        add("<", name);
        for (; attributes[0]; attributes += 2) {
            add(" ", attributes[0]);
            add("=", attributes[1]);
        }
        m_inText = false;
    }
    void endElement(std::string_view name) override {
        add("</", name);
        m_inText = false;
    }
    void text(const char* data, size_t size) override {
        add(m_inText ? "" : "#", std::string_view(data, size));
        m_inText = true;
    }

private:
    void add(std::string_view mark, std::string_view what) {
        if (trace.size() < MaxTrace) {
            trace += mark;
            trace += what;
        }
    }
    bool m_inText = false;
};

struct Outcome {
    std::string trace;
    std::string failure;
};

Outcome scan(std::string_view part, size_t piece) {
    const QString path = QStringLiteral("fuzz.xlsx");
    const std::string partName = "part.xml";
    Outcome outcome;
    Tracer tracer;
    try {
        detail::XmlScanner scanner(tracer, path, partName);
        for (size_t at = 0; at < part.size(); at += piece)
            scanner.feed(part.data() + at, std::min(piece, part.size() - at));
        scanner.finish();
    } catch (const Failure& failure) {
        outcome.failure = failure.description().toStdString();
    }
    outcome.trace = std::move(tracer.trace);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string_view part(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Outcome whole = scan(part, part.size() + 1);
    const Outcome pieces = scan(part, piece);
    // Before a failure, pieces may hand over text that the whole scan never reaches.
    if (whole.failure != pieces.failure || (whole.failure.empty() && whole.trace != pieces.trace))
        std::abort();
    Tracer tracer;
    try {
        ParseXmlBytes(part, QStringLiteral("fuzz.xlsx"), "part.xml", tracer);
    } catch (const Failure&) {}
    return 0;
}
