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
    // Measures row and keeps its cells, already escaped, for finish(): a large set is then
    // written in one pass of copies once the widths are known.
    void writeAligned(Row row) override;
    void takeBack() override;
    void finish() override;

private:
    [[nodiscard]] std::string_view cell(std::size_t column, const Value& value);
    [[nodiscard]] bool shown(std::size_t column) const { return !measured_ || seen_[column]; }
    void writeBelow(Row row, std::string& text, std::size_t indent);
    // The index of the row's last present inline column, or the schema's size when none is.
    [[nodiscard]] std::size_t lastInline(Row row) const;
    void writeKept();

    Schema schema_;
    OutputBuffer& out_;
    std::vector<std::size_t> widths_;
    std::vector<char> seen_;
    std::vector<std::string> scratch_;  // a cell's escaped text, per column
    std::string joined_;                // a list's names before escaping
    std::size_t firstInline_;
    bool measured_ = false;
    std::vector<std::size_t> inline_;  // the inline columns that text shows, in order
    bool anyBelow_ = false;
    // Kept rows, each: how many of the inline columns it holds (up to its last present one), each
    // one's cell as its length and text (or a mark: the same as the row above), then the lines
    // under it without their indent, as their length and text. In chunks, so that a large set
    // never moves.
    std::vector<std::string> kept_;
    // Where each inline column's last kept text stands in the chunk being filled.
    struct Above {
        std::size_t at = 0;
        std::size_t length = 0;
        std::size_t width = 0;
    };
    std::vector<Above> above_;
    std::string below_;
};

// Characters of UTF-8 text as a terminal counts them for alignment (one per code point).
[[nodiscard]] std::size_t displayWidth(std::string_view text);

}  // namespace cli
