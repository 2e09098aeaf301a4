// Lines of text in aligned columns, for people; the last column is never padded.
#pragma once

#include "cli/common/output_buffer.h"

#include <string>
#include <vector>

namespace cli {

class TextTable {
public:
    explicit TextTable(std::size_t columns) : widths_(columns, 0) {}

    // Cells beyond the table's columns are dropped; missing ones are empty. Cells are shown
    // through printable(), so that no control character reaches the terminal.
    void addRow(std::vector<std::string> cells);
    void render(OutputBuffer& out) const;
    [[nodiscard]] bool empty() const { return rows_.empty(); }

private:
    std::vector<std::size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

// Characters of UTF-8 text as a terminal counts them for alignment (one per code point).
[[nodiscard]] std::size_t displayWidth(std::string_view text);

}  // namespace cli
