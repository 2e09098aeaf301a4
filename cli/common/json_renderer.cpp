// JSON objects from rows; strings made valid UTF-8 and escaped here, numbers through to_chars.
#include "cli/common/json_renderer.h"

#include "cli/common/utf8.h"

#include <charconv>

namespace cli {
namespace {

void appendNumber(std::string& out, std::uint64_t number)
{
    char buffer[20];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void appendValue(std::string& out, const Value& value)
{
    switch (value.kind) {
    case ValueKind::Absent:
        out.append("null");
        break;
    case ValueKind::Text:
        appendJsonString(out, value.text, value.plain);
        break;
    case ValueKind::Number:
        appendNumber(out, value.number);
        break;
    case ValueKind::Flag:
        out.append(value.flag ? "true" : "false");
        break;
    case ValueKind::List:
        out.push_back('[');
        for (std::size_t i = 0; i < value.list.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            appendJsonString(out, value.list[i], true);
        }
        out.push_back(']');
        break;
    case ValueKind::Rows:
        out.push_back('[');
        for (std::size_t n = 0; n < value.rows->count(); ++n) {
            if (n > 0)
                out.push_back(',');
            appendJsonObject(out, value.rows->schema, value.rows->row(n));
        }
        out.push_back(']');
        break;
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, bool plain)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    if (plain) {
        out.append(text);
        out.push_back('"');
        return;
    }
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(text);
            if (length == 0) {
                out.append("\xef\xbf\xbd");
                text.remove_prefix(1);
            } else {
                out.append(text.substr(0, length));
                text.remove_prefix(length);
            }
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0f]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
        text.remove_prefix(1);
    }
    out.push_back('"');
}

void appendJsonObject(std::string& out, Schema schema, Row row)
{
    out.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (!inData(schema[i]) || !row[i].present())
            continue;
        if (!first)
            out.push_back(',');
        first = false;
        appendJsonString(out, schema[i].key, true);
        out.push_back(':');
        appendValue(out, row[i]);
    }
    out.push_back('}');
}

JsonRenderer::JsonRenderer(Schema schema, OutputBuffer& out, bool lines) : schema_(schema), out_(out), lines_(lines)
{
}

void JsonRenderer::write(Row row)
{
    std::string& text = out_.text();
    if (!lines_)
        text.push_back(started_ ? ',' : '[');
    started_ = true;
    appendJsonObject(text, schema_, row);
    if (lines_)
        text.push_back('\n');
    out_.flushIfLarge();
}

void JsonRenderer::finish()
{
    if (lines_)
        return;
    std::string& text = out_.text();
    if (!started_)
        text.push_back('[');
    text.append("]\n");
    started_ = false;
}

}  // namespace cli
