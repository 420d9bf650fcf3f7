#include "spreadsheet/odf/odfdatastyles.h"

#include "spreadsheet/workbooklimits.h"
#include "spreadsheet/xml/xmlstream.h"

#include <algorithm>

namespace tonalith::odf {
namespace {

bool isDataStyle(std::string_view name) {
    return name == "date-style" || name == "time-style" || name == "number-style" || name == "currency-style" ||
           name == "percentage-style" || name == "boolean-style" || name == "text-style";
}

std::string attributeOr(const char** attributes, std::string_view name) {
    const char* value = Attribute(attributes, name);
    return value ? value : "";
}

// Text shown as it is: in double quotes, a double quote of its own escaped.
void appendLiteral(std::string& code, std::string_view text) {
    for (size_t start = 0;;) {
        const size_t quote = text.find('"', start);
        const std::string_view run = text.substr(start, quote - start);
        if (!run.empty())
            code.append("\"").append(run).append("\"");
        if (quote == std::string_view::npos)
            return;
        code += "\\\"";
        start = quote + 1;
    }
}

class CommonStylesHandler : public XmlHandler {
public:
    explicit CommonStylesHandler(DataStyles& styles) : m_styles(styles) {}
    void startElement(std::string_view name, const char** attributes) override {
        if (m_depth > 0) {
            ++m_depth;
            m_styles.startElement(name, attributes);
        } else if (name == "styles") {
            m_depth = 1;
        }
    }
    void endElement(std::string_view name) override {
        if (m_depth == 0)
            return;
        if (--m_depth == 0)
            finished = true;
        else
            m_styles.endElement(name);
    }
    void text(const char* data, size_t size) override {
        if (m_depth > 0)
            m_styles.text(std::string_view(data, size));
    }

private:
    DataStyles& m_styles;
    int m_depth = 0;
};

// A number:text longer than this is no date's: what is past it is not shown in the code.
constexpr size_t MaxLiteralBytes = 1024;
// A code longer than this is no date's (Excel keeps codes to 255 characters).
constexpr size_t MaxCodeBytes = 4096;
// Digits of a second's fraction that a code can show.
constexpr int MaxSecondDigits = 3;

}  // namespace

void DataStyles::startElement(std::string_view name, const char** attributes) {
    if (m_inDataStyle) {
        dataStylePart(name, attributes);
    } else if (isDataStyle(name)) {
        startDataStyle(name, attributes);
    } else if (name == "style" && m_cellStyles.size() < limits::MaxStyles) {
        if (attributeOr(attributes, "family") != "table-cell")
            return;
        m_cellStyles[attributeOr(attributes, "name")] =
            CellStyle{attributeOr(attributes, "data-style-name"), attributeOr(attributes, "parent-style-name")};
        forgetResolved();  // a style given again replaces the first
    }
}

void DataStyles::startDataStyle(std::string_view name, const char** attributes) {
    m_inDataStyle = true;
    m_name = attributeOr(attributes, "name");
    m_code.clear();
    m_dateOrTime = name == "date-style" || name == "time-style";
    m_sayable = m_dateOrTime;
    // A time style that does not truncate on overflow counts its first unit past the day:
    // 28:48 hours, not 4:48.
    m_elapsed = name == "time-style" && attributeOr(attributes, "truncate-on-overflow") == "false";
    m_timeUnitSeen = false;
    m_lastTimeUnit = 0;
    m_minutesPending = false;
    m_anyPart = false;
}

void DataStyles::dataStylePart(std::string_view name, const char** attributes) {
    if (!m_dateOrTime)
        return;
    if (m_code.size() > MaxCodeBytes) {
        m_sayable = false;  // no date's style: it is not said, and not built on
        return;
    }
    const bool isLong = attributeOr(attributes, "style") == "long";
    const char* calendar = Attribute(attributes, "calendar");
    if (calendar && std::string_view(calendar) != "gregorian")
        m_sayable = false;  // the words follow the Gregorian calendar only
    const bool timeUnit = name == "hours" || name == "minutes" || name == "seconds";
    const bool datePart = name == "day" || name == "month" || name == "year" || name == "day-of-week";
    // Minutes on their own read as months in a code: they are minutes only after hours or
    // before seconds.
    if (m_minutesPending && (datePart || name == "hours" || name == "am-pm"))
        m_sayable = false;
    m_anyPart = m_anyPart || datePart || timeUnit;
    if (name == "day") {
        m_code += isLong ? "dd" : "d";
    } else if (name == "month") {
        const bool textual = attributeOr(attributes, "textual") == "true";
        m_code += textual ? (isLong ? "mmmm" : "mmm") : (isLong ? "mm" : "m");
    } else if (name == "year") {
        m_code += isLong ? "yyyy" : "yy";
    } else if (name == "day-of-week") {
        m_code += isLong ? "dddd" : "ddd";
    } else if (timeUnit) {
        std::string unit(isLong ? 2 : 1, name == "hours" ? 'h' : name == "minutes" ? 'm' : 's');
        const bool elapsed = m_elapsed && !m_timeUnitSeen;
        m_minutesPending = name == "minutes" && !elapsed && m_lastTimeUnit != 'h';
        m_code += elapsed ? "[" + unit + "]" : unit;
        m_timeUnitSeen = true;
        m_lastTimeUnit = unit[0];
        const int digits = std::clamp(std::atoi(attributeOr(attributes, "decimal-places").c_str()), 0, MaxSecondDigits);
        if (name == "seconds" && digits > 0)
            m_code += "." + std::string(static_cast<size_t>(digits), '0');
    } else if (name == "am-pm") {
        m_code += "AM/PM";
    } else if (name == "text") {
        m_inText = true;
        m_literal.clear();
    } else if (name == "era" || name == "quarter" || name == "week-of-year") {
        m_sayable = false;  // parts the spoken forms have no words for
    }
}

void DataStyles::endElement(std::string_view name) {
    if (!m_inDataStyle)
        return;
    if (name == "text" && m_inText) {
        m_inText = false;
        appendLiteral(m_code, m_literal);
    } else if (isDataStyle(name)) {
        m_inDataStyle = false;
        const bool sayable = m_sayable && !m_minutesPending && m_anyPart;
        if (m_dataStyles.size() < limits::MaxStyles || m_dataStyles.count(m_name))
            m_dataStyles[m_name] = sayable ? std::optional<std::string>(m_code) : std::nullopt;
        forgetResolved();
    }
}

void DataStyles::text(std::string_view text) {
    if (m_inText)
        m_literal.append(text.substr(0, MaxLiteralBytes - std::min(m_literal.size(), MaxLiteralBytes)));
}

void DataStyles::forgetResolved() {
    m_resolved.clear();
    m_last = nullptr;
}

const DateStyle& DataStyles::ofCellStyle(const std::string& name) {
    // Neighbouring cells mostly share a style, and this runs for every number.
    if (m_last && name == m_lastName)
        return *m_last;
    if (const auto found = m_resolved.find(name); found != m_resolved.end())
        return remember(found->first, found->second);
    DateStyle style;
    std::string at = name;
    // A style without a data style takes its parent's; a loop of parents ends here.
    for (int depth = 0; depth < 64 && !at.empty(); ++depth) {
        const auto cell = m_cellStyles.find(at);
        if (cell == m_cellStyles.end())
            break;
        if (cell->second.dataStyle.empty()) {
            at = cell->second.parent;
            continue;
        }
        // A data style the document does not hold leaves the cell unstyled, as no style would.
        if (const auto data = m_dataStyles.find(cell->second.dataStyle); data != m_dataStyles.end()) {
            if (data->second)
                style = DateStyle{DateStyle::Moment, numfmt::parseCode(*data->second)};
            else
                style.kind = DateStyle::Other;
        }
        break;
    }
    if (m_resolved.size() >= limits::MaxStyles)
        forgetResolved();
    const auto added = m_resolved.emplace(name, std::move(style)).first;
    return remember(added->first, added->second);
}

const DateStyle& DataStyles::remember(const std::string& name, const DateStyle& style) {
    m_lastName = name;
    m_last = &style;
    return style;
}

void ReadCommonStyles(Package& package, DataStyles& styles) {
    if (const auto part = package.find("styles.xml")) {
        CommonStylesHandler handler(styles);
        ParseXmlPart(package, *part, handler);
    }
}

void ColumnStyles::add(uint32_t count, std::string style) {
    if (m_end >= limits::MaxColumns)
        return;  // past the sheet's last column: no cell lies there
    m_end = count >= limits::MaxColumns - m_end ? limits::MaxColumns : m_end + count;
    m_runs.emplace_back(m_end, std::move(style));
}

const std::string& ColumnStyles::at(uint32_t column) const {
    static const std::string none;
    const auto run =
        std::upper_bound(m_runs.begin(), m_runs.end(), column, [](uint32_t c, const auto& r) { return c < r.first; });
    return run == m_runs.end() ? none : run->second;
}

}  // namespace tonalith::odf
