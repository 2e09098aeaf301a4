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
    // Nothing here knows where the room ends. Every byte written must have been counted by
    // valueBound() or objectBound(), so a change to what the writers put out needs the same change
    // there.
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

// The columns of a row whose strings are plain (plainRun() covers them), one bit each: found while
// the room is measured, so that the writing copies them without a second look.
using PlainColumns = std::uint64_t;
constexpr std::size_t kMarkedColumns = 64;

std::size_t objectBound(Schema schema, Row row, PlainColumns* plain);

bool isPlain(std::string_view text)
{
    return plainRun(text) == text.size();
}

// The most bytes a string can take: six for each byte of text that is not plain (\u00XX).
std::size_t stringBound(std::string_view text, bool plain)
{
    return (plain ? text.size() : 6 * text.size()) + 2;
}

// The most bytes a value can take; plain tells whether all of its strings are plain.
std::size_t valueBound(const Value& value, bool& plain)
{
    plain = false;
    switch (value.kind) {
    case ValueKind::Absent:
        return 4;
    case ValueKind::Text:
        plain = isPlain(value.text);
        return stringBound(value.text, plain);
    case ValueKind::Number:
        return 20;
    case ValueKind::Flag:
        return 5;
    case ValueKind::List: {
        std::size_t bound = 2;
        plain = true;
        for (std::string_view name : value.list) {
            const bool namePlain = isPlain(name);
            plain = plain && namePlain;
            bound += stringBound(name, namePlain) + 1;
        }
        return bound;
    }
    case ValueKind::Rows: {
        std::size_t bound = 2;
        for (std::size_t n = 0; n < value.rows->count(); ++n)
            bound += objectBound(value.rows->schema, value.rows->row(n), nullptr) + 1;
        return bound;
    }
    }
    return 0;
}

std::size_t objectBound(Schema schema, Row row, PlainColumns* plain)
{
    std::size_t bound = 2;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (!inData(schema[i]) || !row[i].present())
            continue;
        bool valuePlain = false;
        bound += schema[i].key.size() + 4 + valueBound(row[i], valuePlain);
        if (plain != nullptr && valuePlain && i < kMarkedColumns)
            *plain |= PlainColumns{1} << i;
    }
    return bound;
}

// Valid Unicode stays as it is; what a terminal would act on goes as a \u escape, a byte that is
// not UTF-8 as U+FFFD.
void writeString(Cursor& out, std::string_view text, bool plain)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.put('"');
    if (plain) {
        out.put(text);
        out.put('"');
        return;
    }
    while (!text.empty()) {
        const std::size_t run = plainRun(text);
        out.put(text.substr(0, run));
        text.remove_prefix(run);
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

void writeObject(Cursor& out, Schema schema, Row row, PlainColumns plain);

// plain: whether all of the value's strings were found plain.
void writeValue(Cursor& out, const Value& value, bool plain)
{
    switch (value.kind) {
    case ValueKind::Absent:
        out.put("null");
        break;
    case ValueKind::Text:
        writeString(out, value.text, plain);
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
            writeString(out, value.list[i], plain);
        }
        out.put(']');
        break;
    case ValueKind::Rows:
        out.put('[');
        for (std::size_t n = 0; n < value.rows->count(); ++n) {
            if (n > 0)
                out.put(',');
            writeObject(out, value.rows->schema, value.rows->row(n), 0);
        }
        out.put(']');
        break;
    }
}

void writeObject(Cursor& out, Schema schema, Row row, PlainColumns plain)
{
    out.put('{');
    bool first = true;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        if (!inData(schema[i]) || !row[i].present())
            continue;
        if (!first)
            out.put(',');
        first = false;
        // Keys are the schema's own constants, iproute2's names: never text from outside.
        out.put('"');
        out.put(schema[i].key);
        out.put("\":");
        writeValue(out, row[i], i < kMarkedColumns && (plain >> i & 1) != 0);
    }
    out.put('}');
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    const std::size_t used = out.size();
    const bool plain = isPlain(text);
    out.resize(used + stringBound(text, plain));
    Cursor cursor(out.data() + used);
    writeString(cursor, text, plain);
    out.resize(static_cast<std::size_t>(cursor.at() - out.data()));
}

void appendJsonObject(std::string& out, Schema schema, Row row)
{
    const std::size_t used = out.size();
    PlainColumns plain = 0;
    out.resize(used + objectBound(schema, row, &plain));
    Cursor cursor(out.data() + used);
    writeObject(cursor, schema, row, plain);
    out.resize(static_cast<std::size_t>(cursor.at() - out.data()));
}

JsonRenderer::JsonRenderer(Schema schema, OutputBuffer& out, bool lines) : schema_(schema), out_(out), lines_(lines)
{
}

void JsonRenderer::write(Row row)
{
    std::string& text = out_.text();
    // The separator goes before each object, so no trailing comma has to be removed: two rows and
    // finish() give [{...},{...}] and a line feed. With lines_ set each object stands on a line of
    // its own, without brackets.
    if (!lines_)
        text.push_back(started_ ? ',' : '[');
    started_ = true;
    appendJsonObject(text, schema_, row);
    if (lines_)
        text.push_back('\n');
    // Comes after a whole object, so output is never passed on from here in the middle of one.
    out_.flushIfLarge();
}

void JsonRenderer::takeBack()
{
    out_.discardPending();
    // The next object then opens the array with '[' again instead of following a comma.
    started_ = false;
}

void JsonRenderer::finish()
{
    if (lines_)
        return;
    std::string& text = out_.text();
    // Without any row the bracket is still to be opened, so the result is the valid empty array
    // []. In line mode no rows means no output.
    if (!started_)
        text.push_back('[');
    text.append("]\n");
    // A write() after this starts a new array.
    started_ = false;
}

}  // namespace cli
