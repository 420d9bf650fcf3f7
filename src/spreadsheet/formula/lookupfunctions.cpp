// Lookup and reference functions.
#include "spreadsheet/formula/formulaargs.h"
#include "spreadsheet/formula/functionbodies.h"

#include "spreadsheet/formula/formulaparser.h"
#include "spreadsheet/workbooklimits.h"

#include <cmath>

namespace tonalith::formula {
namespace {

Operand of(Value value) { return Operand::Of(std::move(value)); }

// Errors never match, not even #N/A against #N/A. For text, `b` is used as the wildcard pattern
// against `a`, so callers pass the looked-up cell first. A number and a truth value never match,
// even when both hold 1.
bool sameValue(const Value& a, const Value& b) {
    if (a.isError() || b.isError())
        return false;
    if (a.kind == Kind::Text && b.kind == Kind::Text) {
        const QString pattern = QString::fromStdString(b.text);
        return WildcardMatch(QString::fromStdString(a.text), pattern);
    }
    if (a.kind != b.kind)
        return false;
    return a.number == b.number;
}

// Where `wanted` is among `count` values got by `at`, of which only the first `held` can hold
// something: exact (type 0, text with wildcards), the largest not above it (type 1, values in
// ascending order) or the smallest not below it (type -1, descending). Empty when it is not
// there.
std::optional<uint32_t> position(const Value& wanted, uint32_t held, const std::function<Value(uint32_t)>& at,
                                 int type) {
    // A wanted error ends the whole call with that error before any search is made.
    if (wanted.isError())
        Fail(wanted.error);
    if (type == 0) {
        for (uint32_t i = 0; i < held; ++i)
            if (sameValue(at(i), wanted))
                return i;
        return std::nullopt;
    }
    // Excel searches by halves, so unsorted values give its answer rather than a scan's. A
    // value that cannot be compared (another kind, empty, an error) sends the middle down to
    // the nearest one that can.
    auto comparable = [&](const Value& value) {
        return !value.isError() && value.kind != Kind::Empty &&
               (value.kind == Kind::Text) == (wanted.kind == Kind::Text);
    };
    std::optional<uint32_t> found;
    // Signed 64-bit, so that an empty list (held 0) gives high = -1, and middle - 1 cannot wrap.
    int64_t low = 0, high = int64_t{held} - 1;
    while (low <= high) {
        int64_t middle = low + (high - low) / 2;
        Value value = at(static_cast<uint32_t>(middle));
        // The middle walks down past values that cannot be compared; when it drops below low,
        // nothing from low up to the original middle can be compared.
        while (middle >= low && !comparable(value))
            if (--middle >= low)
                value = at(static_cast<uint32_t>(middle));
        if (middle < low) {
            // This recomputes the original middle, because `middle` has been moved, and it resumes
            // the search just above it.
            low = low + (high - low) / 2 + 1;
            continue;
        }
        const int order = CompareValues(value, wanted);
        // Type 1 keeps the last position not above `wanted`. With 10, 20, 30 and 25 wanted, middle
        // 1 (20) gives found 1 and low 2; middle 2 (30) gives high 1; the result is index 1. Type
        // -1 keeps the last position not below `wanted`.
        if (type > 0 ? order <= 0 : order >= 0) {
            found = static_cast<uint32_t>(middle);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

// When the grid can name the cell's area, the result stays a reference; otherwise it is the cell's
// value.
Operand cellOrValue(const Grid& grid, uint32_t row, uint32_t column) {
    if (const auto area = grid.cellArea(row, column))
        return Operand::Ref(*area);
    return of(grid.at(row, column));
}

}  // namespace

namespace {
// VLOOKUP looks down the first column and takes a value from the row found; HLOOKUP looks
// along the first row.
Operand tableLookup(std::span<Operand> a, CallContext& c, bool down) {
    const Value wanted = Single(a[0], c);
    const Grid table(a[1], c);
    const double pick = std::trunc(NumberArg(a, 2, c));
    // With three arguments the match is approximate; only a fourth argument can ask for an exact
    // one.
    const bool approximate = a.size() < 4 || ToBoolean(Single(a[3], c));
    // The pick is truncated, so 2.9 becomes 2. Below 1 is #VALUE!, and past the table's width (or
    // height for HLOOKUP) is #REF!.
    if (pick < 1)
        Fail(Error::Value);
    if (pick > (down ? table.columns() : table.rows()))
        Fail(Error::Ref);
    const auto found = position(
        wanted, down ? table.heldRows() : table.heldColumns(),
        [&](uint32_t i) { return down ? table.at(i, 0) : table.at(0, i); }, approximate ? 1 : 0);
    if (!found)
        Fail(Error::NA);
    const auto other = static_cast<uint32_t>(pick) - 1;
    // A pick of 3 reads index 2 of the found row, as a value and not as a reference.
    return of(down ? table.at(*found, other) : table.at(other, *found));
}
}  // namespace

Operand FnVlookup(std::span<Operand> a, CallContext& c) { return tableLookup(a, c, true); }
Operand FnHlookup(std::span<Operand> a, CallContext& c) { return tableLookup(a, c, false); }

Operand FnMatch(std::span<Operand> a, CallContext& c) {
    const Value wanted = Single(a[0], c);
    const Grid list(a[1], c);
    // Any positive type is 1 and any negative one is -1, so 0.5 searches like 1.
    const double type = a.size() > 2 ? NumberArg(a, 2, c) : 1;
    if (list.rows() > 1 && list.columns() > 1)
        Fail(Error::NA);
    // A single cell counts as one column and is read down.
    const bool down = list.columns() == 1;
    const auto found = position(
        wanted, down ? list.heldRows() : list.heldColumns(),
        [&](uint32_t i) { return down ? list.at(i, 0) : list.at(0, i); },
        type > 0   ? 1
        : type < 0 ? -1
                   : 0);
    if (!found)
        Fail(Error::NA);
    return of(Value::Num(*found + 1.0));
}

Operand FnIndex(std::span<Operand> a, CallContext& c) {
    const Grid grid(a[0], c);
    double row = std::trunc(NumberArg(a, 1, c));
    double column = a.size() > 2 ? std::trunc(NumberArg(a, 2, c)) : 0;
    // INDEX(list, n) counts along a list of one row as well.
    if (a.size() == 2 && grid.rows() == 1 && grid.columns() > 1)
        std::swap(row, column);
    // In a single row or column the other position can only be the first.
    if (column == 0 && grid.columns() == 1)
        column = 1;
    // Only for a value or array; for a range, a zero row is left to select whole columns below.
    if (row == 0 && grid.rows() == 1 && a[0].form != Operand::Form::Range)
        row = 1;
    if (row < 0 || column < 0)
        Fail(Error::Value);
    // For a reference the bounds come from its area, not from the grid.
    const uint32_t rows = a[0].form == Operand::Form::Range ? a[0].area.rows() : grid.rows();
    const uint32_t columns = a[0].form == Operand::Form::Range ? a[0].area.columns() : grid.columns();
    if (row > rows || column > columns)
        Fail(Error::Ref);
    // Zero for both selects the whole range; INDEX(B2:D5, 3, 0) gives B4:D4.
    if (row == 0 || column == 0) {
        if (a[0].form != Operand::Form::Range)
            Fail(Error::Value);
        // A whole row or column of the range.
        Area area = a[0].area;
        if (row > 0)
            area.firstRow = area.lastRow = area.firstRow + static_cast<uint32_t>(row) - 1;
        if (column > 0)
            area.firstColumn = area.lastColumn = area.firstColumn + static_cast<uint32_t>(column) - 1;
        return Operand::Ref(area);
    }
    return cellOrValue(grid, static_cast<uint32_t>(row) - 1, static_cast<uint32_t>(column) - 1);
}

Operand FnXlookup(std::span<Operand> a, CallContext& c) {
    const Value wanted = Single(a[0], c);
    const Grid list(a[1], c);
    const Grid results(a[2], c);
    // match_mode defaults to 0 (exact) and search_mode to 1 (first to last).
    const int64_t mode = WholeNumber(NumberArg(a, 4, c, 0));
    const int64_t search = WholeNumber(NumberArg(a, 5, c, 1));
    if (list.rows() > 1 && list.columns() > 1)
        Fail(Error::Value);
    const bool down = list.columns() == 1;
    const uint32_t count = down ? list.rows() : list.columns();
    // The results must be as long as the list in the direction it is read.
    if ((down ? results.rows() : results.columns()) != count || (search != 1 && search != -1))
        Fail(Error::Value);
    // Past the held values the list is empty, and empty values never match.
    const uint32_t held = down ? list.heldRows() : list.heldColumns();
    if (wanted.isError())
        Fail(wanted.error);
    std::optional<uint32_t> best;
    for (uint32_t step = 0; step < held; ++step) {
        // A search_mode of -1 walks from the last held position back to the first.
        const uint32_t i = search == 1 ? step : held - 1 - step;
        const Value value = down ? list.at(i, 0) : list.at(0, i);
        if (value.isError() || value.kind == Kind::Empty)
            continue;
        // Without wildcards a match needs the same kind and a comparison of 0. An exact match ends
        // the search in every mode.
        if (mode == 2 ? sameValue(value, wanted) : value.kind == wanted.kind && CompareValues(value, wanted) == 0) {
            best = i;
            break;
        }
        // Unsorted lists are allowed: with 10, 30, 20, 25 wanted and mode -1, the best is 10, then
        // 30 is skipped as above, then 20 replaces 10 because it is larger, so index 2 wins.
        if (mode == -1 || mode == 1) {
            if ((value.kind == Kind::Text) != (wanted.kind == Kind::Text))
                continue;
            const int order = CompareValues(value, wanted);
            // The empty Value is only a placeholder; it is never compared, because each use is
            // guarded by !best.
            const Value current = best ? (down ? list.at(*best, 0) : list.at(0, *best)) : Value{};
            if (mode == -1 && order < 0 && (!best || CompareValues(value, current) > 0))
                best = i;
            if (mode == 1 && order > 0 && (!best || CompareValues(value, current) < 0))
                best = i;
        }
    }
    if (!best) {
        // if_not_found is returned as it is, reference or value, unless it is left out, as in
        // XLOOKUP(x, l, r, , 1).
        if (a.size() > 3 && !IsMissing(a, 3))
            return a[3];
        Fail(Error::NA);
    }
    if (down) {
        if (results.columns() == 1)
            return cellOrValue(results, *best, 0);
    } else if (results.rows() == 1) {
        return cellOrValue(results, 0, *best);
    }
    // Unsupported marks the formula as not calculated rather than giving a value.
    Fail(Error::Unsupported);  // a whole row or column of results spills
}

Operand FnOffset(std::span<Operand> a, CallContext& c) {
    if (a[0].form != Operand::Form::Range)
        Fail(Error::Value);
    const Area& from = a[0].area;
    // Added in 64 bits so that a negative offset cannot wrap: OFFSET(C3, -2, 0) has top row 0.
    const int64_t top = int64_t{from.firstRow} + WholeNumber(NumberArg(a, 1, c));
    const int64_t left = int64_t{from.firstColumn} + WholeNumber(NumberArg(a, 2, c));
    // A left-out height or width keeps the size of the starting area.
    const int64_t height = IsMissing(a, 3) ? from.rows() : WholeNumber(NumberArg(a, 3, c));
    const int64_t width = IsMissing(a, 4) ? from.columns() : WholeNumber(NumberArg(a, 4, c));
    // The new area must lie on the sheet: a top row of 10 with a height of 5 needs MaxRows of at
    // least 15.
    if (height < 1 || width < 1 || top < 0 || left < 0 || top + height > limits::MaxRows ||
        left + width > limits::MaxColumns)
        Fail(Error::Ref);
    return Operand::Ref(Area{from.sheet, static_cast<uint32_t>(top), static_cast<uint32_t>(left),
                             static_cast<uint32_t>(top + height - 1), static_cast<uint32_t>(left + width - 1)});
}

Operand FnIndirect(std::span<Operand> a, CallContext& c) {
    const std::string text = TextArg(a, 0, c);
    // R1C1 references are not read here.
    if (!IsMissing(a, 1) && !ToBoolean(Single(a[1], c)))
        Fail(Error::Unsupported);
    // The text as a formula that is one reference and nothing else.
    const Program program =
        Compile(text, c.row, c.column, [&](std::string_view name) { return c.cells.sheetNamed(name); });
    // Only a single Reference instruction passes; "A1+1", a constant, or text that does not
    // compile gives #REF!.
    if (!program.supported || program.code.size() != 1 || program.code[0].op != Op::Reference)
        Fail(Error::Ref);
    // Resolve turns the reference's offsets into an area seen from the calling sheet and cell;
    // when it gives none, the result is #REF!.
    const auto area = Resolve(program.references[0], c.sheet, c.row, c.column);
    if (!area)
        Fail(Error::Ref);
    return Operand::Ref(*area);
}

Operand FnChoose(std::span<Operand> a, CallContext& c) {
    const double index = std::trunc(NumberArg(a, 0, c));
    // a[0] is the index itself, so the choices run from a[1] to a[size-1]: CHOOSE(3, "a", "b") has
    // size 3 and gives #VALUE!.
    if (index < 1 || index >= static_cast<double>(a.size()))
        Fail(Error::Value);
    return a[static_cast<size_t>(index)];
}

Operand FnRow(std::span<Operand> a, CallContext& c) {
    if (a.empty())
        return of(Value::Num(c.row + 1.0));
    if (a[0].form != Operand::Form::Range)
        Fail(Error::Value);
    // Only the first row counts, even for a range of several rows.
    return of(Value::Num(a[0].area.firstRow + 1.0));
}
Operand FnColumn(std::span<Operand> a, CallContext& c) {
    if (a.empty())
        return of(Value::Num(c.column + 1.0));
    if (a[0].form != Operand::Form::Range)
        Fail(Error::Value);
    return of(Value::Num(a[0].area.firstColumn + 1.0));
}
Operand FnRows(std::span<Operand> a, CallContext& c) {
    if (a[0].form == Operand::Form::Range)
        return of(Value::Num(a[0].area.rows()));
    return of(Value::Num(Grid(a[0], c).rows()));
}
Operand FnColumns(std::span<Operand> a, CallContext& c) {
    if (a[0].form == Operand::Form::Range)
        return of(Value::Num(a[0].area.columns()));
    return of(Value::Num(Grid(a[0], c).columns()));
}

}  // namespace tonalith::formula
