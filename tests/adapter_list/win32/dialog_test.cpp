// Nembrin's dialog on the system's dialog manager: the list the stand-in IP Helper library's
// adapters give, the box for more than 16, the About entry and the ends.
#include "adapter_list/adapter_list_dlg.h"

#include "adapter_list/adapter_query.h"
#include "res/common/frame_resource.h"
#include "res/nembrin/nembrin_resource.h"
#include "tests/support/ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include <string>
#include <vector>

namespace {

// Reads the rows with raw window messages, so the result is what the system control holds and not
// what the dialog's own member would report. LB_GETTEXT takes no buffer size, so a row must stay
// below 64 characters; each one is narrowed character by character, which keeps only ASCII intact.
std::vector<std::string> lines(CAdapterListDlg& dlg)
{
    std::vector<std::string> out;
    HWND list = dlg.GetDlgItem(IDC_ADAPTER_LIST)->m_hWnd;
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text, text + wcslen(text));
    }
    return out;
}

// The index becomes the last octet in hex, so 10 ends in "0a". A line has 27 characters for an
// index up to 255.
std::string adapterLine(int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "02 - 4e - 00 - 00 - 00 - %02x", i);
    return text;
}

struct Scenario {
    const char* name;  // what the stand-in library plays
    // Rows expected in the list, not adapters played: 16 for "adapters-17".
    int lines;
    // Texts of the message boxes in order; empty means that none may come up.
    std::vector<std::string> boxes;
};

class Win32Nembrin : public ::testing::TestWithParam<Scenario> {
protected:
    // Runs even when an ASSERT has left the test body early, so the next scenario never inherits
    // the variable.
    void TearDown() override { SetEnvironmentVariableA("QN_STAND_IN", nullptr); }
};

TEST_P(Win32Nembrin, OpensWithTheAdaptersOfTheLibraryListed)
{
    const Scenario& scenario = GetParam();
    SetEnvironmentVariableA("QN_STAND_IN", scenario.name);
    // In place before Create, so that a box raised while the list fills is recorded.
    qntest::RecordingPresenter boxes;
    CWinApp app;
    CAdapterListDlg dlg;
    app.m_pMainWnd = &dlg;
    ASSERT_TRUE(dlg.Create());
    qntest::pump();
    std::vector<std::string> expected;
    for (int i = 0; i < scenario.lines; ++i)
        expected.push_back(adapterLine(i));
    EXPECT_EQ(lines(dlg), expected);
    EXPECT_EQ(boxes.texts(), scenario.boxes);

    // Both scroll bars stay, disabled while there is nothing to scroll: the lines never scroll
    // sideways, and the horizontal bar sits under the client area, whose height says what fits.
    HWND list = dlg.GetDlgItem(IDC_ADAPTER_LIST)->m_hWnd;
    SCROLLBARINFO across{}, down{};
    // GetScrollBarInfo fails unless the size is set first.
    across.cbSize = down.cbSize = sizeof(SCROLLBARINFO);
    ASSERT_TRUE(GetScrollBarInfo(list, OBJID_HSCROLL, &across));
    ASSERT_TRUE(GetScrollBarInfo(list, OBJID_VSCROLL, &down));
    EXPECT_FALSE(across.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(across.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_FALSE(down.rgstate[0] & STATE_SYSTEM_INVISIBLE);
    RECT client{};
    GetClientRect(list, &client);
    // The client area starts at 0, so its bottom is its height; rcScrollBar is in screen
    // coordinates, hence the conversion.
    POINT bottom{0, client.bottom};
    ClientToScreen(list, &bottom);
    EXPECT_EQ(bottom.y, across.rcScrollBar.top);
    // Integer division counts whole rows only: a height of 100 with rows of 13 gives 7.
    const int fit = int(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(bool(down.rgstate[0] & STATE_SYSTEM_UNAVAILABLE), scenario.lines <= fit) << fit << " lines fit";
    EXPECT_EQ(qntest::focusedControlId(dlg), IDOK);

    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    CString about;
    EXPECT_GT(menu->GetMenuString(IDM_ABOUTBOX, about, MF_BYCOMMAND), 0);
    EXPECT_EQ(about, "&About Nembrin...");

    qntest::pressKey(VK_RETURN);
    EXPECT_EQ(dlg.ModalResult(), IDOK);
    dlg.DestroyWindow();
    // The dialog is destroyed before the application object, which was declared first and would
    // otherwise keep a dangling pointer.
    app.m_pMainWnd = nullptr;
}

INSTANTIATE_TEST_SUITE_P(StandIn, Win32Nembrin,
                         ::testing::Values(Scenario{"two", 2, {}},
                                           Scenario{"adapters-17", 16, {adapter_list::kOnlySixteen}},
                                           Scenario{"adapters-none", 0, {}}),
                         [](const auto& test) {
                             // Test names may not contain a hyphen, so "adapters-17" becomes
                             // "adapters17".
                             std::string name;
                             for (const char* p = test.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

}  // namespace
