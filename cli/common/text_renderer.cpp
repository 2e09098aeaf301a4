// Aligned text: widths from the measured rows, escaped cells, the lines under a row indented.
#include "cli/common/text_renderer.h"

#include "cli/common/host_input.h"

#include <algorithm>
#include <charconv>

namespace cli {
namespace {

constexpr std::string_view kAbsent = "-";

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
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

TextRenderer::TextRenderer(Schema schema, OutputBuffer& out)
    : schema_(schema), out_(out), widths_(schema.size(), 0), seen_(schema.size(), 0), scratch_(schema.size())
{
    firstInline_ = schema.size();
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (inText(schema[i]) && schema[i].place == Place::Inline) {
            firstInline_ = i;
            break;
        }
    }
}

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
        if (value.plain)
            return value.text;
        scratch = printable(value.text, schema_[column].limit);
        return scratch;
    case ValueKind::Number: {
        scratch.resize(20);
        const auto end = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value.number).ptr;
        scratch.resize(static_cast<std::size_t>(end - scratch.data()));
        return scratch;
    }
    case ValueKind::Flag:
        return value.flag ? "yes" : "no";
    case ValueKind::List:
        scratch.clear();
        appendJoined(scratch, value.list, ',');
        return scratch;
    }
    return kAbsent;
}

void TextRenderer::measure(Row row)
{
    measured_ = true;
    for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (!inText(schema_[i]) || schema_[i].place != Place::Inline || !row[i].present())
            continue;
        seen_[i] = 1;
        const Value& value = row[i];
        const std::string_view shownText = cell(i, value);
        const std::size_t width = value.kind == ValueKind::Text && value.plain ? shownText.size()
                                                                              : displayWidth(shownText);
        widths_[i] = std::max(widths_[i], width);
    }
}

void TextRenderer::write(Row row)
{
    std::size_t last = schema_.size();
    for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (inText(schema_[i]) && schema_[i].place == Place::Inline && row[i].present()) {
            if (measured_ && !seen_[i])
                measure(row);
            last = i;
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
        const std::size_t width = row[i].kind == ValueKind::Text && row[i].plain ? shownText.size()
                                                                                : displayWidth(shownText);
        if (width < widths_[i])
            text.append(widths_[i] - width, ' ');
        else
            widths_[i] = width;
    }
    text.push_back('\n');
    writeBelow(row);
    out_.flushIfLarge();
}

void TextRenderer::writeBelow(Row row)
{
    const std::size_t indent = firstInline_ < schema_.size() ? widths_[firstInline_] + 2 : 2;
    std::string& text = out_.text();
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
