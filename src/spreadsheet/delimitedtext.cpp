#include "spreadsheet/delimitedtext.h"

#include "common/paths.h"
#include "common/textfile.h"
#include "spreadsheet/cellsink.h"
#include "spreadsheet/textdecode.h"
#include "spreadsheet/workbookfailure.h"
#include "spreadsheet/workbooklimits.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <vector>

namespace tonalith {
namespace {

constexpr size_t SampleBytes = 64 * 1024;
constexpr size_t SampleRecords = 100;
constexpr std::array<char, 4> Candidates = {'\t', ';', ',', '|'};  // order breaks ties

struct EnoughRead {};  // ends a stream once the sheet is full

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }

// Whether text ends in an HTML or XML character reference still open: "&#160", "&#xa0",
// "&nbsp", "&amp", so that a ';' next would close it. A name of one letter ("AT&T") is none.
bool endsInOpenReference(std::string_view text) {
    constexpr size_t Longest = 32;  // "&" and HTML's longest name, of 31 letters
    const std::string_view tail = text.substr(text.size() - std::min(text.size(), Longest));
    const size_t amp = tail.rfind('&');
    if (amp == std::string_view::npos)
        return false;
    std::string_view name = tail.substr(amp + 1);
    if (!name.empty() && name.front() == '#') {
        name.remove_prefix(1);
        const bool hex = !name.empty() && (name.front() == 'x' || name.front() == 'X');
        if (hex)
            name.remove_prefix(1);
        return !name.empty() && std::all_of(name.begin(), name.end(), hex ? isHexDigit : isDigit);
    }
    return name.size() >= 2 && isLetter(name.front()) && std::all_of(name.begin(), name.end(), isLetterOrDigit);
}

// Splits UTF-8 text into records and fields, piece by piece. Quotes follow RFC 4180 with
// Excel's leniency: a quote inside an unquoted field is an ordinary character, and text after
// a closing quote is kept.
class RecordSplitter {
public:
    using FieldSink = std::function<void(uint32_t record, uint32_t field, std::string_view text)>;
    using RecordEnd = std::function<void(uint32_t record, uint32_t fields)>;

    RecordSplitter(char separator, FieldSink onField, RecordEnd onRecord)
        : m_separator(separator), m_onField(std::move(onField)), m_onRecord(std::move(onRecord)) {}

    // False once the sinks want no more (see stop()).
    bool feed(std::string_view text) {
        for (char c : text) {
            if (m_stopped)
                return false;
            if (m_afterCR) {
                m_afterCR = false;
                if (c == '\n')
                    continue;
            }
            switch (m_state) {
            case State::FieldStart:
                if (c == '"') {
                    m_state = State::Quoted;
                    m_started = true;
                    continue;
                }
                m_state = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
            case State::AfterQuoted:
                if (c == m_separator && !(m_referencesWhole && endsInOpenReference(m_text)))
                    endField();
                else if (c == '\n' || c == '\r')
                    endRecord(c == '\r');
                else
                    append(c);
                continue;
            case State::Quoted:
                if (c == '"')
                    m_state = State::QuoteInQuoted;
                else
                    append(c);
                continue;
            case State::QuoteInQuoted:
                if (c == '"') {
                    append('"');
                    m_state = State::Quoted;
                } else if (c == m_separator) {
                    endField();
                } else if (c == '\n' || c == '\r') {
                    endRecord(c == '\r');
                } else {
                    append(c);
                    m_state = State::AfterQuoted;
                }
                continue;
            }
        }
        return !m_stopped;
    }

    void finish() {
        if (!m_stopped && (m_started || m_field > 0 || !m_text.empty()))
            endRecord(false);
    }

    void stop() { m_stopped = true; }

    // A separator that closes a character reference ("&#xa0;" with ';') counts as text. Web
    // pages and XML leave such references in text; they say nothing of the separator.
    void keepReferencesWhole() { m_referencesWhole = true; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterQuoted };

    void append(char c) {
        m_started = true;
        if (m_text.size() < limits::MaxCellTextBytes)
            m_text.push_back(c);
    }
    void endField() {
        m_onField(m_record, m_field, m_text);
        m_text.clear();
        ++m_field;
        m_state = State::FieldStart;
        m_started = false;
    }
    void endRecord(bool cr) {
        endField();
        m_onRecord(m_record, m_field);
        ++m_record;
        m_field = 0;
        m_afterCR = cr;
    }

    char m_separator;
    FieldSink m_onField;
    RecordEnd m_onRecord;
    State m_state = State::FieldStart;
    std::string m_text;
    uint32_t m_record = 0;
    uint32_t m_field = 0;
    bool m_started = false;
    bool m_afterCR = false;
    bool m_stopped = false;
    bool m_referencesWhole = false;
};

char extensionSeparator(const QString& path) {
    const QString name = FileNameOf(path).toLower();
    if (name.endsWith(QStringLiteral(".csv")))
        return ',';
    return '\t';  // .tsv, .tab, and Excel's own default for .txt
}

class DelimitedWorkbook final : public WorkbookReader {
public:
    DelimitedWorkbook(ByteSource source, QString path) : m_source(std::move(source)), m_path(std::move(path)) {
        // Without a byte-order mark the text is UTF-8 when its bytes say so (a stray byte or two
        // among its characters, which then read as U+FFFD, included), and Windows-1252
        // otherwise; that needs one pass over the whole file.
        std::string start;
        Utf8Validator validator;
        try {
            m_source([&](const char* data, size_t size) {
                if (start.size() < SampleBytes)
                    start.append(data, std::min(size, SampleBytes - start.size()));
                validator.feed(std::string_view(data, size));
            });
        } catch (const EnoughRead&) {}
        m_bomLength = ByteOrderMark(start, m_encoding);
        if (m_bomLength == 0)
            m_encoding = Utf16ByItsZeros(start);  // UTF-16 saved without its mark
        if (m_bomLength == 0 && m_encoding == TextEncoding::Utf8 && !validator.mostlyUtf8())
            m_encoding = TextEncoding::Windows1252;

        std::string sample;
        TextDecoder decoder(m_encoding);
        decoder.decode(std::string_view(start).substr(m_bomLength), sample);
        m_separator = DetectSeparator(sample, start.size() < SampleBytes, m_path);

        SheetInfo sheet;
        sheet.name = StripExtension(FileNameOf(m_path)).left(31).toStdString();
        m_sheets.push_back(std::move(sheet));
    }

    const std::vector<SheetInfo>& sheets() const override { return m_sheets; }

    void readSheet(size_t index, SheetTextBuilder& out) override {
        if (index != 0)
            throw WorkbookFailure(m_path, QStringLiteral("it has no sheet number %1.").arg(index + 1));
        RecordSplitter* self = nullptr;
        CellSink sink(out, m_path);
        RecordSplitter splitter(
            m_separator,
            [&](uint32_t record, uint32_t field, std::string_view text) {
                // Text past the last row or column is told, not left out.
                if (sink.beyond(record, field) && !text.empty())
                    self->stop();
                sink.show(record, field, text);
            },
            [](uint32_t, uint32_t) {});
        self = &splitter;

        TextDecoder decoder(m_encoding);
        std::string decoded;
        size_t skip = m_bomLength;
        bool stopped = false;
        try {
            m_source([&](const char* data, size_t size) {
                if (stopped)
                    throw EnoughRead{};
                const size_t skipped = std::min(skip, size);
                skip -= skipped;
                decoded.clear();
                decoder.decode(std::string_view(data + skipped, size - skipped), decoded);
                stopped = !splitter.feed(decoded);
            });
        } catch (const EnoughRead&) {
            return;
        } catch (const SheetTooLarge&) {
            throw WorkbookFailure(m_path, QStringLiteral("it holds more cells than this program can read."));
        }
        decoded.clear();
        decoder.finish(decoded);
        splitter.feed(decoded);
        splitter.finish();
    }

private:
    ByteSource m_source;
    QString m_path;
    TextEncoding m_encoding = TextEncoding::Utf8;
    size_t m_bomLength = 0;
    char m_separator = '\t';
    std::vector<SheetInfo> m_sheets;
};

}  // namespace

char DetectSeparator(std::string_view sample, bool sampleIsWhole, const QString& path) {
    // For each candidate, how many records have the most common nonzero number of separators.
    // The separator a file uses shows up the same number of times on (nearly) every line.
    size_t bestScore = 0;
    char best = 0;
    for (char candidate : Candidates) {
        std::vector<uint32_t> counts;
        RecordSplitter splitter(
            candidate, [](uint32_t, uint32_t, std::string_view) {},
            [&](uint32_t, uint32_t fields) { counts.push_back(fields - 1); });
        splitter.keepReferencesWhole();
        splitter.feed(sample);
        if (sampleIsWhole)
            splitter.finish();
        else if (counts.size() > 1)
            counts.pop_back();  // the last record may be cut short by the sample's end
        if (counts.size() > SampleRecords)
            counts.resize(SampleRecords);
        std::map<uint32_t, size_t> tally;
        for (uint32_t count : counts)
            if (count > 0)
                ++tally[count];
        size_t score = 0;
        for (const auto& [count, records] : tally)
            score = std::max(score, records);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best ? best : extensionSeparator(path);
}

std::unique_ptr<WorkbookReader> OpenDelimitedText(ByteSource source, const QString& path) {
    return std::make_unique<DelimitedWorkbook>(std::move(source), path);
}

std::unique_ptr<WorkbookReader> OpenDelimitedFile(WorkbookFilePtr file) {
    const QString path = file->path();
    return OpenDelimitedText([file](const ByteSink& sink) { file->stream(sink); }, path);
}

}  // namespace tonalith
