// The rows every mode of both tools hands to the renderers: columns that say where each value is
// shown, and values that view text owned by the caller for as long as the row is being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cli {

enum class ValueKind : std::uint8_t {
    Absent,  // JSON leaves the member out, CSV leaves the field empty, text shows "-"
    Text,
    Number,
    Flag,
    List,    // constant names (states): a JSON array of strings
    Rows,    // rows of another schema (an adapter's addresses): a JSON array of objects
};

struct RowSet;

struct Value {
    ValueKind kind = ValueKind::Absent;
    bool flag = false;
    std::uint64_t number = 0;
    std::string_view text;
    std::span<const std::string_view> list;
    const RowSet* rows = nullptr;

    [[nodiscard]] bool present() const { return kind != ValueKind::Absent; }

    // Every text is escaped by each renderer as its bytes need, whoever made it.
    [[nodiscard]] static Value ofText(std::string_view text)
    {
        Value value;
        value.kind = ValueKind::Text;
        value.text = text;
        return value;
    }
    [[nodiscard]] static Value ofNumber(std::uint64_t number)
    {
        Value value;
        value.kind = ValueKind::Number;
        value.number = number;
        return value;
    }
    [[nodiscard]] static Value ofFlag(bool flag)
    {
        Value value;
        value.kind = ValueKind::Flag;
        value.flag = flag;
        return value;
    }
    [[nodiscard]] static Value ofList(std::span<const std::string_view> names)
    {
        Value value;
        value.kind = ValueKind::List;
        value.list = names;
        return value;
    }
    [[nodiscard]] static Value ofRows(const RowSet& rows)
    {
        Value value;
        value.kind = ValueKind::Rows;
        value.rows = &rows;
        return value;
    }
};

// Where a column's values are shown: text output, the data formats (JSON, CSV), or both.
enum class Shown : std::uint8_t { Everywhere, TextOnly, DataOnly };

// Text output puts an inline column in the row's line, aligned; a Below column on lines of its
// own under it, indented past the first column (its label first, a Rows value one line a row).
enum class Place : std::uint8_t { Inline, Below };

struct Column {
    std::string_view key;  // the JSON member and CSV header; unused for TextOnly
    Shown shown = Shown::Everywhere;
    Place place = Place::Inline;
    std::string_view label = {};  // Below: the word before the value ("permanent")
    std::size_t limit = 256;      // text output cuts untrusted text after this many bytes
};

using Schema = std::span<const Column>;
// One value per column of the schema, in its order.
using Row = std::span<const Value>;

// Rows of one schema, one after the other: values.size() is a multiple of schema.size().
struct RowSet {
    Schema schema;
    std::span<const Value> values;
    [[nodiscard]] std::size_t count() const { return schema.empty() ? 0 : values.size() / schema.size(); }
    [[nodiscard]] Row row(std::size_t n) const { return values.subspan(n * schema.size(), schema.size()); }
};

[[nodiscard]] inline bool inText(const Column& column)
{
    return column.shown != Shown::DataOnly;
}
[[nodiscard]] inline bool inData(const Column& column)
{
    return column.shown != Shown::TextOnly;
}

}  // namespace cli
