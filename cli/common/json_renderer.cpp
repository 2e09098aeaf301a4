// JSON objects from rows; strings made valid UTF-8 and escaped here, numbers through to_chars.
#include "cli/common/json_renderer.h"

#include "cli/common/printable.h"

#include <charconv>
#include <cstring>

namespace cli {
namespace {

// Writes into room made beforehand for the whole object: no check per character.
class Cursor {
public:
    explicit Cursor(char* at) : at_(at) {}
    void put(char c) { *at_++ = c; }
    void put(std::string_view text)
    {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    [[nodiscard]] char* at() const { return at_; }

private:
    char* at_;
};

std::size_t objectBound(Schema schema, Row row);

// The most bytes a string can take: six for each byte of text that is not plain (\u00XX).
std::size_t stringBound(std::string_view text)
{
    return (plainRun(text) == text.size() ? text.size() : 6 * text.size()) + 2;
}

// The most bytes a value can take.
std::size_t valueBound(const Value& value)
{
    switch (value.kind) {
    case ValueKind::Absent:
        return 4;
    case ValueKind::Text:
        return stringBound(value.text);
    case ValueKind::Number:
        return 20;
    case ValueKind::Flag:
        return 5;
    case ValueKind::List: {
        std::size_t bound = 2;
        for (std::string_view name : value.list)
            bound += stringBound(name) + 1;
        return bound;
    }
    case ValueKind::Rows: {
        std::size_t bound = 2;
        for (std::size_t n = 0; n < value.rows->count(); ++n)
            bound += objectBound(value.rows->schema, value.rows->row(n)) + 1;
        return bound;
    }
    }
    return 0;
}

std::size_t objectBound(Schema schema, Row row)
{
    std::size_t bound = 2;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (inData(schema[i]) && row[i].present())
            bound += stringBound(schema[i].key) + 2 + valueBound(row[i]);
    }
    return bound;
}

// Valid Unicode stays as it is; what a terminal would act on goes as a \u escape, a byte that is
// not UTF-8 as U+FFFD.
void writeString(Cursor& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.put('"');
    while (!text.empty()) {
        const std::size_t plain = plainRun(text);
        out.put(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty())
            break;
        const TextCharacter character = characterAt(text);
        if (!character.valid) {
            out.put("\xef\xbf\xbd");
        } else if (character.point == '"' || character.point == '\\') {
            out.put('\\');
            out.put(static_cast<char>(character.point));
        } else if (character.escaped) {
            // Every escaped code point is below U+10000: one escape, no surrogate pair.
            out.put("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.put(kHex[(character.point >> shift) & 0x0f]);
        } else {
            out.put(text.substr(0, character.length));
        }
        text.remove_prefix(character.length);
    }
    out.put('"');
}

void writeObject(Cursor& out, Schema schema, Row row);

void writeValue(Cursor& out, const Value& value)
{
    switch (value.kind) {
    case ValueKind::Absent:
        out.put("null");
        break;
    case ValueKind::Text:
        writeString(out, value.text);
        break;
    case ValueKind::Number: {
        char buffer[20];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.number).ptr;
        out.put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        break;
    }
    case ValueKind::Flag:
        out.put(value.flag ? std::string_view("true") : std::string_view("false"));
        break;
    case ValueKind::List:
        out.put('[');
        for (std::size_t i = 0; i < value.list.size(); ++i) {
            if (i > 0)
                out.put(',');
            writeString(out, value.list[i]);
        }
        out.put(']');
        break;
    case ValueKind::Rows:
        out.put('[');
        for (std::size_t n = 0; n < value.rows->count(); ++n) {
            if (n > 0)
                out.put(',');
            writeObject(out, value.rows->schema, value.rows->row(n));
        }
        out.put(']');
        break;
    }
}

void writeObject(Cursor& out, Schema schema, Row row)
{
    out.put('{');
    bool first = true;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (!inData(schema[i]) || !row[i].present())
            continue;
        if (!first)
            out.put(',');
        first = false;
        writeString(out, schema[i].key);
        out.put(':');
        writeValue(out, row[i]);
    }
    out.put('}');
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    const std::size_t used = out.size();
    out.resize(used + stringBound(text));
    Cursor cursor(out.data() + used);
    writeString(cursor, text);
    out.resize(static_cast<std::size_t>(cursor.at() - out.data()));
}

void appendJsonObject(std::string& out, Schema schema, Row row)
{
    const std::size_t used = out.size();
    out.resize(used + objectBound(schema, row));
    Cursor cursor(out.data() + used);
    writeObject(cursor, schema, row);
    out.resize(static_cast<std::size_t>(cursor.at() - out.data()));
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

void JsonRenderer::takeBack()
{
    out_.discardPending();
    started_ = false;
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
