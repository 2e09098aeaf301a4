// Column widths from every row, then one padded line per row.
#include "cli/common/text_table.h"

#include "cli/common/host_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace cli {

// Holds every row back until render, because a column's padding depends on its widest cell, which
// may arrive last. addRow escapes and measures the cells; render only pads and copies them.
std::size_t displayWidth(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

void TextTable::addRow(std::vector<std::string> cells)
{
    cells.resize(widths_.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = printable(cells[i], 4096);
        widths_[i] = std::max(widths_[i], displayWidth(cells[i]));
    }
    rows_.push_back(std::move(cells));
}

void TextTable::render(OutputBuffer& out) const
{
    for (const auto& row : rows_) {
        // Trailing empty cells are dropped, so the last cell that has text ends the line unpadded;
        // a row whose cells are all empty writes nothing, not even a newline.
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty())
            --used;
        auto sink = std::back_inserter(out.text());
        for (std::size_t i = 0; i < used; ++i) {
            if (i + 1 == used)
                fmt::format_to(sink, "{}\n", row[i]);
            else
                fmt::format_to(sink, "{:<{}}  ", row[i], widths_[i]);
        }
        out.flushIfLarge();
    }
}

}  // namespace cli
