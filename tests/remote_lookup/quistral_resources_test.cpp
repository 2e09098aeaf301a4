// Quistral's resource module: the main dialog template, the string table and the version block.
#include "res/quistral/quistral_resource.h"

#include "platform/ui/winuser.h"
#include "tests/support/res/version_block_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every style in kExpected starts with 0x5, which is WS_CHILD (0x40000000) plus WS_VISIBLE
// (0x10000000).
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Compared character by character, so the wording and the run of nine blanks before "address!"
// must stay exactly as the template has them.
constexpr const char* kNote =
    "Note: \n     -Remote machine must be ON while trying to find it's MAC         address!\n"
    "     -ARP must NOT be disabled.";

// Rows are matched to the template by position, not by id, because five controls share the id -1.
struct ExpectedControl {
    int id;
    const char* windowClass;
    const char* text;
    DWORD style;
    DWORD exStyle;
    // Dialog units, as the template stores them, not pixels.
    short x, y, cx, cy;
};

// Full styles as the resource compiler would write them for the dialog's controls.
const ExpectedControl kExpected[] = {
    {1009, "Static", kNote, 0x50020000, 0x00020000, 7, 7, 191, 41},
    {-1, "Button", "Find by", 0x50000007, 0, 7, 52, 191, 63},
    {1001, "Button", "Host Name:", 0x50020009, 0, 19, 68, 53, 10},
    {1000, "Edit", "", 0x50810080, 0, 77, 66, 100, 15},
    {1002, "Button", "IP:", 0x50000009, 0, 19, 91, 25, 10},
    {1003, "SysIPAddress32", "IPAddress1", 0x50010000, 0, 77, 89, 100, 15},
    {1008, "Button", "Find Now!", 0x50010001, 0, 201, 100, 50, 14},
    {-1, "Button", "Result", 0x50000007, 0, 7, 118, 191, 63},
    {-1, "Static", "Founded MAC:", 0x50020000, 0, 19, 131, 48, 8},
    {1005, "Edit", "", 0x50810880, 0, 71, 127, 121, 15},
    {-1, "Static", "Host:", 0x50020000, 0, 19, 147, 18, 8},
    {1006, "Edit", "", 0x50810880, 0, 71, 144, 121, 15},
    {-1, "Static", "IP:", 0x50020000, 0, 19, 164, 10, 8},
    {1007, "Edit", "", 0x50810880, 0, 71, 161, 121, 15},
    {2, "Button", "Exit", 0x50010000, 0, 201, 167, 50, 14},
};

// Searches the registered resources instead of using kMainDialog directly, so a template that is
// not registered is reported. In that case it still returns kMainDialog, which gives the caller a
// valid reference to go on with.
const DialogTemplate& mainDialog()
{
    const DialogTemplate* tpl = nullptr;
    for (const DialogTemplate* d : AfxProgramResources().dialogs) {
        if (d->id == IDD_MAIN_DIALOG)
            tpl = d;
    }
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_NE(tpl, nullptr);
    return tpl != nullptr ? *tpl : kMainDialog;
}

TEST(MainDialogTemplate, Frame)
{
    const DialogTemplate& tpl = mainDialog();
    EXPECT_EQ(tpl.id, 102u);
    EXPECT_EQ(tpl.language, 0x0409);
    EXPECT_EQ(tpl.style, 0x90C800C0u);
    // The same value by name: 0x80 and 0x40 for the two DS_ flags, 0x80000000 popup, 0x10000000
    // visible, 0x00C00000 caption and 0x00080000 system menu add up to 0x90C800C0.
    EXPECT_EQ(tpl.style, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(tpl.exStyle, 0x00040000u);
    EXPECT_EQ(tpl.style & (DS_ABSALIGN | DS_CENTER | DS_CENTERMOUSE), 0u);
    EXPECT_EQ(tpl.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(tpl.x, 0);
    EXPECT_EQ(tpl.y, 0);
    EXPECT_EQ(tpl.cx, 258);
    EXPECT_EQ(tpl.cy, 188);
    EXPECT_STREQ(tpl.caption, "Quistral");
    EXPECT_STREQ(tpl.font.face, "MS Sans Serif");
    EXPECT_EQ(tpl.font.pointSize, 8);
    // Weight 0 is FW_DONTCARE, and charset 1 below is DEFAULT_CHARSET.
    EXPECT_EQ(tpl.font.weight, 0);
    EXPECT_EQ(tpl.font.italic, 0);
    EXPECT_EQ(tpl.font.charset, 1);
}

// The parameter is an index into both kExpected and the template's controls.
class MainDialogControl : public testing::TestWithParam<std::size_t> {};

TEST_P(MainDialogControl, MatchesItsRow)
{
    const std::size_t i = GetParam();
    const DialogTemplate& tpl = mainDialog();
    // Must be an ASSERT: with fewer controls than rows, the indexing below would run past the end.
    ASSERT_EQ(tpl.controls.size(), std::size(kExpected));
    const DialogControl& c = tpl.controls[i];
    const ExpectedControl& e = kExpected[i];
    EXPECT_EQ(c.id, e.id);
    EXPECT_STREQ(c.windowClass, e.windowClass);
    EXPECT_STREQ(c.text, e.text);
    EXPECT_EQ(c.style, e.style) << std::hex << c.style;
    EXPECT_EQ(c.style & kChild, kChild);
    EXPECT_EQ(c.exStyle, e.exStyle);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
}

// The end of the range is excluded, so 15 rows give the indices 0 to 14, and a new row in
// kExpected gets its case without a change here.
INSTANTIATE_TEST_SUITE_P(InTemplateOrder, MainDialogControl, testing::Range<std::size_t>(0, std::size(kExpected)));

TEST(MainDialogTemplate, NoteIs117CharactersInThreeLines)
{
    const char* note = mainDialog().controls[0].text;
    ASSERT_NE(note, nullptr);
    const std::string text(note);
    // The first line has 7 characters with its newline, the second 79 with its newline and the
    // third 31, which makes 117.
    EXPECT_EQ(text.size(), 117u);
    EXPECT_EQ(text.substr(0, 7), "Note: \n");
    // The first newline is at index 6, so a search from 7 finds the one that ends the second line.
    const std::size_t second = text.find('\n', 7);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.substr(7, second - 7),
              std::string(5, ' ') + "-Remote machine must be ON while trying to find it's MAC" + std::string(9, ' ') +
                  "address!");
    EXPECT_EQ(text.substr(second + 1), std::string(5, ' ') + "-ARP must NOT be disabled.");
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(MainDialogTemplate, NoOkButtonAndOneDefaultButton)
{
    int defaults = 0;
    for (const DialogControl& c : mainDialog().controls) {
        EXPECT_NE(c.id, IDOK);
        // The button type sits in the low bits beside the window styles and has to be masked out
        // first: 0x50010001 gives 1, BS_DEFPUSHBUTTON, while the radio's 0x50020009 gives 9.
        if (std::strcmp(c.windowClass, WC_BUTTON) == 0 && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            ++defaults;
            EXPECT_EQ(c.id, IDC_FIND_NOW);
        }
    }
    EXPECT_EQ(defaults, 1);
}

TEST(QuistralResources, DialogsIconsAndStrings)
{
    const ResourceModule& m = AfxProgramResources();
    ASSERT_EQ(m.dialogs.size(), 2u);
    // Addresses are compared, so the module must list these very objects, main dialog first; an
    // equal copy would not pass.
    EXPECT_EQ(m.dialogs[0], &kMainDialog);
    EXPECT_EQ(m.dialogs[1], &kQuistralAboutBox);
    ASSERT_EQ(m.icons.size(), 1u);
    EXPECT_EQ(m.icons[0], &kMainFrameIcon);
    EXPECT_EQ(m.stringLanguage, 0x0409);

    struct Entry {
        UINT id;
        const char* text;
    };
    const Entry expected[] = {{101, "&About Quistral..."}, {103, "Windows sockets initialization failed."}};
    // Stops here on a different count, since the loop below indexes both lists together.
    ASSERT_EQ(m.strings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m.strings[i].id, expected[i].id);
        EXPECT_STREQ(m.strings[i].text, expected[i].text);
    }
}

TEST(QuistralResources, VersionBlock)
{
    const VersionInfo* v = AfxProgramResources().version;
    ASSERT_NE(v, nullptr);
    qntest::ExpectProgramVersionBlock(*v, "Quistral");
}

// The About box names the same legal notice as the version block.
TEST(QuistralResources, LegalNoticeMatchesAboutBox)
{
    const VersionInfo* v = AfxProgramResources().version;
    ASSERT_NE(v, nullptr);
    std::string legal;
    for (const VersionString& s : v->strings) {
        if (std::strcmp(s.key, "LegalCopyright") == 0)
            legal = s.value;
    }
    bool found = false;
    // A control's text may be null, and comparing a std::string with a null pointer is undefined,
    // so the null check has to come first.
    for (const DialogControl& c : kQuistralAboutBox.controls)
        found = found || (c.text != nullptr && legal == c.text);
    EXPECT_TRUE(found) << legal;
}

}  // namespace
