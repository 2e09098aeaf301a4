// CString: construction, operators, Format and LoadString.
#include "platform/ui/cstring.h"

#include "tests/ui/test_resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These tests fix how a CString treats null pointers, lengths and its own buffer, comparing the
// stored bytes after each step. A null pointer counts as empty text, a given count limits what is
// taken, and a zero or negative count takes nothing.
TEST(CStringTest, ConstructionKeepsTheGivenBytes)
{
    struct Case {
        CString value;
        std::string expected;
    };
    const Case cases[] = {
        {CString(), ""},
        {CString(static_cast<const char*>(nullptr)), ""},
        {CString("abc"), "abc"},
        {CString("abcdef", 3), "abc"},
        {CString("abc", 0), ""},
        {CString("abc", -2), ""},
        {CString(std::string("a\nb", 3)), "a\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.str(), c.expected);
        EXPECT_EQ(c.value.GetLength(), int(c.expected.size()));
        EXPECT_EQ(c.value.IsEmpty() != FALSE, c.expected.empty());
    }
}

TEST(CStringTest, AppendingAndAssigning)
{
    CString s("Host");
    s += CString(" not");
    s += " found";
    s += '.';
    // Appending null leaves the text alone, whereas assigning null further down clears it.
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "Host not found.");
    EXPECT_EQ(CString("a") + CString("b"), "ab");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = "x";
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_FALSE(CString("a") == "b");
    EXPECT_TRUE(CString() == static_cast<const char*>(nullptr));
}

TEST(CStringTest, FormatIsPrintfLike)
{
    CString s;
    s.Format("Error #%ld", 11001L);
    EXPECT_EQ(s, "Error #11001");
    s.Format("%02x - %02x", 0x2, 0xab);
    EXPECT_EQ(s, "02 - ab");
    // An empty result must replace the previous "02 - ab".
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
    // Long enough to outgrow a small fixed buffer; the result is 5002 characters with the
    // brackets.
    const std::string longText(5000, 'z');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.str(), "[" + longText + "]");
}

TEST(CStringTest, FormatMayTakeItsOwnText)
{
    CString s("abc");
    // The arguments point into the string being rewritten, so the result must be complete before
    // the old text is released.
    s.Format("%s-%s", s.GetString(), s.GetString());
    EXPECT_EQ(s, "abc-abc");
}

TEST(CStringTest, LoadStringFromTheCurrentModule)
{
    CString s("stale");
    EXPECT_TRUE(s.LoadString(IDS_TEST_PROMPT));
    EXPECT_EQ(s, "A prompt from the string table.");
    // A failed load empties the string, so the text loaded just before does not survive.
    EXPECT_FALSE(s.LoadString(0xE000));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
