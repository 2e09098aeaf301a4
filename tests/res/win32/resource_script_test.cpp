// A program's resource script as Windows reads it: the icon group IDR_MAINFRAME in Persian with
// its two 16-colour images, and the version block, read back from this test's own file.
#include "res/common/frame_resource.h"
#include "tests/res/win32/version_resource.h"
#include "tests/support/res/version_block_check.h"

#include <cstring>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the icon and version resources linked into the running test program, which a null module
// handle stands for. resourceBytes fetches the raw bytes of one resource in one exact language,
// and the tests take the icon directory and the version block apart from there. Two further tests
// ask the system's own loaders for the same resources, so a layout that merely looks right in the
// raw bytes but that Windows cannot use still fails.
constexpr WORD kPersian = 0x0429;
// A language ID holds the sublanguage above the low ten bits and the primary language in them:
// 0x0409 is 1 << 10 | 0x09, and 0x0429 above is 1 << 10 | 0x29.
constexpr WORD kEnglishUs = 0x0409;

// Returns an empty span when the language has no such resource, which the tests use to prove
// absence. The bytes belong to the loaded module, so nothing is freed and the span stays valid
// while the program runs.
std::span<const unsigned char> resourceBytes(LPCSTR type, LPCSTR name, WORD language)
{
    HRSRC found = FindResourceExA(nullptr, type, name, language);
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    return {data, SizeofResource(nullptr, found)};
}

#pragma pack(push, 2)
// One image's record in the icon directory. The fields add up to 14 bytes, but the DWORD would
// have the compiler pad the struct to 16, and the second record would then be read from the wrong
// offset; packing to 2 prevents that.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupEntry) == 14);

TEST(IconResource, GroupIsPersianWithTwoSixteenColourImages)
{
    const LPCSTR id = MAKEINTRESOURCEA(IDR_MAINFRAME);
    EXPECT_TRUE(resourceBytes(RT_GROUP_ICON, id, kEnglishUs).empty()) << "the group carries Persian only";
    const std::span<const unsigned char> group = resourceBytes(RT_GROUP_ICON, id, kPersian);
    // The directory begins with three WORDs, which are reserved, type and image count. With two
    // images the whole resource is 6 + 2 * 14 = 34 bytes.
    ASSERT_GE(group.size(), 6u);
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[1], 1) << "an icon, not a cursor";
    ASSERT_EQ(header[2], 2);
    ASSERT_EQ(group.size(), 6u + 2 * sizeof(GroupEntry));

    const int sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        GroupEntry entry{};
        // The records start at offsets 6 and 20. Copying them out avoids reading a struct through
        // a pointer that may not be aligned for it.
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof entry);
        EXPECT_EQ(entry.width, sizes[i]);
        EXPECT_EQ(entry.height, sizes[i]);
        EXPECT_EQ(entry.colours, 16);
        EXPECT_EQ(entry.bitCount, 4);
        // The directory holds no pixels, only the ID of a separate RT_ICON resource, whose size
        // must agree with the record.
        const std::span<const unsigned char> image = resourceBytes(RT_ICON, MAKEINTRESOURCEA(entry.id), kPersian);
        EXPECT_EQ(image.size(), entry.bytes) << "image " << entry.id << " carries Persian too";
    }
}

TEST(IconResource, LoadsAtBothSizes)
{
    for (const int size : {32, 16}) {
        HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, size, size, 0);
        ASSERT_NE(icon, nullptr) << size << " px";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
        // GetIconInfo creates new bitmaps that the caller must delete. The mask exists for each
        // icon, while the colour bitmap is null for a monochrome one.
        BITMAP mask{};
        ASSERT_NE(GetObjectW(info.hbmMask, sizeof mask, &mask), 0);
        EXPECT_EQ(mask.bmWidth, size);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        // The icon was loaded without LR_SHARED, so it belongs to the test and has to be destroyed
        // here.
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(VersionResource, IsTheProgramsBlock)
{
    // Unlike the icon, the version block is in US English only, so the Persian lookup has to come
    // back empty.
    EXPECT_TRUE(resourceBytes(RT_VERSION, MAKEINTRESOURCEA(1), kPersian).empty());
    const std::span<const unsigned char> bytes = resourceBytes(RT_VERSION, MAKEINTRESOURCEA(1), kEnglishUs);
    ASSERT_FALSE(bytes.empty());
    const std::unique_ptr<qntest::ReadVersion> read = qntest::ParseVersionResource(bytes);
    ASSERT_NE(read, nullptr) << "a well-formed VS_VERSIONINFO block";
    EXPECT_EQ(read->stringTables, 1);
    EXPECT_EQ(read->translations, 1);
    qntest::ExpectProgramVersionBlock(read->info, QN_PROGRAM);
}

TEST(VersionResource, SystemReadsTheSameStrings)
{
    wchar_t path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_NE(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // The middle part of the path is the string table's key, language 0409 followed by code page
    // 04B0, which is 1200 or UTF-16. The value returned points into block, which must therefore
    // outlive it.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\InternalName", &value, &length));
    const std::wstring internal(static_cast<const wchar_t*>(value));
    // Widens the program name one character at a time, which is exact for ASCII names.
    EXPECT_EQ(internal, std::wstring(QN_PROGRAM, QN_PROGRAM + std::strlen(QN_PROGRAM)));
}

}  // namespace
