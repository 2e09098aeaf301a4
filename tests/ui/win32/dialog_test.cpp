// The Win32 face's dialogs: templates made real by the system's dialog manager, data exchange,
// message maps through the window procedure, the modal run, menus, icons and painting.
#include "tests/support/ui/win32/win32_support.h"
#include "tests/ui/test_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks real Win32 windows against the dialog templates and drives them with window messages. The
// fixture creates a modeless CTestDlg before a test, destroys it afterwards and counts the visible
// windows left on the thread. Tests send or post messages and then read what the dialog recorded;
// posted ones need qntest::pump() before the check. Tests that run a modal loop register a
// callback with qntest::whenIdle before DoModal, because that call blocks until the dialog ends,
// and check afterwards what the callback captured.
BOOL CALLBACK countVisible(HWND hwnd, LPARAM lParam)
{
    if (IsWindowVisible(hwnd))
        ++*reinterpret_cast<int*>(lParam);
    // TRUE keeps the enumeration going; FALSE would end the count at the first window.
    return TRUE;
}

int leftoverWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &countVisible, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Widens byte by byte, so it is right for ASCII only; window class names meet that.
std::wstring ascii(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

std::wstring className(HWND hwnd)
{
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

class Win32Dialog : public ::testing::Test {
protected:
    // A failed creation skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(dlg.Create()); }
    void TearDown() override
    {
        dlg.DestroyWindow();
        // Lets messages still in the queue be handled before windows are counted.
        qntest::pump();
        EXPECT_EQ(leftoverWindows(), 0) << "windows left over";
    }

    CWnd* item(int id) const { return dlg.GetDlgItem(id); }
    // Converts dialog units to pixels with the dialog's own font, so the window must exist. With x
    // and y at 0, right and bottom are the converted size.
    RECT dialogUnits(int x, int y, int cx, int cy) const
    {
        RECT r{x, y, x + cx, y + cy};
        MapDialogRect(dlg.m_hWnd, &r);
        return r;
    }

    CTestDlg dlg;
};

TEST_F(Win32Dialog, BuildsEveryControlOfTheTemplateInItsOrderWithItsClassAndStyle)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(dlg.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    // The loop indexes both lists by the same position, so a difference in length must stop the
    // test.
    ASSERT_EQ(children.size(), kTestDialog.controls.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const DialogControl& control = kTestDialog.controls[i];
        SCOPED_TRACE(control.id);
        EXPECT_EQ(GetDlgCtrlID(children[i]), control.id);
        // Window class names are not case-sensitive, so the spelling the system reports may differ
        // in case.
        EXPECT_EQ(_wcsicmp(className(children[i]).c_str(), ascii(control.windowClass).c_str()), 0);
        const DWORD style = DWORD(GetWindowLongW(children[i], GWL_STYLE));
        EXPECT_EQ(style & (WS_TABSTOP | WS_GROUP | WS_DISABLED), control.style & (WS_TABSTOP | WS_GROUP | WS_DISABLED));
        RECT rect;
        GetWindowRect(children[i], &rect);
        // Screen to client coordinates; the RECT is passed as two points.
        MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        // Position and size are converted each on its own, as the dialog manager does.
        const RECT origin = dialogUnits(control.x, control.y, 0, 0);
        const RECT size = dialogUnits(0, 0, control.cx, control.cy);
        EXPECT_EQ(rect.left, origin.left);
        EXPECT_EQ(rect.top, origin.top);
        // An icon static takes its size from the icon, not the template. The class is checked too,
        // because the same low style bits mean something else for other classes.
        if ((control.style & SS_TYPEMASK) != SS_ICON || std::string_view(control.windowClass) != WC_STATIC) {
            EXPECT_EQ(rect.right - rect.left, size.right);
            EXPECT_EQ(rect.bottom - rect.top, size.bottom);
        }
    }
}

TEST_F(Win32Dialog, TakesCaptionSizeAndTextsFromTheTemplate)
{
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Test Dialog");
    RECT client;
    dlg.GetClientRect(&client);
    // The template's cx and cy give the client area, without caption and frame.
    const RECT expected = dialogUnits(0, 0, kTestDialog.cx, kTestDialog.cy);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    EXPECT_EQ(qntest::controlText(dlg, IDC_T_LABEL), "&Name:");
    EXPECT_EQ(qntest::controlText(dlg, IDC_T_GO), "&Go");
    EXPECT_TRUE(dlg.GetStyle() & WS_SYSMENU);
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_APPWINDOW);
    EXPECT_FALSE(item(IDC_T_DISABLED)->IsWindowEnabled());
}

TEST_F(Win32Dialog, CarriesUtf8TextBothWaysThroughTheWideCalls)
{
    // The literal is split after \x9F because the following "e" would otherwise be read as another
    // hex digit.
    const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";  // Grüße € and one astral character
    item(IDC_T_NAME)->SetWindowText(text);
    wchar_t wide[32] = {};
    GetWindowTextW(item(IDC_T_NAME)->m_hWnd, wide, 32);
    EXPECT_EQ(std::wstring(wide), L"Gr\u00FC\u00DFe \u20AC \U0001F600");
    EXPECT_EQ(qntest::controlText(dlg, IDC_T_NAME), text);
    // The length is counted in UTF-8 bytes: 16 here, although the control holds 10 UTF-16 units.
    EXPECT_EQ(item(IDC_T_NAME)->GetWindowTextLength(), int(std::string(text).size()));
}

TEST_F(Win32Dialog, ExchangesMembersWithTheControlsInBothDirections)
{
    dlg.m_strName = "host-1";
    dlg.m_strResult = "a result";
    // FALSE copies members to controls; TRUE, further down, copies controls to members.
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(qntest::controlText(dlg, IDC_T_NAME), "host-1");
    EXPECT_EQ(qntest::controlText(dlg, IDC_T_RESULT), "a result");

    item(IDC_T_NAME)->SetWindowText("typed");
    item(IDC_T_NOSTOP)->SetWindowText("other");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strName, "typed");
    EXPECT_EQ(dlg.m_strNoStop, "other");
}

TEST_F(Win32Dialog, AttachesControlWrappersOnTheFirstExchangeOnly)
{
    EXPECT_EQ(dlg.m_list.m_hWnd, item(IDC_T_LIST)->m_hWnd);
    // Getting the member itself back, not some other wrapper, shows that it is attached to the
    // window.
    EXPECT_EQ(CWnd::FromHandle(dlg.m_address.m_hWnd), &dlg.m_address);
    const HWND list = dlg.m_list.m_hWnd;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.m_list.m_hWnd, list);
}

TEST_F(Win32Dialog, FailsAnExchangeWithAMissingControlWithTheInternalErrorBox)
{
    qntest::RecordingPresenter boxes;
    CTestDlg other(IDD_TEST_NODEFAULT);  // has no list, address or result control
    ASSERT_TRUE(other.Create());
    // The name edit exists, so the exchange gets past it and fails at the list box. m_bindControls
    // was left true for this.
    EXPECT_FALSE(other.UpdateData(TRUE));
    ASSERT_FALSE(boxes.boxes.empty());
    // Looks at the last box only, so boxes raised earlier, such as during Create, do not matter.
    EXPECT_EQ(boxes.boxes.back().text, "Internal application error.");
    other.DestroyWindow();
}

TEST_F(Win32Dialog, AddsAndReadsListLinesInOrder)
{
    EXPECT_EQ(dlg.m_list.AddString("02 - 1a - 0b - ff - 00 - 7e"), 0);
    EXPECT_EQ(dlg.m_list.AddString("\xC3\xA9tage"), 1);
    EXPECT_EQ(dlg.m_list.GetCount(), 2);
    CString line;
    // Six bytes for five characters: the accented letter takes two.
    EXPECT_EQ(dlg.m_list.GetText(1, line), 6);
    EXPECT_EQ(line, "\xC3\xA9tage");
    EXPECT_EQ(dlg.m_list.GetText(5, line), int(LB_ERR));
    dlg.m_list.ResetContent();
    EXPECT_EQ(dlg.m_list.GetCount(), 0);
}

TEST_F(Win32Dialog, ReadsTheRealAddressControl)
{
    EXPECT_TRUE(dlg.m_address.IsBlank());
    // Starts with all bits set, so the 0 read below must have been written by the call.
    DWORD address = 0xFFFFFFFF;
    EXPECT_EQ(dlg.m_address.GetAddress(address), 0);
    EXPECT_EQ(address, 0u);

    dlg.m_address.SetAddress(DWORD(MAKEIPADDRESS(192, 0, 2, 7)));
    EXPECT_FALSE(dlg.m_address.IsBlank());
    EXPECT_EQ(dlg.m_address.GetAddress(address), 4);
    EXPECT_EQ(address, DWORD(MAKEIPADDRESS(192, 0, 2, 7)));

    dlg.m_address.ClearAddress();
    EXPECT_TRUE(dlg.m_address.IsBlank());
}

TEST_F(Win32Dialog, RoutesNotificationsThroughTheMessageMapDerivedFirst)
{
    CDerivedTestDlg derived;
    ASSERT_TRUE(derived.Create());
    SendMessageW(derived.GetDlgItem(IDC_T_GO)->m_hWnd, BM_CLICK, 0, 0);
    SendMessageW(derived.GetDlgItem(IDC_T_OTHER)->m_hWnd, BM_CLICK, 0, 0);
    // The derived entry hides the base's for Go: OnGo does not run as well, so commands holds
    // Other alone.
    EXPECT_EQ(derived.derivedCommands, std::vector<int>{IDC_T_GO});
    EXPECT_EQ(derived.commands, std::vector<int>{IDC_T_OTHER});
    derived.DestroyWindow();
}

TEST_F(Win32Dialog, SendsOkAndCancelToTheirVirtualHandlers)
{
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(dlg.okCount, 1);
    EXPECT_EQ(dlg.ModalResult(), IDOK);
    // The dialog is modeless, so ending it with IDOK leaves the window able to take this command,
    // which replaces the result.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(dlg.cancelCount, 1);
    EXPECT_EQ(dlg.ModalResult(), IDCANCEL);
}

TEST_F(Win32Dialog, ChecksOneRadioOfARange)
{
    dlg.CheckRadioButton(IDC_T_ONE, IDC_T_THREE, IDC_T_TWO);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_T_ONE), UINT(BST_UNCHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_CHECKED));
    // A click lets the automatic radio button clear the others of its group by itself, unlike the
    // explicit range above.
    SendMessageW(item(IDC_T_THREE)->m_hWnd, BM_CLICK, 0, 0);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_UNCHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_T_THREE), UINT(BST_CHECKED));
}

TEST_F(Win32Dialog, AppendsToTheRealSystemMenuAndRoutesItsCommands)
{
    // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
    // restore the default.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const UINT before = menu->GetMenuItemCount();
    ASSERT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    ASSERT_TRUE(menu->AppendMenu(MF_STRING, 0x0010, "&About \xC3\x9C..."));
    EXPECT_EQ(menu->GetMenuItemCount(), before + 2);
    // A separator has id 0. It sits at the old count, since positions start at 0.
    EXPECT_EQ(menu->GetMenuItemID(int(before)), 0u);
    EXPECT_EQ(menu->GetMenuItemID(int(before + 1)), 0x0010u);
    CString text;
    // 7 for "&About ", 2 for the umlaut and 3 for the dots.
    EXPECT_EQ(menu->GetMenuString(0x0010, text, MF_BYCOMMAND), 12);  // bytes of the UTF-8 text
    EXPECT_EQ(text, "&About \xC3\x9C...");
    EXPECT_EQ(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);

    // The system uses the low four bits of the command for itself. The handler gets the value
    // unmasked, 0x0013 and not 0x0010.
    dlg.SendMessage(WM_SYSCOMMAND, 0x0013, 0);
    EXPECT_EQ(dlg.sysCommands, std::vector<UINT>{0x0013});
}

TEST_F(Win32Dialog, ClosesThroughTheSystemCloseCommandAsCancel)
{
    // OnSysCommand records the command and passes it to CDialog, from where it ends in OnCancel.
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    qntest::pump();
    EXPECT_EQ(dlg.sysCommands, std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(dlg.cancelCount, 1);
    EXPECT_EQ(dlg.ModalResult(), IDCANCEL);
}

TEST_F(Win32Dialog, MakesIconsFromTheResourceImages)
{
    const HICON icon = AfxLoadIcon(IDI_TEST);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(AfxLoadIcon(IDI_TEST), icon);  // shared
    EXPECT_EQ(AfxLoadIcon(4242), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap, and its mask is twice as high, so only the width is
    // compared.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    // GetIconInfo creates new bitmaps that the caller must delete; the shared icon itself stays.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(item(IDC_T_ICON)->m_hWnd, STM_GETICON, 0, 0)), icon);
    dlg.SetIcon(icon, TRUE);
    dlg.SetIcon(icon, FALSE);
    EXPECT_EQ(dlg.GetIcon(TRUE), icon);
    EXPECT_EQ(dlg.GetIcon(FALSE), icon);
}

TEST_F(Win32Dialog, PaintsThroughAPaintContextAndRecordsTheIcon)
{
    qntest::RecordingPaint paint;
    const HICON icon = AfxLoadIcon(IDI_TEST);
    // Marks the client area as needing paint before the paint context is opened.
    dlg.Invalidate();
    {
        // The inner scope destroys the context, which records EndPaint, before the operations are
        // counted.
        CPaintDC dc(&dlg);
        EXPECT_NE(dc.GetSafeHdc(), nullptr);
        EXPECT_TRUE(dc.DrawIcon(2, -5, icon));
    }
    ASSERT_EQ(paint.ops.size(), 3u);
    EXPECT_EQ(paint.ops[0].kind, platform::ui::PaintOp::Kind::BeginPaint);
    EXPECT_EQ(paint.ops[1].kind, platform::ui::PaintOp::Kind::DrawIcon);
    EXPECT_EQ(paint.ops[1].x, 2);
    EXPECT_EQ(paint.ops[1].y, -5);
    EXPECT_EQ(paint.ops[1].icon, icon);
    EXPECT_EQ(paint.ops[2].kind, platform::ui::PaintOp::Kind::EndPaint);
    EXPECT_EQ(paint.ops[0].hwnd, dlg.m_hWnd);
}

TEST_F(Win32Dialog, ReportsTheSystemMinimizedState)
{
    CTestDlg minimizable(IDD_TEST_MINIMIZE);
    // Must be set before Create, whose first exchange would otherwise look for controls this
    // template lacks.
    minimizable.m_bindControls = false;
    ASSERT_TRUE(minimizable.Create());
    EXPECT_FALSE(minimizable.IsIconic());
    minimizable.ShowWindow(SW_MINIMIZE);
    qntest::pump();
    EXPECT_TRUE(minimizable.IsIconic());
    minimizable.ShowWindow(SW_RESTORE);
    qntest::pump();
    EXPECT_FALSE(minimizable.IsIconic());
    minimizable.DestroyWindow();
}

TEST_F(Win32Dialog, ForgetsItsWindowAndItsWrappersOnceDestroyed)
{
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_address.m_hWnd, nullptr);
    // Also gives TearDown a live window to destroy.
    ASSERT_TRUE(dlg.Create());  // a second run attaches afresh
    EXPECT_NE(dlg.m_list.m_hWnd, nullptr);
}

TEST_F(Win32Dialog, WmHelpReachesTheApplicationsHelpThroughTheIdHelpCommand)
{
    qntest::RecordingPresenter boxes;
    CTestApp app;
    app.m_strHelpFilePath = "C:\\programs\\test.HLP";
    app.m_pMainWnd = &dlg;
    // Focus goes to a child control, so the help request has to travel from there to the dialog
    // and on to the application's map.
    dlg.GetDlgItem(IDC_T_NAME)->SetFocus();
    // WM_KEYF1 is what a system that makes WM_HELP of F1 hands the focused window.
    constexpr UINT kKeyF1 = 0x004D;
    PostMessageW(GetFocus(), kKeyF1, 0, 0);
    qntest::pump();
    app.m_pMainWnd = nullptr;
    // The message depends on there being no file at that path.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot find the help file C:\\programs\\test.HLP."});
    // Still -1: asking for help has not ended the dialog.
    EXPECT_EQ(dlg.ModalResult(), -1);
}

// The modal run, driven from inside its own loop.
TEST(Win32Modal, RunsUntilEndDialogAndReturnsItsCode)
{
    CTestDlg dlg;
    bool visible = false;
    int focused = 0;
    qntest::whenIdle([&] {
        visible = dlg.IsWindowVisible() != FALSE;
        focused = qntest::focusedControlId(dlg);
        // Posted messages keep their order, so Other is handled before Cancel ends the loop.
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_T_OTHER, BN_CLICKED), 0);
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(visible);
    EXPECT_EQ(focused, IDC_T_NAME);  // the first tab stop
    EXPECT_EQ(dlg.commands, std::vector<int>{IDC_T_OTHER});
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(leftoverWindows(), 0);
}

TEST(Win32Modal, CentresAnUnplacedDialogOnTheWorkArea)
{
    CTestDlg dlg;
    RECT frame{};
    qntest::whenIdle([&] {
        // Measured inside the loop, since the window is gone once DoModal returns.
        dlg.GetWindowRect(&frame);
        dlg.EndDialog(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Left plus right is twice the centre, so a difference of 1 allows half a pixel of rounding.
    EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 1);
}

TEST(Win32Modal, DisablesTheMainWindowWhileASecondDialogRuns)
{
    CTestApp app;
    CTestDlg main;
    ASSERT_TRUE(main.Create());
    app.m_pMainWnd = &main;
    // Has no parent argument, so the owner found below must come from the application's main
    // window.
    CTestDlg second(IDD_TEST_NODEFAULT);
    second.m_bindControls = false;
    bool mainEnabled = true;
    HWND owner = nullptr;
    qntest::whenIdle([&] {
        // Captured during the loop, because the main window is enabled again by the time DoModal
        // returns.
        mainEnabled = main.IsWindowEnabled() != FALSE;
        owner = GetWindow(second.m_hWnd, GW_OWNER);
        second.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(owner, main.m_hWnd);
    EXPECT_TRUE(main.IsWindowEnabled());
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST(Win32Modal, ReturnsMinusOneForATemplateTheModuleLacks)
{
    CTestDlg dlg(IDD_TEST_MISSING);
    // No callback is needed to end it, as the call returns without a dialog to run.
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
