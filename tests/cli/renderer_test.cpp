// The three renderers over one small schema: what each shows of every kind of value, and how
// each escapes what a terminal would act on (written out here, not made by the product's escaping).
#include "cli/common/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using cli::Column;
using cli::Place;
using cli::Shown;
using cli::Value;

// Renders the same three sample rows as text, JSON, JSON lines and CSV and compares the results
// with the literal output. Data goes from sample through render, which creates a renderer over an
// OutputBuffer, hands over the rows, calls finish and reads the text back. Its switches choose
// between measuring all rows first, writing them as an aligned set, or neither, and the first two
// must give equal output. Sub-rows use the two columns here as their own small schema.
constexpr std::array<Column, 2> kSubColumns{{{"family"}, {"local"}}};

// The DataOnly columns appear in JSON and CSV but not in text. Columns placed Below get lines of
// their own in text, permaddr under the label "permanent". The 8 limits the name in text only;
// JSON and CSV carry it in full.
constexpr std::array<Column, 7> kColumns{{
    {"name", Shown::Everywhere, Place::Inline, {}, 8},
    {"count", Shown::DataOnly},
    {"addr"},
    {"up", Shown::DataOnly},
    {"state"},
    {"permaddr", Shown::Everywhere, Place::Below, "permanent"},
    {"subs", Shown::Everywhere, Place::Below},
}};

constexpr std::array<std::string_view, 2> kStates{"REACHABLE", "NOARP"};

constexpr std::string_view kHostile = "a,\"b\"\x1b\xff and more";
// A C1 control (CSI), a bidirectional override, line breaks and a backslash.
constexpr std::string_view kCsi = "\xc2\x9b" "2J";
constexpr std::string_view kOverride = "rl\xe2\x80\xaeo";
constexpr std::string_view kBreaks = "cr\r\nlf\\";

struct Rows {
    std::vector<std::vector<Value>> rows;
    std::vector<Value> subValues;
    cli::RowSet subs;
};

// Four rows: every kind of value, one with absent middle and trailing cells, two hostile ones.
Rows sample()
{
    Rows r;
    r.subValues = {Value::ofText("inet"), Value::ofText("10.0.0.1"), Value::ofText("inet6"), Value::ofText("fe80::1")};
    r.subs = {kSubColumns, r.subValues};
    r.rows.push_back({Value::ofText("eth0"), Value::ofNumber(42), Value::ofText("10.0.0.2"), Value::ofFlag(true),
                      Value::ofList(kStates), Value::ofText("02:00:00:00:00:01"), Value::ofRows(r.subs)});
    r.rows.push_back({Value::ofText("wl\xc3\xa4n"), {}, {}, Value::ofFlag(false), Value::ofList({kStates.data(), 1}), {}, {}});
    r.rows.push_back({Value::ofText(kHostile), Value::ofNumber(0), Value::ofText("fd00::1234"), {}, {}, {}, {}});
    r.rows.push_back({Value::ofText(kCsi), {}, Value::ofText(kOverride), {}, {}, Value::ofText(kBreaks), {}});
    return r;
}

// measure: every row measured before the first is written; aligned: every row handed over as one
// of an aligned set, after a first set that was handed over and taken back; each row written
// twice in a row with twice.
std::string render(cli::Format format, bool measure, bool aligned = false, bool twice = false)
{
    const Rows r = sample();
    cli::OutputBuffer out(nullptr);
    std::string text;
    {
        const auto renderer = cli::makeRenderer(format, kColumns, out);
        if (measure && renderer->wantsMeasure()) {
            for (const auto& row : r.rows)
                renderer->measure(row);
        }
        if (aligned) {
            // Wider than any row that stays: the widths start again with the rows taken back.
            const std::vector<Value> wide{Value::ofText("x"), {}, Value::ofText("ffff:ffff:ffff:ffff:ffff:1")};
            std::vector<Value> taken(wide);
            taken.resize(kColumns.size());
            renderer->writeAligned(taken);
            renderer->writeAligned(r.rows[0]);
            renderer->takeBack();
        }
        for (const auto& row : r.rows) {
            for (int n = twice ? 2 : 1; n > 0; --n) {
                if (aligned)
                    renderer->writeAligned(row);
                else
                    renderer->write(row);
            }
        }
        renderer->finish();
        text = out.text();
        out.discardPending();
    }
    return text;
}

TEST(RendererTest, TextAlignsOnMeasuredRowsAndEscapesUntrustedCells)
{
    // Escaped bytes as \xNN, the hostile name cut at its column's limit of 8 bytes; the columns
    // as wide as the widest of them as shown (17 and 15).
    EXPECT_EQ(render(cli::Format::Text, true),
              "eth0               10.0.0.2         REACHABLE,NOARP\n"
              "                   permanent 02:00:00:00:00:01\n"
              "                   inet 10.0.0.1\n"
              "                   inet6 fe80::1\n"
              "wl\xc3\xa4n               -                REACHABLE\n"
              "a,\"b\"\\x1b\\xff ...  fd00::1234\n"
              "\\xc2\\x9b2J         rl\\xe2\\x80\\xaeo\n"
              "                   permanent cr\\x0d\\x0alf\\x5c\n");
}

TEST(RendererTest, AnAlignedSetReadsAsRowsMeasuredFirst)
{
    for (const cli::Format format : {cli::Format::Text, cli::Format::Json, cli::Format::JsonLines, cli::Format::Csv}) {
        EXPECT_EQ(render(format, false, true), render(format, true)) << static_cast<int>(format);
        // Every cell the same as the one above it.
        EXPECT_EQ(render(format, false, true, true), render(format, true, false, true)) << static_cast<int>(format);
    }
}

TEST(RendererTest, TextWithoutMeasuringWidensAsItGoes)
{
    // The first row alone sets the widths 4 and 8. The second pads its dash to 8 and adds the gap
    // of two, which gives nine spaces before REACHABLE.
    const std::string text = render(cli::Format::Text, false);
    EXPECT_EQ(text.substr(0, text.find('\n')), "eth0  10.0.0.2  REACHABLE,NOARP");
    EXPECT_NE(text.find("\nwl\xc3\xa4n  -         REACHABLE\n"), std::string::npos) << text;
}

TEST(RendererTest, JsonLeavesAbsentMembersOutAndRepairsText)
{
    EXPECT_EQ(render(cli::Format::Json, false),
              "[{\"name\":\"eth0\",\"count\":42,\"addr\":\"10.0.0.2\",\"up\":true,\"state\":[\"REACHABLE\",\"NOARP\"],"
              "\"permaddr\":\"02:00:00:00:00:01\",\"subs\":[{\"family\":\"inet\",\"local\":\"10.0.0.1\"},"
              "{\"family\":\"inet6\",\"local\":\"fe80::1\"}]},"
              "{\"name\":\"wl\xc3\xa4n\",\"up\":false,\"state\":[\"REACHABLE\"]},"
              "{\"name\":\"a,\\\"b\\\"\\u001b\xef\xbf\xbd and more\",\"count\":0,\"addr\":\"fd00::1234\"},"
              "{\"name\":\"\\u009b2J\",\"addr\":\"rl\\u202eo\",\"permaddr\":\"cr\\u000d\\u000alf\\\\\"}]\n");
}

TEST(RendererTest, JsonLinesWriteOneObjectALine)
{
    const std::string text = render(cli::Format::JsonLines, false);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(text.substr(0, 2), "{\"");
    EXPECT_EQ(text.find('['), text.find("[\"REACHABLE\",\"NOARP\"]"));
}

// Escaped as text output escapes (line breaks too, so that only CRLF ends a record), then quoted
// where a comma or a quote needs it.
TEST(RendererTest, CsvHasAHeaderOfDataColumnsAndQuotesWhereNeeded)
{
    EXPECT_EQ(render(cli::Format::Csv, false),
              "name,count,addr,up,state,permaddr,subs\r\n"
              "eth0,42,10.0.0.2,true,REACHABLE NOARP,02:00:00:00:00:01,inet 10.0.0.1 inet6 fe80::1\r\n"
              "wl\xc3\xa4n,,,false,REACHABLE,,\r\n"
              "\"a,\"\"b\"\"\\x1b\\xff and more\",0,fd00::1234,,,,\r\n"
              "\\xc2\\x9b2J,,rl\\xe2\\x80\\xaeo,,,cr\\x0d\\x0alf\\x5c,\r\n");
}

TEST(RendererTest, EmptyOutputIsStillWellFormed)
{
    // Calls finish without any row, so brackets and header must not depend on a first write.
    const auto empty = [](cli::Format format) {
        cli::OutputBuffer out(nullptr);
        const auto renderer = cli::makeRenderer(format, kColumns, out);
        renderer->finish();
        std::string text = out.text();
        out.discardPending();
        return text;
    };
    EXPECT_EQ(empty(cli::Format::Json), "[]\n");
    EXPECT_EQ(empty(cli::Format::JsonLines), "");
    EXPECT_EQ(empty(cli::Format::Csv), "name,count,addr,up,state,permaddr,subs\r\n");
    EXPECT_EQ(empty(cli::Format::Text), "");
}

}  // namespace
