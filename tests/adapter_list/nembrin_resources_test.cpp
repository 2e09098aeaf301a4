// Nembrin's resource module: which templates, strings and icons it holds, and its version block.
#include "res/nembrin/nembrin_resource.h"

#include "platform/ui/cstring.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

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

TEST(NembrinVersion, FixedPart)
{
    const VersionInfo* v = AfxProgramResources().version;
    ASSERT_EQ(v, &kNembrinVersion);
    EXPECT_EQ(std::vector<WORD>(v->fileVersion, v->fileVersion + 4), (std::vector<WORD>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<WORD>(v->productVersion, v->productVersion + 4), (std::vector<WORD>{1, 0, 0, 1}));
    EXPECT_EQ(v->fileFlagsMask, 0x3Fu);
    EXPECT_EQ(v->fileFlags, 0u);
    EXPECT_EQ(v->fileOS, 4u);
    EXPECT_EQ(v->fileType, 1u);
    EXPECT_EQ(v->fileSubtype, 0u);
    EXPECT_EQ(v->fileDateMS, 0u);
    EXPECT_EQ(v->fileDateLS, 0u);
    EXPECT_STREQ(v->stringTableKey, "040904B0");
    EXPECT_EQ(v->translationLanguage, 0x0409);
    EXPECT_EQ(v->translationCodePage, 0x04B0);
}

TEST(NembrinVersion, StringTableInBlockOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", ""},
        {"FileDescription", "Nembrin MFC Application"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "Nembrin"},
        {"LegalCopyright", "Licensed under the MIT License."},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Nembrin.EXE"},
        {"ProductName", "Nembrin Application"},
        {"ProductVersion", "1, 0, 0, 1"},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    for (const VersionString& s : kNembrinVersion.strings)
        actual.emplace_back(s.key, s.value);
    EXPECT_EQ(actual, expected);
}

}  // namespace
