// Rows as aligned columns for people, every untrusted text through the terminal-safe escaping.
#pragma once

#include "cli/common/renderer.h"

#include <string>
#include <vector>

namespace cli {

class TextRenderer final : public RowRenderer {
public:
    TextRenderer(Schema schema, OutputBuffer& out);

    [[nodiscard]] bool wantsMeasure() const override { return true; }
    // Widens the columns to fit row; an inline column that no measured row holds is left out.
    void measure(Row row) override;
    // One line: each shown inline column up to the row's last present one ("-" for the absent
    // ones before it), two spaces apart; then the row's Below columns, one line each.
    void write(Row row) override;
    void finish() override {}

private:
    [[nodiscard]] std::string_view cell(std::size_t column, const Value& value);
    [[nodiscard]] bool shown(std::size_t column) const { return !measured_ || seen_[column]; }
    void writeBelow(Row row);

    Schema schema_;
    OutputBuffer& out_;
    std::vector<std::size_t> widths_;
    std::vector<char> seen_;
    std::vector<std::string> scratch_;  // a cell's escaped text, per column
    std::size_t firstInline_;
    bool measured_ = false;
};

// Characters of UTF-8 text as a terminal counts them for alignment (one per code point).
[[nodiscard]] std::size_t displayWidth(std::string_view text);

}  // namespace cli
