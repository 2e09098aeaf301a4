// Quistral's dialog on the system's dialog manager: opening state, a Find by name and by address
// through the real address control, the failures' boxes, the loopback refusal and the About box.
// The neighbour rows come from the stand-in IP Helper library, names from the table resolver.
#include "remote_lookup/remote_lookup_dlg.h"

#include "remote_lookup/find_note.h"
#include "remote_lookup/mac_query.h"
#include "res/common/frame_resource.h"
#include "res/quistral/quistral_resource.h"
#include "tests/support/net/fake_resolver.h"
#include "tests/support/ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compared character for character with the control's text, so the runs of spaces and the line
// breaks count.
constexpr const char* kNote =
    "Note: \n     -Remote machine must be ON while trying to find it's MAC         address!\n"
    "     -ARP must NOT be disabled.";
constexpr const char* kNoMatch = "Sorry!,No matches found.\nPlease check your input information and try again.";

// Each test gets a fresh fixture, and so its own dialog, resolver and list of boxes. The helpers
// drive the dialog by messages to its controls, as a user's input would, and the tests read the
// outcome back from the controls and from the recorded boxes.
class Win32Quistral : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stand-in's neighbours: 192.0.2.7 answers as 02:4e:00:00:00:07 after two rows without
        // a MAC for it, 192.0.2.8 as 02:4e:00:00:00:08.
        resolver.addHost("seven.example", {192, 0, 2, 7});
        resolver.addHost("eight.example", {192, 0, 2, 8});
        resolver.addHost("silent.example", {192, 0, 2, 99});
        resolver.addHost("localhost", {127, 0, 0, 1});
        app.m_pMainWnd = &dlg;
        // A failure here skips the test's body but not TearDown, which therefore has to cope with
        // a dialog that has no window.
        ASSERT_TRUE(dlg.Create());
        qntest::pump();
    }
    void TearDown() override
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        app.m_pMainWnd = nullptr;
        qntest::pump();
    }

    std::string text(int id) const { return qntest::controlText(dlg, id); }
    // BM_CLICK is sent, not posted: the button's handler has run by the time this returns, so
    // callers can check the result at once. The id has to name a control of the dialog.
    void click(int id) { SendMessageW(dlg.GetDlgItem(id)->m_hWnd, BM_CLICK, 0, 0); }
    void findByName(const char* name)
    {
        // The mode comes first, since it decides which input is enabled and which one Find reads.
        click(IDC_BY_HOSTNAME);
        dlg.GetDlgItem(IDC_HOSTNAME_EDIT)->SetWindowText(name);
        click(IDC_FIND_NOW);
    }
    void findByAddress(BYTE a, BYTE b, BYTE c, BYTE d)
    {
        click(IDC_BY_IP);
        SendMessageW(dlg.GetDlgItem(IDC_IPADDRESS)->m_hWnd, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
        click(IDC_FIND_NOW);
    }

    // Members are destroyed in reverse order, so the recorder, the resolver and the application
    // declared here outlive the dialog.
    qntest::RecordingPresenter boxes;
    qntest::FakeResolver resolver;
    CWinApp app;
    CRemoteLookupDlg dlg;
};

TEST_F(Win32Quistral, OpensInHostNameModeWithTheNoteAndTheAboutEntry)
{
    EXPECT_EQ(text(IDC_NOTE), kNote);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_BY_HOSTNAME), UINT(BST_CHECKED));
    EXPECT_TRUE(dlg.GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
    EXPECT_EQ(qntest::focusedControlId(dlg), IDC_HOSTNAME_EDIT);
    EXPECT_EQ(dlg.GetIcon(TRUE), AfxLoadIcon(IDR_MAINFRAME));
    EXPECT_EQ(dlg.GetIcon(FALSE), AfxLoadIcon(IDR_MAINFRAME));
    // FALSE asks for the window's own copy of the system menu, with what was added to it; TRUE
    // would reset it to the default.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // Positions count from zero: in a menu of nine items the last is 8 and the separator before it
    // 7. A separator's id reads as 0.
    const int last = int(menu->GetMenuItemCount()) - 1;
    EXPECT_EQ(menu->GetMenuItemID(last - 1), 0u);
    EXPECT_EQ(menu->GetMenuItemID(last), IDM_ABOUTBOX);
    CString about;
    menu->GetMenuString(IDM_ABOUTBOX, about, MF_BYCOMMAND);
    EXPECT_EQ(about, "&About Quistral...");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Win32Quistral, FindsByNameAndByAddressThroughTheRealControls)
{
    // name counts only when byName is set, last only when it isn't; the other is left null or 0.
    struct Case {
        bool byName;
        const char* name;
        BYTE last;
        const char *mac, *host, *ip, *note;
    };
    const Case cases[] = {
        {true, "seven.example", 0, "02 - 4e - 00 - 00 - 00 - 07", "seven.example", "192.0.2.7", remote_lookup::kFound},
        {false, nullptr, 8, "02 - 4e - 00 - 00 - 00 - 08", "eight.example", "192.0.2.8", remote_lookup::kFound},
        // A host that resolves without a neighbour row has no MAC, and the note says so.
        {true, "silent.example", 0, "", "silent.example", "192.0.2.99", remote_lookup::kNoMacFound},
        {true, "localhost", 0, remote_lookup::kLoopbackRefusal, "localhost", "127.0.0.1", remote_lookup::kOwnAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        if (c.byName)
            findByName(c.name);
        else
            findByAddress(192, 0, 2, c.last);
        EXPECT_EQ(text(IDC_MAC_EDIT), c.mac);
        EXPECT_EQ(text(IDC_HOST_EDIT), c.host);
        EXPECT_EQ(text(IDC_IP_EDIT), c.ip);
        EXPECT_EQ(text(IDC_NOTE), c.note);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // The result stays -1 until something ends the dialog.
    EXPECT_EQ(dlg.ModalResult(), -1);
}

// The refusal is longer than the MAC field: set, the field shows its start; entered by Tab, which
// selects it all, its end.
TEST_F(Win32Quistral, ALongResultShowsItsStartAndTabShowsItsEnd)
{
    findByName("localhost");
    const HWND mac = dlg.GetDlgItem(IDC_MAC_EDIT)->m_hWnd;
    const std::string refusal = remote_lookup::kLoopbackRefusal;  // ASCII: as many characters as bytes
    const int last = int(refusal.size()) - 1;
    RECT inside{};
    GetClientRect(mac, &inside);
    // Where a character's left edge is in the field, negative when it is scrolled out on the left.
    const auto xOf = [mac](int index) { return int(short(LOWORD(SendMessageW(mac, EM_POSFROMCHAR, WPARAM(index), 0)))); };

    // A position left of the field arrives as an unsigned word: 0xFFF6 read as a short is -10, not
    // 65526, which is what lets the sign be tested here and after the Tab.
    EXPECT_GE(xOf(0), 0);
    EXPECT_LT(xOf(0), inside.right / 4);
    EXPECT_GE(xOf(last), inside.right);  // the end is out of view

    // Tab moves on from the focused control, so the start is fixed at the button whose next tab
    // stop is the MAC field.
    qntest::focusByDialogManager(dlg, IDC_FIND_NOW);
    qntest::pressKey(VK_TAB);
    qntest::pump();
    EXPECT_EQ(qntest::focusedControlId(dlg), IDC_MAC_EDIT);
    // No selection starts at 1 and ends at 0, so values left unwritten would fail the checks
    // below.
    DWORD start = 1, end = 0;
    SendMessageW(mac, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, DWORD(refusal.size()));
    EXPECT_LT(xOf(0), 0);  // the start is scrolled out
    EXPECT_GE(xOf(last), 0);
    EXPECT_LT(xOf(last), inside.right);
}

TEST_F(Win32Quistral, SaysWhatIsMissingOrNotFoundInBoxesOwnedByTheDialog)
{
    struct Case {
        bool byName;
        const char* name;
        const char* box;
    };
    const Case cases[] = {
        {true, "", "Please fill in name field with remote computers Host name."},
        {false, nullptr, "Please fill in IP field with remote computers IP."},
        {true, "nowhere.example", "Host not found..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Without this the exact comparison with a single text would also see the boxes of earlier
        // cases.
        boxes.boxes.clear();
        if (c.byName) {
            findByName(c.name);
        } else {
            click(IDC_BY_IP);
            SendMessageW(dlg.GetDlgItem(IDC_IPADDRESS)->m_hWnd, IPM_CLEARADDRESS, 0, 0);
            click(IDC_FIND_NOW);
        }
        // Fatal on a mismatch, because the next lines index the first box.
        ASSERT_EQ(boxes.texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(boxes.boxes[0].owner, dlg.m_hWnd);
        EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes.boxes[0].caption, "remote_lookup_win32_dlg_test");
    }
    // Read after the loop, this is the note left by the last case, the name that doesn't resolve.
    EXPECT_EQ(text(IDC_NOTE), kNoMatch);
}

TEST_F(Win32Quistral, ModeButtonsMoveTheFocusAndKeepWhatTheInputsHold)
{
    dlg.GetDlgItem(IDC_HOSTNAME_EDIT)->SetWindowText("kept.example");
    click(IDC_BY_IP);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
    EXPECT_EQ(qntest::focusedControlId(dlg), IDC_IPADDRESS);
    click(IDC_BY_HOSTNAME);
    EXPECT_EQ(qntest::focusedControlId(dlg), IDC_HOSTNAME_EDIT);
    EXPECT_EQ(text(IDC_HOSTNAME_EDIT), "kept.example");
}

TEST_F(Win32Quistral, AnOkCommandChangesNothingAndExitEndsTheDialog)
{
    // Sent straight to the dialog, as no button needs to exist for IDOK. A dialog's default
    // handling would end it with IDOK; here the result must stay -1.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(dlg.ModalResult(), -1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    click(IDCANCEL);
    EXPECT_EQ(dlg.ModalResult(), IDCANCEL);
}

TEST_F(Win32Quistral, EverySystemCommandOfTheAboutEntryOpensTheAboutBoxOverTheDialog)
{
    // Windows keeps the low four bits of a system command for itself, so 0x0010 and 0x001F, the
    // two ends of the range, both mean 0x0010 once masked with 0xFFF0.
    for (UINT command : {0x0010u, 0x001Fu}) {
        std::string caption, version;
        bool ownerEnabled = true;
        int waits = 0;
        // Queued before the command is sent, because that call doesn't return until the modal box
        // closes; the box's own loop runs this. A std::function lets the lambda name itself to
        // queue another look, and the count keeps a box that never opens from hanging the test.
        std::function<void()> readAbout = [&] {
            HWND about = qntest::ownedPopup(dlg.m_hWnd);
            // The box is shown once its own loop has run dry; until then, look again.
            if (about == nullptr && ++waits < 500) {
                qntest::whenIdle(readAbout);
                return;
            }
            // Leaves only the lambda; the test goes on and fails on the empty caption too.
            ASSERT_NE(about, nullptr);
            CWnd* box = CWnd::FromHandle(about);
            CString text;
            box->GetWindowText(text);
            caption = text.str();
            for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                CWnd::FromHandle(child)->GetWindowText(text);
                if (text.str().find("Version") != std::string::npos)
                    version = text.str();
            }
            // Must be read while the box is still up, since a modal box disables its owner only
            // for that time.
            ownerEnabled = dlg.IsWindowEnabled() != FALSE;
            // Posted, so the lambda finishes before the box handles its OK and closes.
            PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
        qntest::whenIdle(readAbout);
        dlg.SendMessage(WM_SYSCOMMAND, command, 0);
        EXPECT_EQ(caption, "About Quistral");
        EXPECT_EQ(version, "Quistral Version 1.0");
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(dlg.IsWindowEnabled());
    }
}

}  // namespace
