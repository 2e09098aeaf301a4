// Resource lookup in the program's module and in a module set in its place.
#include "platform/ui/resources.h"

#include "tests/ui/test_resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Looks up dialogs, strings and icons by id, first in the module linked into the test program and
// then in one set over it. Both modules hold IDS_TEST_PROMPT with different texts, so the text
// found tells which module answered.
const StringResource kOtherStrings[] = {{IDS_TEST_PROMPT, "from the other module"}, {0xE000, "Title"}};
const ResourceModule kOtherModule = {"other", {}, kOtherStrings, {}, nullptr};

class ResourcesTest : public ::testing::Test {
protected:
    // The module handle is shared by the whole process, so it is reset even when a test stops
    // early.
    void TearDown() override { AfxSetResourceHandle(nullptr); }
};

TEST_F(ResourcesTest, ProgramModuleIsTheDefault)
{
    EXPECT_EQ(AfxGetResourceHandle(), &AfxProgramResources());
    EXPECT_STREQ(AfxGetResourceHandle()->name, "uitest");
}

TEST_F(ResourcesTest, FindsWhatTheModuleHoldsAndNothingElse)
{
    ASSERT_NE(AfxFindDialogTemplate(IDD_TEST), nullptr);
    EXPECT_STREQ(AfxFindDialogTemplate(IDD_TEST)->caption, "Test Dialog");
    EXPECT_EQ(AfxFindDialogTemplate(IDD_TEST_NODEFAULT)->id, IDD_TEST_NODEFAULT);
    EXPECT_EQ(AfxFindDialogTemplate(IDD_TEST_MISSING), nullptr);
    EXPECT_STREQ(AfxFindString(IDS_TEST_PROMPT), "A prompt from the string table.");
    // Id 301 is next to an existing one; a lookup must match exactly and give null otherwise.
    EXPECT_EQ(AfxFindString(IDS_TEST_PROMPT + 1), nullptr);
    ASSERT_NE(AfxFindIcon(IDI_TEST), nullptr);
    EXPECT_EQ(AfxFindIcon(IDI_TEST)->images.size(), 2u);
    EXPECT_EQ(AfxFindIcon(IDI_TEST + 1), nullptr);
}

TEST_F(ResourcesTest, SetModuleReplacesAndNullRestores)
{
    AfxSetResourceHandle(&kOtherModule);
    EXPECT_EQ(AfxGetResourceHandle(), &kOtherModule);
    EXPECT_STREQ(AfxFindString(IDS_TEST_PROMPT), "from the other module");
    EXPECT_STREQ(AfxFindString(0xE000), "Title");
    // The other module has no dialogs, and the lookup does not fall back to the program's module.
    EXPECT_EQ(AfxFindDialogTemplate(IDD_TEST), nullptr);
    AfxSetResourceHandle(nullptr);
    EXPECT_STREQ(AfxFindString(IDS_TEST_PROMPT), "A prompt from the string table.");
}

}  // namespace
