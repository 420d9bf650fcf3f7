#pragma once
// How a sheet becomes text: as its rows show it, cell after cell (the default), or as tables,
// named and with every value's column heading (see tablereading.h).

namespace tonalith {

enum class SheetReading { AsShown, AsTable };

}  // namespace tonalith
