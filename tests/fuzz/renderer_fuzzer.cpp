// Fuzzes every renderer over arbitrary rows, with an oracle of its own for escaping: no output
// holds invalid UTF-8, a C0 control but its record and line ends, DEL, a C1 control or a
// bidirectional or isolate control. JSON and JSON lines must parse (json-c) back to the same
// values, untrusted text made valid UTF-8; CSV must parse as RFC 4180 with the header's field
// count in every record, each text field reading back as its bytes once its \xNN escapes are
// undone; text must read the same when its rows were kept as an aligned set.
#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/text_oracle.h"

#include <json-c/json.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::decode;
using fuzz::Decoded;
using fuzz::kInvalid;
using fuzz::terminalActive;

using cli::Column;
using cli::Place;
using cli::Shown;
using cli::Value;

// Turns the input into rows, renders them in each format and checks the output by that format's
// rules. readRows fills a Rows, which stays alive and unchanged through all the renders, so the
// JSON check can compare the parsed values with the cells they came from. render measures when
// asked, writes each row and finishes before it takes the text. Text is rendered twice, row by row
// and as an aligned set, and the two must match.
constexpr std::array<Column, 2> kSubColumns{{{"family"}, {"local", Shown::DataOnly}}};
// readRows fills the cells by position, so the order here must match its row[0] to row[7]. The mix
// of data-only, text-only, inline and below columns gives each format something to leave out or
// place differently.
constexpr std::array<Column, 8> kColumns{{
    {"name", Shown::Everywhere, Place::Inline, {}, 16},
    {"dst"},
    {"count", Shown::DataOnly},
    {"up", Shown::DataOnly},
    {"state"},
    {"note", Shown::TextOnly},
    {"permaddr", Shown::Everywhere, Place::Below, "permanent"},
    {"subs", Shown::Everywhere, Place::Below},
}};
constexpr std::array<std::string_view, 3> kNames{"REACHABLE", "STALE", "NONE"};

// Reads the input as rows: each row takes a byte of flags, then texts ended by a NUL.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    [[nodiscard]] bool done() const { return data_.empty(); }
    unsigned char byte()
    {
        // An exhausted input reads as 0, so a row whose flags ask for more than is left is still
        // completed.
        if (data_.empty())
            return 0;
        const auto b = static_cast<unsigned char>(data_.front());
        data_.remove_prefix(1);
        return b;
    }
    std::string_view text()
    {
        // Without a NUL, find gives npos and the rest is the text. From "ab", NUL, "c", end is 2:
        // "ab" is returned and three bytes go, leaving "c". The second min keeps the removal
        // within the data when no NUL follows.
        const std::size_t end = std::min(data_.find('\0'), data_.size());
        const std::string_view text = data_.substr(0, end);
        data_.remove_prefix(std::min(end + 1, data_.size()));
        return text;
    }

private:
    std::string_view data_;
};

// The cells of rows lead to sets, and sets to the values in subs, so the three are kept together.
struct Rows {
    std::vector<std::array<Value, kColumns.size()>> rows;
    std::vector<std::array<Value, kSubColumns.size()>> subs;
    std::vector<cli::RowSet> sets;
};

Rows readRows(std::string_view data)
{
    Rows r;
    Reader in(data);
    r.rows.reserve(64);
    r.subs.reserve(64);
    r.sets.reserve(64);
    while (!in.done() && r.rows.size() < 64) {
        const unsigned char flags = in.byte();
        auto& row = r.rows.emplace_back();
        row[0] = Value::ofText(in.text());
        if (flags & 1)
            row[1] = Value::ofText("10.0.0.1");
        if (flags & 2)
            row[2] = Value::ofNumber(static_cast<std::uint64_t>(in.byte()) << (in.byte() % 57));
        if (flags & 4)
            row[3] = Value::ofFlag(flags & 8);
        if (flags & 16)
            row[4] = Value::ofList({kNames.data(), 1u + in.byte() % kNames.size()});
        if (flags & 32)
            row[5] = Value::ofText(in.text());
        if (flags & 64)
            row[6] = Value::ofText(in.text());
        if (flags & 128) {
            auto& sub = r.subs.emplace_back();
            sub[0] = Value::ofText(in.text());
            sub[1] = Value::ofText(in.text());
            r.sets.push_back({kSubColumns, sub});
            row[7] = Value::ofRows(r.sets.back());
        }
    }
    return r;
}

// aligned: the rows handed over as an aligned set, which text keeps until finish().
std::string render(cli::Format format, const Rows& r, bool aligned = false)
{
    cli::OutputBuffer out(nullptr);
    std::string text;
    {
        const auto renderer = cli::makeRenderer(format, kColumns, out);
        // Every row is measured before the first is written. The aligned path makes no measure
        // call, even from a renderer that wants one.
        if (renderer->wantsMeasure() && !aligned) {
            for (const auto& row : r.rows)
                renderer->measure(row);
        }
        for (const auto& row : r.rows) {
            if (aligned)
                renderer->writeAligned(row);
            else
                renderer->write(row);
        }
        // Must come before the text is read, since an aligned set is held back until here.
        renderer->finish();
        text = out.text();
        out.discardPending();
    }
    return text;
}

// Output of any renderer: valid UTF-8, nothing a terminal acts on but the separators allowed.
void checkSafe(std::string_view text, std::string_view separators)
{
    while (!text.empty()) {
        const Decoded character = decode(text);
        QN_FUZZ_CHECK(character.point != kInvalid);
        QN_FUZZ_CHECK(!terminalActive(character.point)
                      || (character.point < 0x80 && separators.find(static_cast<char>(character.point)) != std::string_view::npos));
        text.remove_prefix(character.length);
    }
}

// What a JSON string must read back as: the text with each byte that starts no valid sequence as U+FFFD.
std::string repaired(std::string_view text)
{
    std::string valid;
    while (!text.empty()) {
        const Decoded character = decode(text);
        valid.append(character.point == kInvalid ? std::string_view("\xef\xbf\xbd") : text.substr(0, character.length));
        text.remove_prefix(character.length);
    }
    return valid;
}

void checkJsonString(json_object* member, std::string_view original)
{
    QN_FUZZ_CHECK(member != nullptr && json_object_is_type(member, json_type_string));
    const std::string expected = repaired(original);
    QN_FUZZ_CHECK(std::string_view(json_object_get_string(member), static_cast<std::size_t>(json_object_get_string_len(member))) == expected);
}

void checkJsonObject(json_object* object, const std::array<Value, kColumns.size()>& row)
{
    QN_FUZZ_CHECK(object != nullptr && json_object_is_type(object, json_type_object));
    std::size_t members = 0;
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (kColumns[c].shown == Shown::TextOnly || !row[c].present())
            continue;
        ++members;
        json_object* member = nullptr;
        QN_FUZZ_CHECK(json_object_object_get_ex(object, std::string(kColumns[c].key).c_str(), &member));
        switch (row[c].kind) {
        case cli::ValueKind::Text:
            checkJsonString(member, row[c].text);
            break;
        case cli::ValueKind::Number:
            QN_FUZZ_CHECK(json_object_is_type(member, json_type_int));
            QN_FUZZ_CHECK(json_object_get_uint64(member) == row[c].number);
            break;
        case cli::ValueKind::Flag:
            QN_FUZZ_CHECK(json_object_is_type(member, json_type_boolean));
            QN_FUZZ_CHECK((json_object_get_boolean(member) != 0) == row[c].flag);
            break;
        case cli::ValueKind::List:
            QN_FUZZ_CHECK(json_object_array_length(member) == row[c].list.size());
            for (std::size_t i = 0; i < row[c].list.size(); ++i)
                checkJsonString(json_object_array_get_idx(member, i), row[c].list[i]);
            break;
        case cli::ValueKind::Rows: {
            QN_FUZZ_CHECK(json_object_array_length(member) == 1);
            json_object* sub = json_object_array_get_idx(member, 0);
            json_object* field = nullptr;
            QN_FUZZ_CHECK(json_object_object_get_ex(sub, "family", &field));
            checkJsonString(field, row[c].rows->values[0].text);
            QN_FUZZ_CHECK(json_object_object_get_ex(sub, "local", &field));
            checkJsonString(field, row[c].rows->values[1].text);
            break;
        }
        case cli::ValueKind::Absent:
            break;
        }
    }
    QN_FUZZ_CHECK(static_cast<std::size_t>(json_object_object_length(object)) == members);
}

// Parses text as one whole JSON value with json-c, a parser that shares nothing with the writer.
json_object* parseJson(std::string_view text)
{
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text.data(), static_cast<int>(text.size()));
    QN_FUZZ_CHECK(json_tokener_get_error(tokener) == json_tokener_success);
    QN_FUZZ_CHECK(static_cast<std::size_t>(json_tokener_get_parse_end(tokener)) == text.size());
    json_tokener_free(tokener);
    return root;
}

void checkJson(std::string_view text, const Rows& r)
{
    checkSafe(text, "\n");
    QN_FUZZ_CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "]\n");
    json_object* root = parseJson(text.substr(0, text.size() - 1));
    QN_FUZZ_CHECK(root != nullptr && json_object_is_type(root, json_type_array));
    QN_FUZZ_CHECK(json_object_array_length(root) == r.rows.size());
    for (std::size_t n = 0; n < r.rows.size(); ++n)
        checkJsonObject(json_object_array_get_idx(root, n), r.rows[n]);
    json_object_put(root);
}

void checkJsonLines(std::string_view text, const Rows& r)
{
    checkSafe(text, "\n");
    for (const auto& row : r.rows) {
        const std::size_t end = text.find('\n');
        QN_FUZZ_CHECK(end != std::string_view::npos);
        json_object* object = parseJson(text.substr(0, end));
        checkJsonObject(object, row);
        json_object_put(object);
        text.remove_prefix(end + 1);
    }
    QN_FUZZ_CHECK(text.empty());
}

// Text: nothing a terminal acts on but the line ends.
void checkText(std::string_view text)
{
    checkSafe(text, "\n");
}

// RFC 4180 read strictly: records end in CRLF, a quoted field ends at a quote not doubled, and
// quotes appear nowhere else.
std::vector<std::vector<std::string>> parseCsv(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    while (!text.empty()) {
        std::vector<std::string>& record = records.emplace_back(1);
        for (;;) {
            QN_FUZZ_CHECK(!text.empty());
            std::string& field = record.back();
            if (text.front() == '"' && field.empty()) {
                std::size_t at = 1;
                for (;; ++at) {
                    QN_FUZZ_CHECK(at < text.size());
                    if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"')
                        ++at;
                    else if (text[at] == '"')
                        break;
                    field.push_back(text[at]);
                }
                text.remove_prefix(at + 1);
                QN_FUZZ_CHECK(!text.empty() && (text.front() == ',' || text.front() == '\r'));
                continue;
            }
            const char c = text.front();
            text.remove_prefix(1);
            if (c == ',') {
                record.emplace_back();
                continue;
            }
            if (c == '\r') {
                QN_FUZZ_CHECK(!text.empty() && text.front() == '\n');
                text.remove_prefix(1);
                break;
            }
            QN_FUZZ_CHECK(c != '"' && c != '\n');
            field.push_back(c);
        }
    }
    return records;
}

// A field's text with each \xNN read back as its byte: the escaping must lose nothing.
std::string unescaped(std::string_view field)
{
    std::string bytes;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '\\') {
            bytes.push_back(field[at]);
            continue;
        }
        QN_FUZZ_CHECK(at + 3 < field.size() && field[at + 1] == 'x');
        static constexpr std::string_view kHex = "0123456789abcdef";
        const std::size_t high = kHex.find(field[at + 2]);
        const std::size_t low = kHex.find(field[at + 3]);
        QN_FUZZ_CHECK(high != std::string_view::npos && low != std::string_view::npos);
        bytes.push_back(static_cast<char>(high << 4 | low));
        at += 3;
    }
    return bytes;
}

void checkCsv(std::string_view text, const Rows& r)
{
    checkSafe(text, "\r\n");
    const std::vector<std::vector<std::string>> records = parseCsv(text);
    QN_FUZZ_CHECK(records.size() == r.rows.size() + 1);
    std::vector<std::size_t> data;
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (kColumns[c].shown != Shown::TextOnly)
            data.push_back(c);
    }
    QN_FUZZ_CHECK(records[0].size() == data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        QN_FUZZ_CHECK(records[0][i] == kColumns[data[i]].key);
    for (std::size_t n = 0; n < r.rows.size(); ++n) {
        const std::vector<std::string>& record = records[n + 1];
        QN_FUZZ_CHECK(record.size() == data.size());
        for (std::size_t i = 0; i < data.size(); ++i) {
            const Value& value = r.rows[n][data[i]];
            if (!value.present())
                QN_FUZZ_CHECK(record[i].empty());
            else if (value.kind == cli::ValueKind::Text)
                QN_FUZZ_CHECK(unescaped(record[i]) == value.text);
            else if (value.kind == cli::ValueKind::Number)
                QN_FUZZ_CHECK(record[i] == std::to_string(value.number));
            else if (value.kind == cli::ValueKind::Flag)
                QN_FUZZ_CHECK(record[i] == (value.flag ? "true" : "false"));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Rows rows = readRows(std::string_view(reinterpret_cast<const char*>(data), size));
    checkJson(render(cli::Format::Json, rows), rows);
    checkJsonLines(render(cli::Format::JsonLines, rows), rows);
    const std::string text = render(cli::Format::Text, rows);
    checkText(text);
    // Kept as cells and written at the end, the same rows read the same.
    QN_FUZZ_CHECK(render(cli::Format::Text, rows, true) == text);
    checkCsv(render(cli::Format::Csv, rows), rows);
    return 0;
}
