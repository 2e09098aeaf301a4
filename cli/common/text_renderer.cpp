// Aligned text: widths from the measured rows, escaped cells, the lines under a row indented.
#include "cli/common/text_renderer.h"

#include "cli/common/printable.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace cli {
namespace {

constexpr std::string_view kAbsent = "-";
constexpr std::size_t kKeptChunk = 1 << 16;
// The first length of a kept cell: its text's length shifted past these two bits.
constexpr std::size_t kSameAsAbove = 1;
constexpr std::size_t kWide = 2;

// Lengths of kept cells and lines, seven bits a byte: nearly every one takes one byte.
void appendLength(std::string& to, std::size_t length)
{
    // Low bits go first, and the top bit says that more follow: 300 becomes 0xac (0x80 | 44), then
    // 0x02.
    for (; length >= 0x80; length >>= 7)
        to.push_back(static_cast<char>(0x80 | (length & 0x7f)));
    to.push_back(static_cast<char>(length));
}

// Leaves at just past the length. It must stand on one written by appendLength, whose last byte,
// with a clear top bit, ends the loop.
std::size_t readLength(const char*& at)
{
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= std::size_t{byte & 0x7fu} << shift;
        if ((byte & 0x80) == 0)
            return length;
    }
}

void appendJoined(std::string& text, std::span<const std::string_view> names, char separator)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text.push_back(separator);
        text.append(names[i]);
    }
}

}  // namespace

std::size_t displayWidth(std::string_view text)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
    // has width 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

TextRenderer::TextRenderer(Schema schema, OutputBuffer& out)
    : schema_(schema), out_(out), widths_(schema.size(), 0), seen_(schema.size(), 0), scratch_(schema.size())
{
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (inText(schema[i]) && schema[i].place == Place::Inline)
            inline_.push_back(i);
        anyBelow_ = anyBelow_ || (inText(schema[i]) && schema[i].place == Place::Below);
    }
    firstInline_ = inline_.empty() ? schema.size() : inline_.front();
}

// The view may point into the column's scratch string, so it holds only until the next cell() for
// the same column. Absent, empty and Rows values come back as "-", which keeps a cell from being
// empty.
std::string_view TextRenderer::cell(std::size_t column, const Value& value)
{
    std::string& scratch = scratch_[column];
    switch (value.kind) {
    case ValueKind::Absent:
    case ValueKind::Rows:
        return kAbsent;
    case ValueKind::Text:
        if (value.text.empty())
            return kAbsent;
        return printable(value.text, schema_[column].limit, scratch);
    case ValueKind::Number: {
        // The largest 64-bit number, 18446744073709551615, has 20 digits, so to_chars cannot run
        // out of room.
        scratch.resize(20);
        const auto end = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value.number).ptr;
        scratch.resize(static_cast<std::size_t>(end - scratch.data()));
        return scratch;
    }
    case ValueKind::Flag:
        return value.flag ? "yes" : "no";
    case ValueKind::List:
        joined_.clear();
        appendJoined(joined_, value.list, ',');
        // The names are joined first and escaped in one go; unlike a Text value, a list is not
        // held to the column's limit.
        return printable(joined_, kUncut, scratch);
    }
    return kAbsent;
}

void TextRenderer::measure(Row row)
{
    // Set even when the row has no inline value: from here on shown() hides the columns that have
    // not been seen.
    measured_ = true;
    for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (!inText(schema_[i]) || schema_[i].place != Place::Inline || !row[i].present())
            continue;
        seen_[i] = 1;
        const Value& value = row[i];
        const std::string_view shownText = cell(i, value);
        const std::size_t width = displayWidth(shownText);
        widths_[i] = std::max(widths_[i], width);
    }
}

std::size_t TextRenderer::lastInline(Row row) const
{
    for (std::size_t n = inline_.size(); n-- > 0;) {
        if (row[inline_[n]].present())
            return inline_[n];
    }
    return schema_.size();
}

void TextRenderer::write(Row row)
{
    const std::size_t last = lastInline(row);
    // After measuring, a row may still bring a value for a column that is hidden so far. Measuring
    // this row reveals the column from here on, while lines already written stay without it.
    // Before any measuring every column is shown, so there is nothing to look for.
    for (std::size_t i = 0; measured_ && i <= last && last < schema_.size(); ++i) {
        if (inText(schema_[i]) && schema_[i].place == Place::Inline && row[i].present() && !seen_[i]) {
            measure(row);
            break;
        }
    }
    std::string& text = out_.text();
    bool first = true;
    for (std::size_t i = 0; last < schema_.size() && i <= last; ++i) {
        if (!inText(schema_[i]) || schema_[i].place != Place::Inline || !shown(i))
            continue;
        if (!first)
            text.append(2, ' ');
        first = false;
        const std::string_view shownText = cell(i, row[i]);
        text.append(shownText);
        if (i == last)
            break;
        // A cell wider than its column widens it for the rows that follow: with a width of 4, a
        // cell of 6 gets no padding and later rows are padded to 6. The last cell left the loop
        // above, so a line has no trailing spaces.
        const std::size_t width = displayWidth(shownText);
        if (width < widths_[i])
            text.append(widths_[i] - width, ' ');
        else
            widths_[i] = width;
    }
    text.push_back('\n');
    // The lines below start under the second column: a first column 5 wide plus the gap of 2 gives
    // an indent of 7.
    writeBelow(row, text, firstInline_ < schema_.size() ? widths_[firstInline_] + 2 : 2);
    out_.flushIfLarge();
}

void TextRenderer::writeAligned(Row row)
{
    measured_ = true;
    // A row is never split between chunks, so the last one may pass the limit; the spare 4096
    // bytes usually save a reallocation then. The cells above are forgotten because their offsets
    // belong to the old chunk, and finish() starts each chunk without them as well.
    if (kept_.empty() || kept_.back().size() >= kKeptChunk) {
        kept_.emplace_back();
        kept_.back().reserve(kKeptChunk + 4096);
        above_.assign(inline_.size(), Above{});
    }
    std::string& to = kept_.back();
    const std::size_t last = lastInline(row);
    std::size_t cells = 0;
    // Stays 0 for a row without a present inline value, where last is the schema's size.
    while (last < schema_.size() && cells < inline_.size() && inline_[cells] <= last)
        ++cells;
    appendLength(to, cells);
    for (std::size_t n = 0; n < cells; ++n) {
        const std::size_t column = inline_[n];
        const Value& value = row[column];
        const std::string_view shownText = cell(column, value);
        const std::size_t width = displayWidth(shownText);
        if (value.present()) {
            seen_[column] = 1;
            widths_[column] = std::max(widths_[column], width);
        }
        // No cell is empty ("-" stands for nothing), so an empty one is kept for "-". A cell the
        // same as the one above it in the chunk is kept as a mark alone; the width follows only
        // where it is not the length.
        const std::string_view keptText = shownText == kAbsent ? std::string_view() : shownText;
        Above& above = above_[n];
        // The text above is found by offset, not by pointer, since appending may move the chunk.
        // An empty cell takes a single zero byte anyway, so a mark would gain nothing.
        if (!keptText.empty() && above.length == keptText.size() && above.width == width
            && std::string_view(to.data() + above.at, above.length) == keptText) {
            appendLength(to, kSameAsAbove);
            continue;
        }
        const bool wide = width != shownText.size();
        // A four-letter name is stored as 4 << 2 = 16; a two-byte letter of width 1 as 2 << 2 | 2
        // = 10, followed by its width 1. The mark, 1, cannot clash with either, as its low bit is
        // clear in both.
        appendLength(to, keptText.size() << 2 | (wide ? kWide : 0));
        if (wide)
            appendLength(to, width);
        // Taken after the lengths and before the text, so that the offset is that of the text
        // itself.
        above = {to.size(), keptText.size(), width};
        to.append(keptText);
    }
    below_.clear();
    writeBelow(row, below_, 0);
    appendLength(to, below_.size());
    to.append(below_);
}

void TextRenderer::takeBack()
{
    // Emptying the chunks also makes the next writeAligned() start a new one, which resets above_;
    // it needs no clearing here.
    kept_.clear();
    out_.discardPending();
    std::fill(widths_.begin(), widths_.end(), 0);
    std::fill(seen_.begin(), seen_.end(), 0);
    measured_ = false;
}

void TextRenderer::finish()
{
    const std::size_t indent = firstInline_ < schema_.size() ? widths_[firstInline_] + 2 : 2;
    for (const std::string& chunk : kept_) {
        const char* at = chunk.data();
        const char* const end = at + chunk.size();
        // Mirrors above_ on the reading side. The views point into the chunk, which stays
        // unchanged until kept_ is cleared at the end.
        std::vector<std::pair<std::string_view, std::size_t>> above(inline_.size());
        while (at < end) {
            std::string& text = out_.text();
            const std::size_t cells = readLength(at);
            bool first = true;
            std::size_t pad = 0;
            for (std::size_t n = 0; n < cells; ++n) {
                const std::size_t stored = readLength(at);
                if ((stored & kSameAsAbove) == 0) {
                    const std::size_t length = stored >> 2;
                    // A stored length of 0 stands for "-", which is 1 wide.
                    const std::size_t width = (stored & kWide) != 0 ? readLength(at) : std::max<std::size_t>(length, 1);
                    above[n] = {length == 0 ? kAbsent : std::string_view(at, length), width};
                    at += length;
                }
                const auto [shownText, width] = above[n];
                // A hidden column is skipped only after its bytes were read, or the next cell
                // would be decoded from the wrong place.
                if (!shown(inline_[n]))
                    continue;
                // Padding is owed by the cell before and paid only when another one follows, so
                // the last cell shown has none.
                text.append(pad, ' ');
                if (!first)
                    text.append(2, ' ');
                first = false;
                text.append(shownText);
                pad = width < widths_[inline_[n]] ? widths_[inline_[n]] - width : 0;
            }
            text.push_back('\n');
            // The lines under the row were made without their indent, which is known only now.
            const std::size_t below = readLength(at);
            for (std::string_view lines(at, below); !lines.empty();) {
                // The line includes its newline: for "ab\ncd\n" find gives 2 and the first line is
                // 3 bytes. Without a newline, npos is brought down to the last byte and the rest
                // is one line.
                const std::size_t line = std::min(lines.find('\n'), lines.size() - 1) + 1;
                text.append(indent, ' ');
                text.append(lines.substr(0, line));
                lines.remove_prefix(line);
            }
            at += below;
            out_.flushIfLarge();
        }
    }
    kept_.clear();
}

void TextRenderer::writeBelow(Row row, std::string& text, std::size_t indent)
{
    if (!anyBelow_)
        return;
    // Takes the columns in schema order and appends to text alone, which is the output buffer for
    // write() and below_ for writeAligned().
    for (std::size_t i = 0; i < schema_.size(); ++i) {
        const Column& column = schema_[i];
        if (!inText(column) || column.place != Place::Below || !row[i].present())
            continue;
        if (row[i].kind != ValueKind::Rows) {
            text.append(indent, ' ');
            if (!column.label.empty()) {
                text.append(column.label);
                text.push_back(' ');
            }
            text.append(cell(i, row[i]));
            text.push_back('\n');
            continue;
        }
        const RowSet& rows = *row[i].rows;
        // Used only for its cell(), with the limits and scratch strings of the nested schema.
        // Nested rows are not aligned: their values stand one space apart, and absent ones are
        // left out instead of shown as "-".
        TextRenderer inner(rows.schema, out_);
        for (std::size_t n = 0; n < rows.count(); ++n) {
            const Row sub = rows.row(n);
            text.append(indent, ' ');
            bool first = true;
            for (std::size_t c = 0; c < rows.schema.size(); ++c) {
                if (!inText(rows.schema[c]) || !sub[c].present())
                    continue;
                if (!first)
                    text.push_back(' ');
                first = false;
                text.append(inner.cell(c, sub[c]));
            }
            text.push_back('\n');
        }
    }
}

}  // namespace cli
