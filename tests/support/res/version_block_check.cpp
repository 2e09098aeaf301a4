/*
 * Compares a version block with the one that a program of the given name should carry. The fixed
 * numeric fields come first, then the strings as one ordered list. The checks don't stop at the
 * first difference, so a single run reports each field that is wrong.
 */
#include "tests/support/res/version_block_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qntest {

void ExpectProgramVersionBlock(const VersionInfo& v, const char* program)
{
    const std::vector<WORD> version{1, 0, 0, 1};
    EXPECT_EQ(std::vector<WORD>(v.fileVersion, v.fileVersion + 4), version);
    EXPECT_EQ(std::vector<WORD>(v.productVersion, v.productVersion + 4), version);
    EXPECT_EQ(v.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(v.fileFlags, 0u);
    EXPECT_EQ(v.fileOS, 4u);
    EXPECT_EQ(v.fileType, 1u);
    EXPECT_EQ(v.fileSubtype, 0u);
    EXPECT_EQ(v.fileDateMS, 0u);
    EXPECT_EQ(v.fileDateLS, 0u);
    // The key is the language and the code page in hex, 0409 followed by 04B0, and has to agree
    // with the two translation fields below.
    EXPECT_STREQ(v.stringTableKey, "040904B0");
    EXPECT_EQ(v.translationLanguage, 0x0409);
    EXPECT_EQ(v.translationCodePage, 0x04B0);

    // For "Nembrin" the list expects "Nembrin.EXE" as the original file name and "Nembrin
    // Application" as the product name.
    const std::string name = program;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", ""},
        {"FileDescription", name + " MFC Application"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", name},
        {"LegalCopyright", "Licensed under the MIT License."},
        {"LegalTrademarks", ""},
        {"OriginalFilename", name + ".EXE"},
        {"ProductName", name + " Application"},
        {"ProductVersion", "1, 0, 0, 1"},
    };
    std::vector<std::pair<std::string, std::string>> actual;
    for (const VersionString& s : v.strings)
        actual.emplace_back(s.key, s.value);
    // Comparing whole lists also catches a missing, extra or reordered string.
    EXPECT_EQ(actual, expected);
}

}  // namespace qntest
