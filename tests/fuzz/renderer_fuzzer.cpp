// Fuzzes the text and JSON renderers over arbitrary rows: the JSON must parse (json-c, a parser
// of its own) back to the same values, untrusted text made valid UTF-8; the text must hold no
// C0 control but its line ends, no C1 or bidirectional control and no invalid UTF-8, and read
// the same when its rows were kept as an aligned set; and CSV must keep to RFC 4180's quoting.
#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "tests/fuzz/fuzz_check.h"

#include <json-c/json.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
    // The loop stops at 64 rows, and each row adds at most one sub-row and one set, so no vector
    // grows past its reserve and no element moves while a set or cell may refer to it.
    r.rows.reserve(64);
    r.subs.reserve(64);
    r.sets.reserve(64);
    while (!in.done() && r.rows.size() < 64) {
        const unsigned char flags = in.byte();
        auto& row = r.rows.emplace_back();
        row[0] = Value::ofText(in.text());
        if (flags & 1)
            row[1] = Value::ofPlain("10.0.0.1");
        if (flags & 2)
            row[2] = Value::ofNumber(static_cast<std::uint64_t>(in.byte()) << (in.byte() % 57));
        // The shift is 0 to 56, so a byte of 255 can reach the top eight bits without loss. Such
        // values exceed the signed 64-bit range, which is why checkJson reads them back unsigned.
        if (flags & 4)
            row[3] = Value::ofFlag(flags & 8);
        // Bit 4 says whether the cell is present and bit 8 gives its value: 12 is true, 4 is
        // false, and 8 alone leaves it absent.
        if (flags & 16)
            row[4] = Value::ofList({kNames.data(), 1u + in.byte() % kNames.size()});
        // One to three names from the front of kNames, never an empty list: a byte of 4 gives 1 +
        // 4 % 3 = 2, REACHABLE and STALE.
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

void checkJsonString(json_object* member, std::string_view original)
{
    QN_FUZZ_CHECK(member != nullptr && json_object_is_type(member, json_type_string));
    const std::string expected = cli::validUtf8(original);
    // Compared over the reported length, so a NUL inside the parsed string would show as a
    // difference instead of cutting it short.
    QN_FUZZ_CHECK(std::string_view(json_object_get_string(member), static_cast<std::size_t>(json_object_get_string_len(member))) == expected);
}

void checkJson(const std::string& text, const Rows& r)
{
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
    // An array that is cut off leaves the tokener waiting for more, which is not success.
    QN_FUZZ_CHECK(json_tokener_get_error(tokener) == json_tokener_success);
    QN_FUZZ_CHECK(root != nullptr && json_object_is_type(root, json_type_array));
    QN_FUZZ_CHECK(json_object_array_length(root) == r.rows.size());
    for (std::size_t n = 0; n < r.rows.size(); ++n) {
        json_object* object = json_object_array_get_idx(root, n);
        const auto& row = r.rows[n];
        std::size_t members = 0;
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            // These cells must not appear in the JSON. They are not looked up; the member count
            // after the loop catches one that was written anyway.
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
                // readRows puts exactly one sub-row in a set and fills both of its cells, so both
                // keys must be there even when their text is empty.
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
    // Frees the whole tree; the members fetched above are borrowed from it and need no release of
    // their own.
    json_object_put(root);
    json_tokener_free(tokener);
}

// No C0 control but the line ends, no DEL, C1 or bidirectional control, only valid UTF-8.
void checkText(std::string_view text)
{
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        // A lead byte of 0x80 to 0xc1 gets length 0 and fails: it is a continuation byte, or one
        // that could only start an overlong form.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        QN_FUZZ_CHECK(length != 0 && length <= text.size());
        // The mask keeps the lead's payload bits. For e2 82 ac it is 0x7f >> 3 = 0x0f, leaving 2;
        // the two continuation bytes then add six bits each, giving 0x20ac.
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            QN_FUZZ_CHECK((byte & 0xc0) == 0x80);
            point = (point << 6) | (byte & 0x3f);
        }
        // Indexed by length. The bytes e0 80 af decode to 0x2f, below the 0x800 that three bytes
        // need, so they fail.
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        QN_FUZZ_CHECK(point >= kShortest[length] && point <= 0x10ffff && !(point >= 0xd800 && point <= 0xdfff));
        QN_FUZZ_CHECK(point == '\n' || (point >= 0x20 && point != 0x7f));
        QN_FUZZ_CHECK(!(point >= 0x80 && point <= 0x9f) && point != 0x061c && point != 0x200e && point != 0x200f);
        QN_FUZZ_CHECK(!(point >= 0x202a && point <= 0x202e) && !(point >= 0x2066 && point <= 0x2069));
        text.remove_prefix(length);
    }
}

// RFC 4180: records end in CRLF; a field holding a comma, a quote or a line break is quoted, and
// a quote inside is doubled; header plus one record per row.
void checkCsv(std::string_view text, std::size_t rows)
{
    std::size_t records = 0;
    while (!text.empty()) {
        bool quoted = false;
        bool fieldStart = true;
        std::size_t at = 0;
        for (;; ++at) {
            // Running out of text before a CRLF fails, so the last record needs its line end too,
            // and an open quote cannot pass.
            QN_FUZZ_CHECK(at < text.size());
            const char c = text[at];
            if (quoted) {
                if (c == '"') {
                    // A doubled quote is data: this step and the loop's own pass over both, and
                    // the field stays quoted.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        ++at;
                        continue;
                    }
                    quoted = false;
                    // A closing quote must end the field. A CR here is met on the next turn, which
                    // also asks for its LF.
                    QN_FUZZ_CHECK(at + 1 < text.size() && (text[at + 1] == ',' || text[at + 1] == '\r'));
                }
                // Commas and line breaks inside quotes are data and end neither field nor record.
                continue;
            }
            if (c == '"') {
                QN_FUZZ_CHECK(fieldStart);
                quoted = true;
                fieldStart = false;
                continue;
            }
            if (c == '\r') {
                QN_FUZZ_CHECK(at + 1 < text.size() && text[at + 1] == '\n');
                break;
            }
            QN_FUZZ_CHECK(c != '\n');
            fieldStart = c == ',';
        }
        // at stands on the CR, so two more bytes take the CRLF with the record.
        text.remove_prefix(at + 2);
        ++records;
    }
    QN_FUZZ_CHECK(records == rows + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Rows rows = readRows(std::string_view(reinterpret_cast<const char*>(data), size));
    checkJson(render(cli::Format::Json, rows), rows);
    const std::string text = render(cli::Format::Text, rows);
    checkText(text);
    // Kept as cells and written at the end, the same rows read the same.
    QN_FUZZ_CHECK(render(cli::Format::Text, rows, true) == text);
    checkCsv(render(cli::Format::Csv, rows), rows.rows.size());
    return 0;
}
