// The shared resources: the icon's images as Qt reads them, and both About templates.
#include "res/common/frame_resource.h"

#include "platform/ui/winuser.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// PNG stores its integers with the high byte first: 00 00 00 20 gives 32. Each byte is widened
// before the shift, as a high byte of 0x80 or more would overflow a signed int.
std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

TEST(MainFrameIcon, IsIdr128InPersianWithTwoImages)
{
    EXPECT_EQ(kMainFrameIcon.id, 128u);
    EXPECT_EQ(kMainFrameIcon.language, 0x0429);
    // Fatal on purpose, since the next lines index both images. Their order matters too: the
    // parameterised tests pick an image by index.
    ASSERT_EQ(kMainFrameIcon.images.size(), 2u);
    EXPECT_EQ(kMainFrameIcon.images[0].width, 32);
    EXPECT_EQ(kMainFrameIcon.images[1].width, 16);
}

// The parameter is an index into kMainFrameIcon.images, not a size in pixels.
class MainFrameIconImage : public ::testing::TestWithParam<int> {};

// The PNG's own header must agree with what the resource claims: a 4-bit palette image.
TEST_P(MainFrameIconImage, HeaderMatchesTheResource)
{
    const IconImage& image = kMainFrameIcon.images[GetParam()];
    const auto& png = image.png;
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13 and checksum 4.
    // More than 33 bytes therefore keeps every offset read below in range.
    ASSERT_GT(png.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // The type follows the 8-byte signature and the 4-byte length. The data starts at 16 with
    // width, then height at 20, bit depth at 24 and colour type at 25.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(png.data() + 12), 4), "IHDR");
    EXPECT_EQ(bigEndian32(png.data() + 16), std::uint32_t(image.width));
    EXPECT_EQ(bigEndian32(png.data() + 20), std::uint32_t(image.height));
    EXPECT_EQ(int(png[24]), image.bitsPerPixel);
    // The line above only compares the file with the resource; this one pins the value, so the two
    // cannot agree on another depth.
    EXPECT_EQ(int(png[24]), 4);
    EXPECT_EQ(int(png[25]), 3) << "colour type: palette";
}

TEST_P(MainFrameIconImage, QtDecodesSixteenColours)
{
    const IconImage& image = kMainFrameIcon.images[GetParam()];
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(image.png.data()), int(image.png.size()), "PNG"));
    EXPECT_EQ(decoded.width(), image.width);
    EXPECT_EQ(decoded.height(), image.height);
    EXPECT_LE(decoded.colorCount(), 16);
    // colorCount() is 0 for an image without a colour table, so this also proves that Qt kept the
    // palette.
    EXPECT_GT(decoded.colorCount(), 2);
    // Transparent around the picture, opaque inside it.
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
    // The point tested is (16, 24) in the larger image and (8, 12) in the smaller.
    EXPECT_EQ(qAlpha(decoded.pixel(image.width / 2, image.height * 3 / 4)), 255);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, MainFrameIconImage, ::testing::Values(0, 1));

// One row of the expected layout. Position and size are in dialog units, as in the template, not
// in pixels.
struct ExpectedControl {
    int id;
    const char* windowClass;
    DWORD style;
    short x, y, cx, cy;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Everything but the texts is the same in both programs.
const ExpectedControl kAboutControls[] = {
    {IDC_STATIC, WC_STATIC, kChild | SS_ICON, 11, 17, 20, 20},
    {IDC_STATIC, WC_STATIC, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 40, 10, 119, 8},
    {IDC_STATIC, WC_STATIC, kChild | SS_LEFT | WS_GROUP, 40, 25, 119, 8},
    {IDOK, WC_BUTTON, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178, 7, 50, 14},
};

struct AboutCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* program;
    const DialogTemplate* dialog;
    const char* caption;
    const char* versionLine;
};

class AboutTemplate : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutTemplate, MatchesTheTable)
{
    const AboutCase& c = GetParam();
    const DialogTemplate& t = *c.dialog;
    EXPECT_EQ(t.id, 100u);
    EXPECT_EQ(t.language, 0x0409);
    EXPECT_EQ(t.style, 0x80C800C0u);
    // The exact style above already excludes this bit; the separate check names it when it is the
    // cause of a failure.
    EXPECT_EQ(t.style & WS_VISIBLE, 0u);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 235);
    EXPECT_EQ(t.cy, 55);
    EXPECT_STREQ(t.caption, c.caption);
    EXPECT_STREQ(t.font.face, "MS Sans Serif");
    EXPECT_EQ(t.font.pointSize, 8);

    // Stops the test on a mismatch, so neither the loop nor the indexes 0 to 3 after it can run
    // past the end.
    ASSERT_EQ(t.controls.size(), std::size(kAboutControls));
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        // Adds the control's index to any failure message, as the checks below read the same for
        // each control.
        SCOPED_TRACE(i);
        const DialogControl& got = t.controls[i];
        const ExpectedControl& want = kAboutControls[i];
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.windowClass, want.windowClass);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
    // What differs by control or program is checked outside the table: the icon by identifier, the
    // others by text.
    EXPECT_EQ(t.controls[0].iconId, IDR_MAINFRAME);
    EXPECT_STREQ(t.controls[1].text, c.versionLine);
    EXPECT_STREQ(t.controls[2].text, "Licensed under the MIT License.");
    EXPECT_STREQ(t.controls[3].text, "OK");
}

// The last argument names the cases, so a failure reads MatchesTheTable/Quistral instead of
// MatchesTheTable/0.
INSTANTIATE_TEST_SUITE_P(
    Programs, AboutTemplate,
    ::testing::Values(AboutCase{"Quistral", &kQuistralAboutBox, "About Quistral", "Quistral Version 1.0"},
                      AboutCase{"Nembrin", &kNembrinAboutBox, "About Nembrin", "Nembrin Version 1.0"}),
    [](const auto& info) { return std::string(info.param.program); });

}  // namespace
