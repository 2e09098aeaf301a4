// The duties of a main dialog, on a small dialog of the test's own built on CMainDialogFrame.
#include "frame/main_dialog_frame.h"

#include "res/common/frame_resource.h"
#include "tests/support/ui/ui_support.h"
#include "tests/support/ui/when_shown.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

constexpr UINT IDD_TEST_MAIN = IDD_MAIN_DIALOG;
constexpr UINT IDD_TEST_NO_SYSMENU = 110;
constexpr int IDC_TEST_EDIT = 1000;

constexpr DWORD kMainStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
constexpr DialogFont kFont = {"MS Sans Serif", 8, 0, 0, 1};

// The Exit button carries IDCANCEL, so a dialog ended by button, Escape or close box can report
// the same result. Both test templates share this table.
const DialogControl kTestControls[] = {
    {IDC_TEST_EDIT, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT, 0, 7, 7, 100, 14},
    {IDCANCEL, WC_BUTTON, "Exit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 120, 7, 50, 14},
};

const DialogTemplate kTestMain = {
    IDD_TEST_MAIN, LANG_EN_US, kMainStyle, WS_EX_APPWINDOW, 0, 0, 180, 60, "Frame Test", kFont, kTestControls,
};

// Differs from kTestMain in its ID, in the cleared WS_SYSMENU bit and in having no extended style.
// Without that bit GetSystemMenu() gives null, which is the path noSystemMenuStillSetsIcons()
// needs.
const DialogTemplate kTestNoSysMenu = {
    IDD_TEST_NO_SYSMENU, LANG_EN_US, kMainStyle & ~WS_SYSMENU, 0, 0, 0, 180, 60, "Frame Test", kFont,
    kTestControls,
};

const DialogTemplate* const kDialogs[] = {&kTestMain, &kTestNoSysMenu, &kQuistralAboutBox};
// Lists Nembrin's About box in place of Quistral's, so a dialog that always opened one fixed box
// would fail under kModuleNembrin.
const DialogTemplate* const kNembrinDialogs[] = {&kTestMain, &kNembrinAboutBox};
const IconResource* const kIcons[] = {&kMainFrameIcon};

const StringResource kStrings[] = {{IDS_ABOUTBOX, "&About Quistral..."}};
const StringResource kEmptyAbout[] = {{IDS_ABOUTBOX, ""}};
const StringResource kOtherAbout[] = {{IDS_ABOUTBOX, "&About Nembrin..."}};
// The table has an entry, but none for IDS_ABOUTBOX. This makes the string missing, as opposed to
// present and empty in kEmptyAbout.
const StringResource kNoAbout[] = {{IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."}};

const ResourceModule kModule = {"frame-test", kDialogs, kStrings, kIcons, nullptr};
const ResourceModule kModuleEmptyAbout = {"empty-about", kDialogs, kEmptyAbout, kIcons, nullptr};
// Changes the menu text alone; the dialog list is still the one with Quistral's box.
// kModuleNembrin swaps both.
const ResourceModule kModuleOtherAbout = {"other-about", kDialogs, kOtherAbout, kIcons, nullptr};
const ResourceModule kModuleNoAbout = {"no-about", kDialogs, kNoAbout, kIcons, nullptr};
const ResourceModule kModuleNembrin = {"nembrin-like", kNembrinDialogs, kOtherAbout, kIcons, nullptr};

// The same pictures under another icon resource: a dialog must take the current module's.
const IconResource kOtherIcon = {IDR_MAINFRAME, LANG_FA_IR, kMainFrameIcon.images};
// The entry keeps the ID IDR_MAINFRAME, so the same AfxLoadIcon() call finds a different resource
// depending on the current module.
const IconResource* const kOtherIcons[] = {&kOtherIcon};
const ResourceModule kModuleOtherIcon = {"other-icon", kDialogs, kStrings, kOtherIcons, nullptr};

}  // namespace

// Supplies the module in force while no resource handle is set. Tests that never call
// AfxSetResourceHandle() rely on it for their strings, icons and dialogs. It sits outside the
// unnamed namespaces because code in other translation units has to link to it.
const ResourceModule& AfxProgramResources()
{
    return kModule;
}

namespace {

// A dialog with nothing of its own but a menu count, so what the tests observe comes from
// CMainDialogFrame. It also opens up the protected icon handle for comparison.
class TestFrameDlg : public CMainDialogFrame {
public:
    explicit TestFrameDlg(UINT nIDTemplate = IDD_TEST_MAIN) : CMainDialogFrame(nIDTemplate, nullptr) {}

    // Calls CDialog::OnInitDialog() by name and then InitFrame() itself, so that the system menu
    // can be counted between the two. Counting after InitFrame() would already include the
    // separator and the About entry, and the tests could not tell what was added.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (CMenu* menu = GetSystemMenu(FALSE))
            itemsBeforeFrame = int(menu->GetMenuItemCount());
        InitFrame();
        return TRUE;
    }

    HICON icon() const { return m_hIcon; }
    // Stays empty when the dialog had no system menu at initialisation, which is a different
    // outcome from a menu with zero items.
    std::optional<int> itemsBeforeFrame;

protected:
    DECLARE_MESSAGE_MAP()
};

// The class defines none of the three handlers, so these entries resolve to the inherited ones.
BEGIN_MESSAGE_MAP(TestFrameDlg, CMainDialogFrame)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

enum class EndAbout { OkButton, Enter, Escape, CloseBox };

// Runs inside the watcher's callback, while the box is up. If the OK button cannot be found
// nothing is clicked and the box stays open, which the tests then see through the forced flag.
void endAbout(QWidget* box, EndAbout how)
{
    switch (how) {
    case EndAbout::OkButton:
        // Controls are found by object name, which is the control ID in decimal: IDOK is 1, so the
        // name looked up is "1".
        if (QWidget* ok = box->findChild<QWidget*>(QString::number(IDOK)))
            QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case EndAbout::Enter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case EndAbout::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case EndAbout::CloseBox:
        box->close();
        break;
    }
}

// What the test saw while the About box was up.
struct AboutSeen {
    QRect box;
    // Starts as true so that a run in which the callback never came cannot pass for a disabled
    // main dialog.
    bool mainEnabled = true;
    QString versionLine;
};

}  // namespace

Q_DECLARE_METATYPE(EndAbout)

class tst_MainDialogFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void systemMenuEndsWithAboutEntry();
    void aboutEntryDependsOnString_data();
    void aboutEntryDependsOnString();
    void noSystemMenuStillSetsIcons();
    void iconComesFromCurrentResourceModule();
    void dragIconIsWindowIcon();

    void aboutCommandOpensAboutBox_data();
    void aboutCommandOpensAboutBox();
    void aboutBoxIsTheProgramsOwn_data();
    void aboutBoxIsTheProgramsOwn();
    void aboutBoxEnds_data();
    void aboutBoxEnds();
    void aboutBoxOpensAgain();
    void otherCommandsOpenNoAboutBox_data();
    void otherCommandsOpenNoAboutBox();
    void closeStillEndsDialog_data();
    void closeStillEndsDialog();

    void minimizedPaintCentresIcon_data();
    void minimizedPaintCentresIcon();
    void normalPaintIsDefault_data();
    void normalPaintIsDefault();

private:
    // Runs a system command that opens the About box, and ends the box the given way.
    AboutSeen runAbout(TestFrameDlg& dlg, UINT command, EndAbout how, bool* fired, bool* forced,
                       const QString& title = "About Quistral");

    // Made anew by init() for each test function and data row, so a main window pointer left by a
    // test that stopped early does not reach the next one.
    std::unique_ptr<CWinApp> m_app;
};

// The expected positions in minimizedPaintCentresIcon_data() are worked out for a 32 x 32 icon, so
// another metric has to stop the run here. The locale is fixed to keep results independent of the
// machine's settings.
void tst_MainDialogFrame::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(GetSystemMetrics(SM_CXICON), 32);
    QCOMPARE(GetSystemMetrics(SM_CYICON), 32);
}

void tst_MainDialogFrame::init()
{
    m_app = std::make_unique<CWinApp>();
}

// A failed QVERIFY or QCOMPARE returns from the test at once, skipping its last lines. The
// resource handle is therefore reset here, where it happens after failures too; otherwise one
// test's module would leak into the next.
void tst_MainDialogFrame::cleanup()
{
    AfxSetResourceHandle(nullptr);
    m_app.reset();
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

AboutSeen tst_MainDialogFrame::runAbout(TestFrameDlg& dlg, UINT command, EndAbout how, bool* fired, bool* forced,
                                        const QString& title)
{
    AboutSeen seen;
    // The watcher has to exist before the command is sent. The box is modal, so SendMessage() does
    // not return until it has ended, and everything about the open box must be read in this
    // callback.
    qntest::WhenShown watch(title, [&](QWidget* box) {
        seen.box = box->frameGeometry();
        seen.mainEnabled = dlg.IsWindowEnabled() != FALSE;
        const QStringList statics = qntest::controlTexts(box, IDC_STATIC);
        // The version line is expected as the second control with ID IDC_STATIC. With fewer than
        // two the text stays empty, and a later comparison fails instead of reading past the list.
        if (statics.size() > 1)
            seen.versionLine = statics[1];
        endAbout(box, how);
    });
    dlg.SendMessage(WM_SYSCOMMAND, command, 0);
    *fired = watch.fired();
    *forced = watch.forced();
    return seen;
}

void tst_MainDialogFrame::systemMenuEndsWithAboutEntry()
{
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    QVERIFY(menu);
    const int count = int(menu->GetMenuItemCount());
    QVERIFY(dlg.itemsBeforeFrame);
    // With n items before InitFrame() the menu must now hold n + 2: the separator at index n and
    // the About entry at n + 1, both zero-based.
    QCOMPARE(count, *dlg.itemsBeforeFrame + 2);

    QVERIFY(menu->GetMenuState(UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
    QCOMPARE(menu->GetMenuItemID(count - 2), 0u);
    QCOMPARE(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
    // The mask picks out three flags, and a result of zero means the entry is none of separator,
    // greyed or disabled, so a user can choose it.
    QCOMPARE(menu->GetMenuState(UINT(count - 1), MF_BYPOSITION) & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED), 0u);
    CString text;
    menu->GetMenuString(UINT(count - 1), text, MF_BYPOSITION);
    QCOMPARE(QString(text), QString("&About Quistral..."));
    dlg.DestroyWindow();
}

// The added column counts menu items: 2 for the separator with its entry, 0 when the text is empty
// or missing. One alone is never right.
void tst_MainDialogFrame::aboutEntryDependsOnString_data()
{
    QTest::addColumn<const ResourceModule*>("module");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("lastText");
    QTest::addRow("present") << &kModule << 2 << "&About Quistral...";
    QTest::addRow("another program's text") << &kModuleOtherAbout << 2 << "&About Nembrin...";
    QTest::addRow("empty string") << &kModuleEmptyAbout << 0 << "";
    QTest::addRow("missing string") << &kModuleNoAbout << 0 << "";
}

void tst_MainDialogFrame::aboutEntryDependsOnString()
{
    QFETCH(const ResourceModule*, module);
    QFETCH(int, added);
    QFETCH(QString, lastText);
    // Set before the dialog is constructed, because the constructor already loads the icon, and
    // InitFrame() later needs the string from the same module.
    AfxSetResourceHandle(module);

    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    QVERIFY(menu);
    QVERIFY(dlg.itemsBeforeFrame);
    const int count = int(menu->GetMenuItemCount());
    QCOMPARE(count, *dlg.itemsBeforeFrame + added);
    if (added) {
        CString text;
        menu->GetMenuString(IDM_ABOUTBOX, text, MF_BYCOMMAND);
        QCOMPARE(QString(text), lastText);
    } else {
        // An unchanged count does not show what the items are, so this also checks that no item
        // carries the About ID and that the last one is not a separator, whose ID is 0.
        for (int i = 0; i < count; ++i)
            QVERIFY2(menu->GetMenuItemID(i) != IDM_ABOUTBOX, "About entry added without its text");
        QVERIFY2(menu->GetMenuItemID(count - 1) != 0, "a separator was added on its own");
    }
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::noSystemMenuStillSetsIcons()
{
    TestFrameDlg dlg(IDD_TEST_NO_SYSMENU);
    QVERIFY(dlg.Create(IDD_TEST_NO_SYSMENU));
    QVERIFY(dlg.GetSystemMenu(FALSE) == nullptr);
    // Still empty, so the menu was already null when OnInitDialog() ran and InitFrame() was called
    // without one. The icons must be set regardless.
    QVERIFY(!dlg.itemsBeforeFrame);
    QVERIFY(dlg.icon() != nullptr);
    QCOMPARE(dlg.GetIcon(TRUE), dlg.icon());
    QCOMPARE(dlg.GetIcon(FALSE), dlg.icon());
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::iconComesFromCurrentResourceModule()
{
    const HICON programIcon = AfxLoadIcon(IDR_MAINFRAME);
    QVERIFY(programIcon != nullptr);
    AfxSetResourceHandle(&kModuleOtherIcon);
    const HICON otherIcon = AfxLoadIcon(IDR_MAINFRAME);
    QVERIFY(otherIcon != nullptr);
    // Both modules share the same images, so the handles are what tells them apart. Were they
    // equal, the comparisons below would hold for either module.
    QVERIFY(otherIcon != programIcon);

    TestFrameDlg dlg;
    // Checked before Create(): the icon is loaded by the constructor, from the module current at
    // that moment.
    QCOMPARE(dlg.icon(), otherIcon);
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    QCOMPARE(dlg.GetIcon(TRUE), otherIcon);
    QCOMPARE(dlg.GetIcon(FALSE), otherIcon);
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::dragIconIsWindowIcon()
{
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    QVERIFY(dlg.icon() != nullptr);
    QCOMPARE(dlg.GetIcon(TRUE), dlg.icon());
    QCOMPARE(dlg.GetIcon(FALSE), dlg.icon());
    const LRESULT drag = dlg.SendMessage(WM_QUERYDRAGICON);
    // The message result is an integer type, so the handle has to be cast back before it can be
    // compared with the dialog's own.
    QCOMPARE(reinterpret_cast<HICON>(drag), dlg.icon());
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::aboutCommandOpensAboutBox_data()
{
    QTest::addColumn<uint>("command");
    // Windows uses the low four bits of a system command internally, so a handler must mask them
    // off before comparing. All sixteen values here reduce to one: 0x001F & 0xFFF0 is 0x0010, and
    // so is 0x0017 & 0xFFF0.
    for (uint command = 0x0010; command <= 0x001F; ++command)
        QTest::addRow("0x%04x", command) << command;
}

void tst_MainDialogFrame::aboutCommandOpensAboutBox()
{
    QFETCH(uint, command);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    // Names the main window, as an application's start-up would. The pointer is cleared again
    // below because m_app lives until cleanup(), longer than this local dialog.
    m_app->m_pMainWnd = &dlg;
    const QRect main = qntest::widgetOf(dlg)->frameGeometry();

    bool fired = false, forced = false;
    const AboutSeen seen = runAbout(dlg, command, EndAbout::Escape, &fired, &forced);
    QVERIFY2(fired, "no About box was shown");
    QVERIFY(!forced);
    QCOMPARE(seen.versionLine, QString("Quistral Version 1.0"));
    // The box must be modal: the main dialog is disabled while it is up, as recorded in the
    // callback, and enabled again once the command has returned.
    QVERIFY2(!seen.mainEnabled, "the main dialog stayed enabled under the About box");
    QVERIFY(dlg.IsWindowEnabled());
    QVERIFY2(qntest::centredOver(seen.box, main), qPrintable(qntest::describe(seen.box, main)));
    // The value -1 means that nothing has ended the main dialog. Escape in the box must not pass
    // through to it, which would leave IDCANCEL here as in closeStillEndsDialog().
    QCOMPARE(dlg.ModalResult(), -1);
    m_app->m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::aboutBoxIsTheProgramsOwn_data()
{
    QTest::addColumn<const ResourceModule*>("module");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("versionLine");
    QTest::addRow("Quistral") << &kModule << "About Quistral" << "Quistral Version 1.0";
    QTest::addRow("Nembrin") << &kModuleNembrin << "About Nembrin" << "Nembrin Version 1.0";
}

void tst_MainDialogFrame::aboutBoxIsTheProgramsOwn()
{
    QFETCH(const ResourceModule*, module);
    QFETCH(QString, caption);
    QFETCH(QString, versionLine);
    AfxSetResourceHandle(module);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    m_app->m_pMainWnd = &dlg;

    bool fired = false, forced = false;
    // The caption is also what the watcher waits for. If the other program's box opened, the
    // callback would not fire and the test would fail at the next check.
    const AboutSeen seen = runAbout(dlg, IDM_ABOUTBOX, EndAbout::OkButton, &fired, &forced, caption);
    QVERIFY2(fired, qPrintable("no box captioned " + caption));
    QVERIFY(!forced);
    QCOMPARE(seen.versionLine, versionLine);
    m_app->m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::aboutBoxEnds_data()
{
    QTest::addColumn<EndAbout>("how");
    QTest::addRow("OK button") << EndAbout::OkButton;
    QTest::addRow("Enter") << EndAbout::Enter;
    QTest::addRow("Escape") << EndAbout::Escape;
    QTest::addRow("close box") << EndAbout::CloseBox;
}

// However the box is ended, the main dialog has to be left enabled, visible, not ended, and the
// one top-level window still showing.
void tst_MainDialogFrame::aboutBoxEnds()
{
    QFETCH(EndAbout, how);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    m_app->m_pMainWnd = &dlg;

    bool fired = false, forced = false;
    runAbout(dlg, IDM_ABOUTBOX, how, &fired, &forced);
    QVERIFY(fired);
    QVERIFY2(!forced, "the About box did not end");
    QVERIFY(dlg.IsWindowEnabled());
    QVERIFY(dlg.IsWindowVisible());
    QCOMPARE(dlg.ModalResult(), -1);
    const QList<QWidget*> shown = qntest::visibleTopLevels();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front(), qntest::widgetOf(dlg));
    m_app->m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::aboutBoxOpensAgain()
{
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    m_app->m_pMainWnd = &dlg;
    // Rounds 0 and 2 end with Escape and round 1 with the OK button, so state left behind by
    // either way of closing would show up in the round after it.
    for (int round = 0; round < 3; ++round) {
        bool fired = false, forced = false;
        runAbout(dlg, IDM_ABOUTBOX, round % 2 ? EndAbout::OkButton : EndAbout::Escape, &fired, &forced);
        QVERIFY2(fired, qPrintable(QString("round %1").arg(round)));
        QVERIFY(!forced);
        QVERIFY(dlg.IsWindowEnabled());
    }
    m_app->m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

// 0x000F and 0x0020 lie just outside the accepted range 0x0010 to 0x001F. 0x0110 and 0x1010 have
// the same low byte as an accepted command, so a comparison that dropped the higher bits would let
// them through.
void tst_MainDialogFrame::otherCommandsOpenNoAboutBox_data()
{
    QTest::addColumn<uint>("command");
    QTest::addRow("0x0000") << 0x0000u;
    QTest::addRow("0x000F") << 0x000Fu;
    QTest::addRow("0x0020") << 0x0020u;
    QTest::addRow("0x0110") << 0x0110u;
    QTest::addRow("0x1010") << 0x1010u;
}

void tst_MainDialogFrame::otherCommandsOpenNoAboutBox()
{
    QFETCH(uint, command);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    m_app->m_pMainWnd = &dlg;

    bool fired = false, forced = false;
    // The returned record is ignored, since with no box there is nothing in it. The main dialog
    // must also be untouched by the command, hence the checks on visibility and result.
    runAbout(dlg, command, EndAbout::Escape, &fired, &forced);
    QVERIFY2(!fired, "an About box was shown");
    QVERIFY(dlg.IsWindowVisible());
    QCOMPARE(dlg.ModalResult(), -1);
    m_app->m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::closeStillEndsDialog_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addRow("Close of the system menu") << false;
    QTest::addRow("close box") << true;
}

// A frame that handles WM_SYSCOMMAND must still pass on the commands it does not know. If SC_CLOSE
// were swallowed, the dialog would stay open with a result of -1.
void tst_MainDialogFrame::closeStillEndsDialog()
{
    QFETCH(bool, closeBox);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    if (closeBox)
        qntest::widgetOf(dlg)->close();
    else
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    QCOMPARE(dlg.ModalResult(), IDCANCEL);
    QVERIFY(!dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

// The positions follow (size - 32 + 1) / 2 in integer arithmetic. For 36 that is 5 / 2 = 2, for 33
// it is 2 / 2 = 1, and for 160 it is 129 / 2 = 64. Below the icon size the result can be negative,
// and C++ division truncates toward zero: 20 gives -11 / 2 = -5 and 24 gives -7 / 2 = -3, where
// rounding down would give -6 and -4.
void tst_MainDialogFrame::minimizedPaintCentresIcon_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addRow("36 x 36") << 36 << 36 << 2 << 2;
    QTest::addRow("width 20 truncates toward zero") << 20 << 36 << -5 << 2;
    QTest::addRow("height 20 truncates toward zero") << 36 << 20 << 2 << -5;
    QTest::addRow("exactly the icon") << 32 << 32 << 0 << 0;
    QTest::addRow("odd sizes round up") << 33 << 35 << 1 << 2;
    QTest::addRow("one below the icon") << 31 << 31 << 0 << 0;
    QTest::addRow("width 19") << 19 << 40 << -6 << 4;
    QTest::addRow("wide and low") << 160 << 24 << 64 << -3;
}

void tst_MainDialogFrame::minimizedPaintCentresIcon()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, x);
    QFETCH(int, y);

    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    dlg.ShowWindow(SW_MINIMIZE);
    QVERIFY(dlg.IsIconic());
    // The size is set after minimizing, so that it applies to the iconic window. The client area
    // is then read back, because the centring depends on it and the rows state client sizes.
    dlg.MoveWindow(0, 0, width, height);
    RECT client{};
    dlg.GetClientRect(&client);
    QCOMPARE(int(client.right - client.left), width);
    QCOMPARE(int(client.bottom - client.top), height);

    // Created after the dialog has been shown, minimized and moved, so that the count below covers
    // the one paint message sent next.
    qntest::RecordingPaint paint;
    dlg.SendMessage(WM_PAINT);

    using Kind = platform::ui::PaintOp::Kind;
    const auto& ops = paint.ops;
    // Exactly four steps in this order: the background is erased before the icon is drawn, since
    // the reverse would wipe it out, and both lie between BeginPaint and EndPaint. A default paint
    // run in addition would change the count.
    QCOMPARE(int(ops.size()), 4);
    QCOMPARE(ops[0].kind, Kind::BeginPaint);
    QCOMPARE(ops[1].kind, Kind::EraseIconBackground);
    QCOMPARE(ops[2].kind, Kind::DrawIcon);
    QCOMPARE(ops[3].kind, Kind::EndPaint);
    for (const auto& op : ops)
        QCOMPARE(op.hwnd, dlg.GetSafeHwnd());
    QVERIFY(ops[0].hdc != nullptr);
    // Erasing and drawing must use the device context that BeginPaint handed out, not one obtained
    // separately.
    QCOMPARE(ops[1].hdc, ops[0].hdc);
    QCOMPARE(ops[2].hdc, ops[0].hdc);
    QCOMPARE(ops[2].x, x);
    QCOMPARE(ops[2].y, y);
    QCOMPARE(ops[2].icon, dlg.icon());
    dlg.DestroyWindow();
}

void tst_MainDialogFrame::normalPaintIsDefault_data()
{
    QTest::addColumn<bool>("minimizeFirst");
    QTest::addRow("never minimized") << false;
    QTest::addRow("restored after minimizing") << true;
}

void tst_MainDialogFrame::normalPaintIsDefault()
{
    QFETCH(bool, minimizeFirst);
    TestFrameDlg dlg;
    QVERIFY(dlg.Create(IDD_TEST_MAIN));
    // The second row checks that the icon drawing depends on the current state, and does not stay
    // on once the dialog has been minimized.
    if (minimizeFirst) {
        dlg.ShowWindow(SW_MINIMIZE);
        QVERIFY(dlg.IsIconic());
        dlg.ShowWindow(SW_RESTORE);
    }
    QVERIFY(!dlg.IsIconic());

    qntest::RecordingPaint paint;
    dlg.SendMessage(WM_PAINT);
    using Kind = platform::ui::PaintOp::Kind;
    // Other recorded steps are allowed, and so is an empty list; the two icon steps alone are
    // ruled out.
    for (const auto& op : paint.ops) {
        QVERIFY2(op.kind != Kind::EraseIconBackground, "icon background erased while not minimized");
        QVERIFY2(op.kind != Kind::DrawIcon, "icon drawn while not minimized");
    }
    dlg.DestroyWindow();
}

QTEST_MAIN(tst_MainDialogFrame)
#include "main_dialog_frame_test.moc"
