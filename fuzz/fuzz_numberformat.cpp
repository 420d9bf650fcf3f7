// libFuzzer entry for the number-format renderer.
//
// Input: the first line is the cell value as text (anything strtod reads,
// including inf and nan), the rest is the format code. Byte 0 of the value
// line being '!' selects the 1904 date system. Readable seeds keep the corpus
// easy to extend by hand.

#include "spreadsheet/numberformat/numberformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t nl = in.find('\n');
    std::string valueText(in.substr(0, nl));
    const std::string_view code = nl == std::string_view::npos ? std::string_view{} : in.substr(nl + 1);
    const bool date1904 = !valueText.empty() && valueText[0] == '!';
    if (date1904)
        valueText.erase(0, 1);
    const double value = std::strtod(valueText.c_str(), nullptr);

    using namespace tonalith::numfmt;
    const std::string shown = formatValue(value, code, date1904);
    // Output grows with the code (repeated placeholders, literals) and with the
    // digits of the value, never beyond that.
    if (shown.size() > 4 * code.size() + 2048)
        std::abort();
    formatText(valueText, code);
    formatGeneral(value);
    isDateCode(code);
    isValidCode(code);
    return 0;
}
