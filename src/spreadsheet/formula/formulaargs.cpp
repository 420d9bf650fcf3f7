/*
 * Converts formula values between kinds and reads function arguments, then supplies the machinery
 * for arguments that hold many values. Single reduces any operand to one value, using implicit
 * intersection for a range. Grid presents a range, an array or a single value as rows and columns,
 * with a held block and a rest. Spread combines several grids into one broadcast shape and builds
 * the result array; the evaluator's operators and CallOverArrays both use it. ForEachValue and
 * Numbers walk every value of an argument, while CompareValues, WildcardMatch and Criterion
 * compare values, and DateSerial and SerialDate convert between calendar dates and serials in both
 * date systems.
 */
#include "spreadsheet/formula/formulaargs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tonalith::formula {

// An array gives its first value, and an empty array gives #VALUE!. A one-cell range gives that
// cell.
Value Single(const Operand& arg, CallContext& context) {
    switch (arg.form) {
    case Operand::Form::Single: return arg.value;
    case Operand::Form::Values: return arg.array->size() == 0 ? Value::Err(Error::Value) : arg.array->at(0, 0);
    case Operand::Form::Range: break;
    }
    const Area& area = arg.area;
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return context.cells.cell(area.sheet, area.firstRow, area.firstColumn);
    // Excel's implicit intersection: the cell of a column range in the formula's own row, or
    // of a row range in its own column, on whichever sheet the range is.
    if (area.firstColumn == area.lastColumn && context.row >= area.firstRow && context.row <= area.lastRow)
        return context.cells.cell(area.sheet, context.row, area.firstColumn);
    if (area.firstRow == area.lastRow && context.column >= area.firstColumn && context.column <= area.lastColumn)
        return context.cells.cell(area.sheet, area.firstRow, context.column);
    // A block of several rows and columns, or a range that misses both the formula's row and its
    // column, gives #VALUE!.
    return Value::Err(Error::Value);
}

// Booleans are read from their number field, and an empty value is 0. An error value is raised.
// Text must read as a number, or it gives #VALUE!.
double ToNumber(const Value& value) {
    switch (value.kind) {
    case Kind::Empty: return 0;
    case Kind::Number:
    case Kind::Boolean: return value.number;
    case Kind::Error: Fail(value.error);
    case Kind::Text: break;
    }
    double number = 0;
    if (!TextToNumber(value.text, number))
        Fail(Error::Value);
    return number;
}

// Text converts only when it is "TRUE" or "FALSE" in any case. Any other text, even "1", gives
// #VALUE!.
bool ToBoolean(const Value& value) {
    switch (value.kind) {
    case Kind::Empty: return false;
    case Kind::Number:
    case Kind::Boolean: return value.number != 0;
    case Kind::Error: Fail(value.error);
    case Kind::Text: break;
    }
    const QString text = QString::fromStdString(value.text);
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    Fail(Error::Value);
}

// Numbers are formatted by NumberText. Errors are raised instead of being turned into text.
std::string ToText(const Value& value) {
    switch (value.kind) {
    case Kind::Empty: return {};
    case Kind::Number: return NumberText(value.number);
    case Kind::Boolean: return value.number != 0 ? "TRUE" : "FALSE";
    case Kind::Error: Fail(value.error);
    case Kind::Text: break;
    }
    return value.text;
}

QString ToQText(const Value& value) { return QString::fromStdString(ToText(value)); }

int64_t WholeNumber(double value) {
    const double whole = std::trunc(value);
    // The negated test also catches NaN. The bound keeps the value within int64 and within the
    // integers a double holds exactly.
    if (!(std::abs(whole) <= 9.0e15))
        Fail(Error::Num);
    return static_cast<int64_t>(whole);
}

bool IsMissing(std::span<Operand> args, size_t index) {
    // An omitted argument arrives as an empty single value. A reference to an empty cell is a
    // range, so it does not count as missing.
    return index >= args.size() || (args[index].form == Operand::Form::Single && args[index].value.kind == Kind::Empty);
}

double NumberArg(std::span<Operand> args, size_t index, CallContext& context, double fallback) {
    // The fallback applies only past the end of the argument list. An argument given as empty
    // converts through ToNumber to 0.
    if (index >= args.size())
        return fallback;
    return ToNumber(Single(args[index], context));
}

std::string TextArg(std::span<Operand> args, size_t index, CallContext& context) {
    if (index >= args.size())
        return {};
    return ToText(Single(args[index], context));
}

Value TextResult(std::string text) {
    // A UTF-8 string never has fewer bytes than UTF-16 units. So only a string whose byte count is
    // over the limit needs converting to count its units.
    if (text.size() > MaxTextUnits && QString::fromStdString(text).size() > static_cast<qsizetype>(MaxTextUnits))
        return Value::Err(Error::Value);
    return Value::Str(std::move(text));
}

Value TextResult(const QString& text) {
    if (text.size() > static_cast<qsizetype>(MaxTextUnits))
        return Value::Err(Error::Value);
    return Value::Str(text.toStdString());
}

Grid::Grid(const Operand& arg, CallContext& context) : m_arg(arg), m_context(context) {
    // For a range, the held block is the part inside the sheet's last used row and column. A whole
    // column whose last used row is at index 9 holds 10 rows, and the cells below are known to be
    // empty without being read.
    if (arg.form == Operand::Form::Range) {
        const Area& area = arg.area;
        m_rows = area.rows();
        m_columns = area.columns();
        const uint32_t lastRow = context.cells.lastRow(area.sheet);
        const uint32_t lastColumn = context.cells.lastColumn(area.sheet);
        m_heldRows = lastRow < area.firstRow ? 0 : std::min(m_rows, lastRow - area.firstRow + 1);
        m_heldColumns = lastColumn < area.firstColumn ? 0 : std::min(m_columns, lastColumn - area.firstColumn + 1);
    } else if (arg.form == Operand::Form::Values) {
        m_rows = arg.array->rows;
        m_columns = arg.array->columns;
        m_heldRows = arg.array->heldRows;
        m_heldColumns = arg.array->heldColumns;
    }
}

// Gives the value standing at each position outside the held block: empty for a range, the array's
// rest for an array, and the value itself for a single value.
Value Grid::rest() const {
    switch (m_arg.form) {
    case Operand::Form::Range: return {};
    case Operand::Form::Values: return m_arg.array->rest;
    case Operand::Form::Single: break;
    }
    return m_arg.value;
}

Value Grid::at(uint32_t row, uint32_t column) const {
    switch (m_arg.form) {
    case Operand::Form::Range:
        // Outside the held block, a range reads as empty without looking up the cell.
        if (row >= m_heldRows || column >= m_heldColumns)
            return {};
        return m_context.cells.cell(m_arg.area.sheet, m_arg.area.firstRow + row, m_arg.area.firstColumn + column);
    case Operand::Form::Values: return m_arg.array->at(row, column);
    case Operand::Form::Single: break;
    }
    return m_arg.value;
}

// Only a position in a range has an area of its own, for callers that pass a single cell on as a
// reference.
std::optional<Area> Grid::cellArea(uint32_t row, uint32_t column) const {
    if (m_arg.form != Operand::Form::Range)
        return std::nullopt;
    const Area& area = m_arg.area;
    return Area{area.sheet, area.firstRow + row, area.firstColumn + column, area.firstRow + row,
                area.firstColumn + column};
}

bool HoldsMany(const Operand& operand) {
    // A 1x1 array and a one-cell range each count as one value.
    if (operand.form == Operand::Form::Values)
        return operand.array->size() != 1;
    return operand.form == Operand::Form::Range &&
           (operand.area.firstRow != operand.area.lastRow || operand.area.firstColumn != operand.area.lastColumn);
}

Spread::Spread(std::span<const Grid> grids) {
    // A side with one row or one column stretches to match the other side; otherwise the larger
    // size wins. So 3x1 with 1x4 gives 3x4, and 2x1 with 3x1 gives 3 rows.
    auto extent = [](uint32_t x, uint32_t y) { return x == 1 ? y : y == 1 ? x : std::max(x, y); };
    for (const Grid& grid : grids) {
        rows = extent(rows, grid.rows());
        columns = extent(columns, grid.columns());
    }
    bool sizesDiffer = false;
    for (const Grid& grid : grids) {
        sizesDiffer = sizesDiffer || (grid.rows() != 1 && grid.rows() != rows) ||
                      (grid.columns() != 1 && grid.columns() != columns);
        // A grid that holds nothing adds nothing to the held block.
        if (grid.heldRows() == 0 || grid.heldColumns() == 0)
            continue;
        // A grid repeated along the rows holds something in every row of its held columns.
        heldRows = std::max(heldRows, grid.rows() == 1 ? rows : grid.heldRows());
        heldColumns = std::max(heldColumns, grid.columns() == 1 ? columns : grid.heldColumns());
    }
    if (sizesDiffer) {
        // The #N/A past a smaller grid is not what the rest holds: every position is its own.
        heldRows = rows;
        heldColumns = columns;
    }
}

Value Spread::at(const Grid& grid, uint32_t row, uint32_t column) {
    // A grid with one row or one column repeats along that dimension. A position past a smaller
    // grid's own size is #N/A, as with row 2 of a 2x1 grid spread to 3 rows.
    const uint32_t r = grid.rows() == 1 ? 0 : row, c = grid.columns() == 1 ? 0 : column;
    if (r >= grid.rows() || c >= grid.columns())
        return Value::Err(Error::NA);
    return grid.at(r, c);
}

std::shared_ptr<Array> Spread::build(const std::function<Value(uint32_t row, uint32_t column)>& make) const {
    // Only the held block is stored, so the limit applies to it and not to the full shape. The
    // product is taken in 64 bits so it cannot overflow.
    if (uint64_t{heldRows} * heldColumns > MaxArrayValues)
        Fail(Error::Unsupported);
    auto array = std::make_shared<Array>();
    array->rows = rows;
    array->columns = columns;
    array->heldRows = heldRows;
    array->heldColumns = heldColumns;
    array->cells.reserve(size_t{heldRows} * heldColumns);
    for (uint32_t r = 0; r < heldRows; ++r)
        for (uint32_t c = 0; c < heldColumns; ++c)
            array->cells.push_back(make(r, c));
    // One call just past the held block, below it or else to its right, gives the rest. That
    // single value is taken to stand for every position outside the held block.
    if (heldRows < rows)
        array->rest = make(heldRows, 0);
    else if (heldColumns < columns)
        array->rest = make(0, heldColumns);
    return array;
}

Operand CallOverArrays(const FunctionInfo& info, std::span<Operand> args, CallContext& context) {
    // Only parameters that take a single value and receive several values are spread. Parameters
    // that take ranges get their whole operand.
    std::vector<size_t> spread;
    for (size_t i = 0; i < args.size(); ++i)
        if (info.takes(i) == Takes::Value && HoldsMany(args[i]))
            spread.push_back(i);
    if (spread.empty())
        return info.body(args, context);
    std::vector<Grid> grids;
    grids.reserve(spread.size());
    for (size_t i : spread)
        grids.emplace_back(args[i], context);
    // A copy of the arguments, whose spread positions are overwritten before each call.
    std::vector<Operand> call(args.begin(), args.end());
    const Spread shape(grids);
    return Operand::Arr(shape.build([&](uint32_t row, uint32_t column) {
        for (size_t k = 0; k < spread.size(); ++k) {
            // A range's cell stays a reference, for the functions that look at that (ISBLANK).
            const Grid& grid = grids[k];
            const uint32_t r = grid.rows() == 1 ? 0 : row, c = grid.columns() == 1 ? 0 : column;
            const auto cell = r < grid.rows() && c < grid.columns() ? grid.cellArea(r, c) : std::nullopt;
            call[spread[k]] = cell ? Operand::Ref(*cell) : Operand::Of(Spread::at(grid, row, column));
        }
        try {
            // Each position's result is reduced to one value, and an empty result shows as 0. A
            // raised error stays at its own position.
            Value value = Single(info.body(call, context), context);
            return value.kind == Kind::Empty ? Value::Num(0) : value;
        } catch (const Raise& raised) {
            return Value::Err(raised.error);
        }
    }));
}

// visit receives false only for a value given directly, and true for each value from an array or a
// range, so callers can treat typed and referenced values differently.
void ForEachValue(const Operand& arg, CallContext& context, const ValueVisit& visit, LeaveOut leave) {
    switch (arg.form) {
    case Operand::Form::Single: visit(arg.value, false); return;
    case Operand::Form::Values:
        for (const Value& value : arg.array->cells)
            visit(value, true);
        // The positions past the held block are empty more often than not, and cost nothing
        // then; a value there is taken as often as it stands, within what an array may hold.
        if (arg.array->rest.kind != Kind::Empty && arg.array->restCount() > 0) {
            if (arg.array->restCount() > MaxArrayValues)
                Fail(Error::Unsupported);
            // The rest is visited once for every position outside the held block, so summing an
            // array whose unheld positions each hold 1 adds 1 for each of them.
            for (uint64_t i = 0; i < arg.array->restCount(); ++i)
                visit(arg.array->rest, true);
        }
        return;
    case Operand::Form::Range:
        // Any LeaveOut other than Nothing skips cells flagged as subtotals. SubtotalsAndHiddenRows
        // also skips rows that are hidden on the range's sheet.
        context.cells.forEach(arg.area, [&](uint32_t row, uint32_t, const Value& value, bool subtotal) {
            if (leave != LeaveOut::Nothing && subtotal)
                return;
            if (leave == LeaveOut::SubtotalsAndHiddenRows && context.cells.rowHidden(arg.area.sheet, row))
                return;
            visit(value, true);
        });
        return;
    }
}

std::vector<double> Numbers(std::span<Operand> args, CallContext& context, LeaveOut leave) {
    std::vector<double> numbers;
    for (const Operand& arg : args) {
        ForEachValue(
            arg, context,
            [&](const Value& value, bool fromReference) {
                // Any error aborts with that error. Numbers always count. Text and booleans typed
                // directly are coerced, so "3" counts as 3 and "x" fails with #VALUE!, while text
                // and booleans in ranges or arrays are skipped.
                if (value.kind == Kind::Error)
                    Fail(value.error);
                if (value.kind == Kind::Number)
                    numbers.push_back(value.number);
                else if (!fromReference && value.kind != Kind::Empty)
                    numbers.push_back(ToNumber(value));
            },
            leave);
    }
    return numbers;
}

bool WildcardMatch(const QString& textIn, const QString& patternIn) {
    // Both sides are case-folded, so matching ignores case.
    const QString text = textIn.toCaseFolded();
    const QString pattern = patternIn.toCaseFolded();
    // The pattern as tokens: a character to match, '?' for any one, '*' for any run; "~" takes
    // the next wildcard literally.
    struct Token {
        QChar c;
        enum : uint8_t { Literal, One, Run } kind;
    };
    std::vector<Token> tokens;
    for (qsizetype p = 0; p < pattern.size(); ++p) {
        const QChar c = pattern[p];
        // A "~" before *, ? or ~ makes that character literal. A "~" before anything else is
        // itself a literal.
        if (c == QLatin1Char('~') && p + 1 < pattern.size() &&
            (pattern[p + 1] == QLatin1Char('*') || pattern[p + 1] == QLatin1Char('?') ||
             pattern[p + 1] == QLatin1Char('~')))
            tokens.push_back({pattern[++p], Token::Literal});
        else if (c == QLatin1Char('*'))
            tokens.push_back({c, Token::Run});
        else if (c == QLatin1Char('?'))
            tokens.push_back({c, Token::One});
        else
            tokens.push_back({c, Token::Literal});
    }
    // Greedy matching that returns to the last run on a mismatch: linear in text times pattern.
    size_t t = 0, p = 0, starP = SIZE_MAX, starT = 0;
    const auto n = static_cast<size_t>(text.size());
    // On a mismatch after a run, the run takes one more character and matching resumes after it.
    // For "a*c" against "abbc", the run is first tried as empty, then as "b", then as "bb".
    while (t < n) {
        if (p < tokens.size() && tokens[p].kind != Token::Run &&
            (tokens[p].kind == Token::One || tokens[p].c == text[qsizetype(t)])) {
            ++t, ++p;
        } else if (p < tokens.size() && tokens[p].kind == Token::Run) {
            starP = p++;
            starT = t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Runs left at the end of the pattern match nothing, so "ab*" matches "ab".
    while (p < tokens.size() && tokens[p].kind == Token::Run)
        ++p;
    return p == tokens.size();
}

int CompareValues(const Value& a, const Value& b) {
    // Error values are raised, the left one first.
    if (a.isError())
        Fail(a.error);
    if (b.isError())
        Fail(b.error);
    // Across kinds, numbers sort before text and text before booleans, so 5 < "a" < FALSE.
    auto rank = [](Kind kind) { return kind == Kind::Number ? 0 : kind == Kind::Text ? 1 : 2; };
    Kind ka = a.kind, kb = b.kind;
    Value left = a, right = b;
    if (ka == Kind::Empty && kb == Kind::Empty)
        return 0;
    // An empty side takes the other side's kind, so empty equals 0, "" and FALSE.
    if (ka == Kind::Empty) {
        left = kb == Kind::Text ? Value::Str({}) : kb == Kind::Boolean ? Value::Bool(false) : Value::Num(0);
        ka = left.kind;
    }
    if (kb == Kind::Empty) {
        right = ka == Kind::Text ? Value::Str({}) : ka == Kind::Boolean ? Value::Bool(false) : Value::Num(0);
        kb = right.kind;
    }
    if (rank(ka) != rank(kb))
        return rank(ka) < rank(kb) ? -1 : 1;
    // Text is compared case-insensitively, so "abc" equals "ABC".
    if (ka == Kind::Text) {
        const int order =
            QString::fromStdString(left.text).compare(QString::fromStdString(right.text), Qt::CaseInsensitive);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    // Excel compares to 15 significant digits: 0.1 + 0.2 = 0.3.
    if (left.number == right.number ||
        std::abs(left.number - right.number) <= 1e-15 * std::max(std::abs(left.number), std::abs(right.number)))
        return 0;
    return left.number < right.number ? -1 : 1;
}

Criterion::Criterion(const Value& criterion) {
    if (criterion.isError())
        Fail(criterion.error);
    if (criterion.kind == Kind::Number || criterion.kind == Kind::Boolean) {
        m_kind = criterion.kind;
        m_number = criterion.number;
        return;
    }
    QString text = QString::fromStdString(criterion.text);
    // The two-character signs come first, so "<=5" is not read as "<" followed by the text "=5".
    static const std::pair<const char*, Compare> operators[] = {
        {"<=", Compare::LessEqual}, {">=", Compare::GreaterEqual}, {"<>", Compare::NotEqual},
        {"<", Compare::Less},       {">", Compare::Greater},       {"=", Compare::Equal}};
    for (const auto& [sign, compare] : operators) {
        if (text.startsWith(QLatin1String(sign))) {
            m_compare = compare;
            text.remove(0, qsizetype(std::strlen(sign)));
            break;
        }
    }
    double number = 0;
    // After the sign, the rest is tried as an error name, then a number, then TRUE or FALSE, then
    // empty, and finally text. So "=1" is the number 1, ">=" on its own is an empty criterion, and
    // "a*" is text with a wildcard.
    if (const Error error = ErrorFromText(text.toStdString()); error != Error::Unsupported) {
        m_kind = Kind::Error;
        m_number = static_cast<double>(error);
    } else if (!text.isEmpty() && TextToNumber(text.toStdString(), number)) {
        m_kind = Kind::Number;
        m_number = number;
    } else if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
               text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        m_kind = Kind::Boolean;
        // "TRUE" has four characters and "FALSE" has five, which selects 1 or 0.
        m_number = text.size() == 4 ? 1 : 0;
    } else if (text.isEmpty()) {
        m_kind = Kind::Empty;
    } else {
        m_kind = Kind::Text;
        m_text = text;
        // A "~" escape still sets the wildcard flag here, and WildcardMatch resolves it.
        m_wildcards = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
    }
}

bool Criterion::matches(const Value& value) const {
    if (m_kind == Kind::Empty) {
        // An empty criterion with Equal matches an empty cell or empty text. With NotEqual it
        // matches anything else. With an ordering sign it matches nothing.
        const bool empty = value.kind == Kind::Empty || (value.kind == Kind::Text && value.text.empty());
        return m_compare == Compare::NotEqual ? !empty : m_compare == Compare::Equal ? empty : false;
    }
    if (m_kind == Kind::Error) {
        // Error criteria support only equal and not equal.
        const bool same = value.isError() && static_cast<double>(value.error) == m_number;
        return m_compare == Compare::Equal ? same : m_compare == Compare::NotEqual ? !same : false;
    }
    int order = 0;
    if (m_kind == Kind::Text) {
        // A text criterion matches a value of another kind only with "<>". Number and boolean
        // criteria behave the same way, and their kind must match exactly, so 1 does not match
        // TRUE or the text "1".
        if (value.kind != Kind::Text)
            return m_compare == Compare::NotEqual;
        const QString text = QString::fromStdString(value.text);
        if (m_compare == Compare::Equal || m_compare == Compare::NotEqual) {
            const bool same =
                m_wildcards ? WildcardMatch(text, m_text) : text.compare(m_text, Qt::CaseInsensitive) == 0;
            return same == (m_compare == Compare::Equal);
        }
        order = text.compare(m_text, Qt::CaseInsensitive);
    } else {
        if (value.kind != m_kind)
            return m_compare == Compare::NotEqual;
        // Numbers are compared exactly here, without the 15-digit tolerance that CompareValues
        // uses.
        order = value.number < m_number ? -1 : value.number > m_number ? 1 : 0;
    }
    switch (m_compare) {
    case Compare::Equal: return order == 0;
    case Compare::NotEqual: return order != 0;
    case Compare::Less: return order < 0;
    case Compare::Greater: return order > 0;
    case Compare::LessEqual: return order <= 0;
    case Compare::GreaterEqual: return order >= 0;
    }
    return false;
}

namespace {
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so a leap day falls at the end of the year. Eras of 400 years,
    // each 146097 days, keep the integer division exact for negative years. The final offset makes
    // 1970-01-01 day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// The inverse of daysFromCivil, using the same March-based years: day 0 gives 1 January 1970.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}
}  // namespace

// Month offsets round toward earlier years: month 0 gives December of the year before, and month
// 14 gives February of the next year. So DATE(2024, 14, 0) ends on 31 January 2025.
double DateSerial(int year, int month, int day, bool date1904) {
    // Months and days past their ends carry over, as in DATE(2024, 14, 0).
    int64_t y = year + (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
    int64_t m = ((month - 1) % 12 + 12) % 12 + 1;
    // In the 1904 system, 1 January 1904 is serial 0. Days count on from the month's first, so day
    // 0 is the last day of the month before.
    if (date1904)
        return static_cast<double>(daysFromCivil(y, m, 1) - daysFromCivil(1904, 1, 1) + day - 1);
    // Excel counts a 29 February 1900 that never was: months from March 1900 on start one
    // later, and days count on from the month's first in that same count.
    int64_t first = daysFromCivil(y, m, 1) - daysFromCivil(1899, 12, 31);
    // 1 March 1900 is day 60 of the true count and becomes 61. DATE(1900,2,29) is February's first
    // day, 32, plus 28, which gives serial 60.
    if (first >= 60)
        ++first;
    return static_cast<double>(first + day - 1);
}

void SerialDate(double serial, bool date1904, int& year, int& month, int& day) {
    // The time of day is dropped.
    const auto whole = static_cast<int64_t>(std::floor(serial));
    if (date1904) {
        civilFromDays(daysFromCivil(1904, 1, 1) + whole, year, month, day);
        return;
    }
    // Serial 0 gives day 0 of January 1900, and serial 60 gives the 29 February that DateSerial
    // assigns to it. Past 60, the count is shifted back by one to reach the true calendar.
    if (whole == 0) {
        year = 1900, month = 1, day = 0;
    } else if (whole == 60) {
        year = 1900, month = 2, day = 29;
    } else {
        civilFromDays(daysFromCivil(1899, 12, 31) + (whole > 60 ? whole - 1 : whole), year, month, day);
    }
}

}  // namespace tonalith::formula
