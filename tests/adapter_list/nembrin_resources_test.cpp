// Nembrin's resource module: which templates, strings and icons it holds, and its version block.
#include "res/nembrin/nembrin_resource.h"

#include "platform/ui/cstring.h"
#include "tests/support/res/version_block_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the resources linked into the program through its module record and through the lookup
// functions. Dialogs and icons are compared by address, so an equal copy would not pass. The
// counts are asserted before the entries are indexed, and they also catch a resource that was
// added without a test.
TEST(NembrinResources, HoldsItsMainDialogAndItsAboutBox)
{
    const ResourceModule& module = AfxProgramResources();
    ASSERT_EQ(module.dialogs.size(), 2u);
    EXPECT_EQ(module.dialogs[0], &kNembrinMainDialog);
    EXPECT_EQ(module.dialogs[1], &kNembrinAboutBox);
    EXPECT_EQ(AfxFindDialogTemplate(IDD_MAIN_DIALOG), &kNembrinMainDialog);
    const DialogTemplate* about = AfxFindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(about->caption, "About Nembrin");
    ASSERT_EQ(module.icons.size(), 1u);
    EXPECT_EQ(module.icons[0], &kMainFrameIcon);
    EXPECT_EQ(AfxFindIcon(IDR_MAINFRAME), &kMainFrameIcon);
    EXPECT_EQ(module.stringLanguage, 0x0409);
}

struct StringCase {
    UINT id;
    const char* text;  // null: the string is absent
};

class NembrinString : public ::testing::TestWithParam<StringCase> {};

// An absent string must fail in both ways of asking: LoadString gives FALSE and leaves the text
// empty, and AfxFindString gives null. A string that is present must match to the last character,
// the ampersand and the dots included.
TEST_P(NembrinString, LoadsAsTheProgramHasIt)
{
    const StringCase& c = GetParam();
    CString loaded;
    const BOOL found = loaded.LoadString(c.id);
    if (c.text == nullptr) {
        EXPECT_EQ(found, FALSE);
        EXPECT_TRUE(loaded.IsEmpty());
        EXPECT_EQ(AfxFindString(c.id), nullptr);
    } else {
        EXPECT_EQ(found, TRUE);
        EXPECT_EQ(loaded.str(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NembrinString,
                         ::testing::Values(StringCase{IDS_ABOUTBOX, "&About Nembrin..."},
                                           StringCase{IDP_SOCKETS_INIT_FAILED, nullptr},
                                           StringCase{0xE000, nullptr}));

TEST(NembrinResources, StringTableHoldsOnlyTheAboutEntry)
{
    const ResourceModule& module = AfxProgramResources();
    ASSERT_EQ(module.strings.size(), 1u);
    EXPECT_EQ(module.strings[0].id, IDS_ABOUTBOX);
}

TEST(NembrinVersion, Block)
{
    // Comparing with the address of kNembrinVersion also rules out null, and the ASSERT ends the
    // test before the block is dereferenced.
    const VersionInfo* v = AfxProgramResources().version;
    ASSERT_EQ(v, &kNembrinVersion);
    qntest::ExpectProgramVersionBlock(*v, "Nembrin");
}

}  // namespace
