// CSV fields: lists and nested rows flattened to their words, escaped as text output escapes,
// quoted as RFC 4180 has it.
#include "cli/common/csv_renderer.h"

#include "cli/common/printable.h"

#include <charconv>

namespace cli {
namespace {

// A value's words for one field: lists and the text columns of nested rows joined by spaces.
void appendWords(std::string& field, const Value& value)
{
    // Appends to whatever field already holds, so the caller clears it first. An absent value adds
    // nothing, which leaves an empty field and keeps the later columns in their places.
    switch (value.kind) {
    case ValueKind::Absent:
        break;
    case ValueKind::Text:
        field.append(value.text);
        break;
    case ValueKind::Number: {
        // Twenty characters hold the longest unsigned 64-bit number, 18446744073709551615.
        // to_chars writes no terminator, so the length comes from its end pointer.
        char buffer[20];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.number).ptr;
        field.append(buffer, static_cast<std::size_t>(end - buffer));
        break;
    }
    case ValueKind::Flag:
        field.append(value.flag ? "true" : "false");
        break;
    case ValueKind::List:
        for (std::size_t i = 0; i < value.list.size(); ++i) {
            if (i > 0)
                field.push_back(' ');
            field.append(value.list[i]);
        }
        break;
    case ValueKind::Rows:
        for (std::size_t n = 0; n < value.rows->count(); ++n) {
            const Row sub = value.rows->row(n);
            for (std::size_t c = 0; c < value.rows->schema.size(); ++c) {
                // Nested rows are filtered by inText, while the outer columns of the CSV go by
                // inData.
                if (!inText(value.rows->schema[c]) || !sub[c].present())
                    continue;
                // The test looks at the whole field, not at this row, so one space also parts
                // neighbouring rows: rows (a, b) and (c) become "a b c".
                if (!field.empty())
                    field.push_back(' ');
                appendWords(field, sub[c]);
            }
        }
        break;
    }
}

// One field, escaped, and quoted when it must be; scratch holds the escaped text when it changes.
void appendField(std::string& out, std::string_view text, std::string& scratch)
{
    const std::string_view shown = printable(text, kUncut, scratch);
    // Line breaks are escaped with the other controls: only a comma or a quote needs quoting.
    if (shown.find_first_of(",\"") == std::string_view::npos) {
        out.append(shown);
        return;
    }
    out.push_back('"');
    for (char c : shown) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

CsvRenderer::CsvRenderer(Schema schema, OutputBuffer& out) : schema_(schema), out_(out) {}

void CsvRenderer::header()
{
    if (started_)
        return;
    started_ = true;
    std::string& text = out_.text();
    bool first = true;
    for (const Column& column : schema_) {
        if (!inData(column))
            continue;
        if (!first)
            text.push_back(',');
        first = false;
        appendField(text, column.key, scratch_);
    }
    text.append("\r\n");
}

void CsvRenderer::write(Row row)
{
    header();
    std::string& text = out_.text();
    bool first = true;
    for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (!inData(schema_[i]))
            continue;
        if (!first)
            text.push_back(',');
        first = false;
        const Value& value = row[i];
        if (value.kind == ValueKind::Text) {
            appendField(text, value.text, scratch_);
            continue;
        }
        field_.clear();
        appendWords(field_, value);
        appendField(text, field_, scratch_);
    }
    text.append("\r\n");
    out_.flushIfLarge();
}

void CsvRenderer::takeBack()
{
    out_.discardPending();
    // Makes the next write() or finish() begin with a header row again.
    started_ = false;
}

void CsvRenderer::finish()
{
    header();
}

}  // namespace cli
