// Text that reaches the output: UTF-8 repair for JSON, aligned columns with control bytes shown.
#include "cli/common/output_buffer.h"
#include "cli/common/text_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ValidUtf8Test, KeepsValidTextAndReplacesEachBadByte)
{
    EXPECT_EQ(cli::validUtf8("Cisco Systems, Inc"), "Cisco Systems, Inc");
    EXPECT_EQ(cli::validUtf8("Bj\xc3\xb6rk \xe2\x82\xac \xf0\x9f\x98\x80"), "Bj\xc3\xb6rk \xe2\x82\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(cli::validUtf8("Latin-1 \xe9t\xe9"), "Latin-1 \xef\xbf\xbdt\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("cut \xe2\x82"), "cut \xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("overlong \xc0\xaf"), "overlong \xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(cli::validUtf8("surrogate \xed\xa0\x80"), "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(IsAsciiTest, LooksAtEveryByte)
{
    EXPECT_TRUE(cli::isAscii(""));
    EXPECT_TRUE(cli::isAscii("Cisco Systems, Inc (twenty-odd bytes)"));
    // A high byte at each place of a word and in the tail after the last whole word.
    for (std::size_t at = 0; at < 19; ++at) {
        std::string text(19, 'a');
        text[at] = '\xe9';
        EXPECT_FALSE(cli::isAscii(text)) << at;
    }
}

// Whatever a stream got, read back.
std::string written(std::FILE* sink)
{
    std::rewind(sink);
    std::string text;
    for (int c; (c = std::fgetc(sink)) != EOF;)
        text.push_back(static_cast<char>(c));
    // Writes may follow only after a seek.
    std::fseek(sink, 0, SEEK_END);
    return text;
}

TEST(OutputBufferTest, HeldOutputIsWrittenOnlyByTheBufferThatAdoptsIt)
{
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const std::string large(100000, 'x');
    {
        cli::OutputBuffer out(sink);
        out.append("head\n");
        {
            cli::OutputBuffer held(sink);
            held.hold();
            held.append("thrown away");
            held.flushIfLarge();
            held.append(large);
            held.flushIfLarge();
            held.discard();
            held.append(large);
            held.flushIfLarge();
            held.append("tail\n");
            EXPECT_EQ(written(sink), "");
            out.adopt(held);
            cli::OutputBuffer dropped(sink);
            dropped.hold();
            dropped.append(large);
            dropped.flushIfLarge();
        }
        EXPECT_TRUE(out.flush());
    }
    EXPECT_EQ(written(sink), "head\n" + large + "tail\n");
    std::fclose(sink);
}

std::string rendered(const cli::TextTable& table)
{
    std::FILE* sink = std::tmpfile();
    std::string text;
    {
        cli::OutputBuffer out(sink);
        table.render(out);
        text = out.text();
        out.text().clear();
    }
    std::fclose(sink);
    return text;
}

TEST(TextTableTest, AlignsColumnsAndLeavesTheLastUnpadded)
{
    cli::TextTable table(3);
    table.addRow({"peer.test", "10.0.0.2", "Cisco Systems, Inc"});
    table.addRow({"a", "fd00::1234", "x"});
    table.addRow({"b\x1b", "1.2.3.4", ""});
    EXPECT_EQ(rendered(table),
              "peer.test  10.0.0.2    Cisco Systems, Inc\n"
              "a          fd00::1234  x\n"
              "b\\x1b      1.2.3.4\n");
}

TEST(TextTableTest, CountsCharactersNotBytes)
{
    cli::TextTable table(2);
    table.addRow({"Bj\xc3\xb6rk", "1"});
    table.addRow({"abcde", "2"});
    EXPECT_EQ(rendered(table), "Bj\xc3\xb6rk  1\nabcde  2\n");
}

}  // namespace
