// Quistral's application object over its real resources and main dialog: start, help, end.
#include "frame/remote_lookup_app.h"

#include "remote_lookup/remote_lookup_dlg.h"

#include "platform/net/resolver.h"
#include "platform/ui/qt/qt_window.h"
#include "res/common/frame_resource.h"
#include "tests/support/ui/ui_support.h"
#include "tests/support/ui/when_shown.h"

#include <QFileInfo>
#include <QtTest>

namespace {

enum class EndMain { Escape, ExitButton, CloseBox, SystemMenuClose };

// Filled in from the watcher's callback, because InitInstance() returns after the dialog has ended
// and its menu and icons can no longer be read. The defaults are values that fail the checks, so a
// callback that never ran cannot pass.
struct MainSeen {
    bool isMainWindow = false;
    bool shown = false;
    QString lastMenuText;
    bool lastButOneIsSeparator = false;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
};

// Goes from the Qt widget to the CWnd by way of its window handle. The result is null for a widget
// without a handle, so callers test it before use.
CWnd* wndOf(QWidget* window)
{
    HWND hwnd = platform::ui::hwndOf(window);
    return hwnd ? CWnd::FromHandle(hwnd) : nullptr;
}

void endMain(QWidget* window, EndMain how)
{
    switch (how) {
    case EndMain::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case EndMain::ExitButton:
        // The Exit button has the ID IDCANCEL, which is 2, and the child is looked up under that
        // number as its object name.
        if (QWidget* exit = window->findChild<QWidget*>(QString::number(IDCANCEL)))
            QTest::mouseClick(exit, Qt::LeftButton);
        break;
    case EndMain::CloseBox:
        window->close();
        break;
    case EndMain::SystemMenuClose:
        if (CWnd* wnd = wndOf(window))
            wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

}  // namespace

Q_DECLARE_METATYPE(EndMain)

class tst_RemoteLookupApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void failedSocketStartEndsAtOnce_data();
    void failedSocketStartEndsAtOnce();
    void failedSocketStartThroughEntryPoint();
    void runsMainDialogUntilItEnds_data();
    void runsMainDialogUntilItEnds();
    void aboutBoxOverTheMainDialog();
    void helpKeyReachesApplication();
    void minimizedMainDialogDrawsIcon();
};

void tst_RemoteLookupApp::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The start-up settings are global to the process. Left in place, a simulated failure would keep
// the main dialog from opening in the tests that follow.
void tst_RemoteLookupApp::cleanup()
{
    ws::setStartupFailure(0);
    ws::setStartupVersion(0);
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

// Start-up can fail in two ways: the call reports an error, or it succeeds but grants a version
// other than 1.1, the one MFC asks for. The major version is in the low byte, so 0x0001 is 1.0 and
// 0x0202 is 2.2.
void tst_RemoteLookupApp::failedSocketStartEndsAtOnce_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("grantedVersion");
    QTest::addRow("network subsystem not ready") << 10091 << 0;
    QTest::addRow("version not supported") << 10092 << 0;
    QTest::addRow("version 2.2 granted") << 0 << 0x0202;
    QTest::addRow("version 1.0 granted") << 0 << 0x0001;
}

void tst_RemoteLookupApp::failedSocketStartEndsAtOnce()
{
    QFETCH(int, failure);
    QFETCH(int, grantedVersion);
    ws::setStartupFailure(failure);
    ws::setStartupVersion(WORD(grantedVersion));

    CRemoteLookupApp app;
    qntest::RecordingPresenter boxes;
    // Begins at -1 so that zero windows during the box can be told from a box that was never
    // shown.
    int windowsWhileBoxUp = -1;
    boxes.onShow = [&](const qntest::RecordingPresenter::Box&) {
        windowsWhileBoxUp = int(qntest::visibleTopLevels().size());
    };
    // FALSE by itself proves little, as a normal run returns it as well. The message box and the
    // missing main window are what mark the failure.
    QCOMPARE(app.InitInstance(), FALSE);

    QCOMPARE(int(boxes.boxes.size()), 1);
    const auto& box = boxes.boxes.front();
    QCOMPARE(QString::fromStdString(box.text), QString("Windows sockets initialization failed."));
    // The application is not started through AfxWinMain() here, so the caption follows the test
    // executable's own name. The next test passes a program path and expects its base name
    // instead.
    QCOMPARE(QString::fromStdString(box.caption), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QVERIFY(box.owner == nullptr);
    QCOMPARE(box.type, MB_OK | MB_ICONEXCLAMATION);
    QCOMPARE(box.helpId, IDP_SOCKETS_INIT_FAILED);
    QCOMPARE(windowsWhileBoxUp, 0);
    QVERIFY(app.m_pMainWnd == nullptr);
    QVERIFY(AfxGetMainWnd() == nullptr);
}

void tst_RemoteLookupApp::failedSocketStartThroughEntryPoint()
{
    ws::setStartupFailure(10091);
    CRemoteLookupApp app;
    qntest::RecordingPresenter boxes;
    // A writable array, since argv takes char* and a string literal is const.
    char program[] = "/opt/tools/bin/quistral";
    char* argv[] = {program, nullptr};
    // Should InitInstance wrongly go on, the framework's own loop must not hold the test.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    AfxWinMain(1, argv);
    // A single-shot timer becomes inactive once it fires. Still being active means that
    // AfxWinMain() returned within five seconds and was not ended by exit(99).
    QVERIFY2(guard.isActive(), "the framework ran an event loop after InitInstance");
    guard.stop();

    QCOMPARE(int(boxes.boxes.size()), 1);
    // The caption is the last part of the path in argv[0]: "/opt/tools/bin/quistral" gives
    // "quistral".
    QCOMPARE(QString::fromStdString(boxes.boxes.front().caption), QString("quistral"));
    QCOMPARE(QString::fromStdString(boxes.boxes.front().text), QString("Windows sockets initialization failed."));
    QVERIFY(qntest::visibleTopLevels().isEmpty());
}

void tst_RemoteLookupApp::runsMainDialogUntilItEnds_data()
{
    QTest::addColumn<EndMain>("how");
    QTest::addRow("Escape") << EndMain::Escape;
    QTest::addRow("Exit button") << EndMain::ExitButton;
    QTest::addRow("close box") << EndMain::CloseBox;
    QTest::addRow("Close of the system menu") << EndMain::SystemMenuClose;
}

void tst_RemoteLookupApp::runsMainDialogUntilItEnds()
{
    QFETCH(EndMain, how);
    CRemoteLookupApp app;
    qntest::RecordingPresenter boxes;
    MainSeen seen;
    // Must be in place before InitInstance(), which runs the dialog modally and returns after it
    // has ended.
    qntest::WhenShown watch("Quistral", [&](QWidget* window) {
        CWnd* wnd = wndOf(window);
        seen.shown = window->isVisible();
        // The framework's global lookup and the application's member must both name this very
        // window while it runs.
        seen.isMainWindow = wnd && AfxGetMainWnd() == wnd && app.m_pMainWnd == wnd;
        if (wnd) {
            if (CMenu* menu = wnd->GetSystemMenu(FALSE)) {
                const int count = int(menu->GetMenuItemCount());
                CString text;
                menu->GetMenuString(UINT(count - 1), text, MF_BYPOSITION);
                seen.lastMenuText = QString(text);
                seen.lastButOneIsSeparator = (menu->GetMenuState(UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR) != 0;
            }
            seen.bigIcon = wnd->GetIcon(TRUE);
            seen.smallIcon = wnd->GetIcon(FALSE);
        }
        // Comes last in the callback, since the window may be closed by it and must not be
        // examined afterwards.
        endMain(window, how);
    });

    // FALSE is the expected result of a good run too: the dialog has already ended, and the
    // framework must not start a message loop of its own after it.
    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY2(watch.fired(), "the main dialog was not shown");
    QVERIFY2(!watch.forced(), "the main dialog did not end");
    QVERIFY(seen.shown);
    QVERIFY2(seen.isMainWindow, "the dialog was not the main window while it ran");
    QCOMPARE(seen.lastMenuText, QString("&About Quistral..."));
    QVERIFY(seen.lastButOneIsSeparator);
    QVERIFY(seen.bigIcon != nullptr);
    QCOMPARE(seen.bigIcon, seen.smallIcon);
    QCOMPARE(seen.bigIcon, AfxLoadIcon(IDR_MAINFRAME));
    QVERIFY(boxes.boxes.empty());
    QVERIFY(AfxGetMainWnd() == nullptr);
}

void tst_RemoteLookupApp::aboutBoxOverTheMainDialog()
{
    CRemoteLookupApp app;
    qntest::RecordingPresenter boxes;
    QRect mainRect, aboutRect;
    // Each flag starts at the value that fails its check, so a step that was skipped cannot go
    // unnoticed.
    bool mainEnabledUnderAbout = true, mainEnabledAfter = false;
    bool aboutFired = false, aboutForced = false;

    qntest::WhenShown watchMain(
        "Quistral",
        [&](QWidget* window) {
            mainRect = window->frameGeometry();
            CWnd* wnd = wndOf(window);
            if (wnd) {
                // One watcher inside the other: the main dialog's callback sets up the second and
                // then sends the command, which blocks until the About box has ended. Only after
                // that does the outer callback press Escape to end the main dialog; without it
                // InitInstance() would not return.
                qntest::WhenShown watchAbout("About Quistral", [&](QWidget* about) {
                    aboutRect = about->frameGeometry();
                    mainEnabledUnderAbout = wnd->IsWindowEnabled() != FALSE;
                    QTest::keyClick(about, Qt::Key_Escape);
                });
                wnd->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
                aboutFired = watchAbout.fired();
                aboutForced = watchAbout.forced();
                mainEnabledAfter = wnd->IsWindowEnabled() != FALSE;
            }
            QTest::keyClick(window, Qt::Key_Escape);
        },
        10000);

    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY(watchMain.fired());
    QVERIFY(!watchMain.forced());
    QVERIFY2(aboutFired, "no About box was shown");
    QVERIFY(!aboutForced);
    QVERIFY(!mainEnabledUnderAbout);
    QVERIFY(mainEnabledAfter);
    QVERIFY2(qntest::centredOver(aboutRect, mainRect), qPrintable(qntest::describe(aboutRect, mainRect)));
    QVERIFY(boxes.boxes.empty());
}

void tst_RemoteLookupApp::helpKeyReachesApplication()
{
    CRemoteLookupApp app;
    // A path chosen by the test, so that finding it in the message box shows that F1 got as far as
    // the application's help handling and used this member.
    app.m_strHelpFilePath = "/opt/tools/bin/quistral.hlp";
    qntest::RecordingPresenter boxes;
    bool stillOpenAfterHelp = false;
    qntest::WhenShown watch("Quistral", [&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_F1);
        // Read before Escape is pressed, to show that asking for help does not itself close the
        // dialog.
        stillOpenAfterHelp = window->isVisible();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY(watch.fired());
    QVERIFY(!watch.forced());
    QVERIFY(stillOpenAfterHelp);
    QCOMPARE(int(boxes.boxes.size()), 1);
    QVERIFY2(QString::fromStdString(boxes.boxes.front().text).contains("/opt/tools/bin/quistral.hlp"),
             boxes.boxes.front().text.c_str());
}

void tst_RemoteLookupApp::minimizedMainDialogDrawsIcon()
{
    // Uses the real dialog class without an application object or InitInstance(), to check that
    // its message map reaches the painting and drag icon handlers.
    CRemoteLookupDlg dlg;
    QVERIFY(dlg.Create(IDD_MAIN_DIALOG));
    dlg.ShowWindow(SW_MINIMIZE);
    QVERIFY(dlg.IsIconic());
    dlg.MoveWindow(0, 0, 36, 36);

    qntest::RecordingPaint paint;
    dlg.SendMessage(WM_PAINT);
    using Kind = platform::ui::PaintOp::Kind;
    // Searches for the drawing step instead of fixing its index, as the full order of steps is
    // checked in the frame's own test. For a 36 x 36 client area the position is (36 - 32 + 1) / 2
    // = 2 both ways.
    const auto draw = std::find_if(paint.ops.begin(), paint.ops.end(),
                                   [](const platform::ui::PaintOp& op) { return op.kind == Kind::DrawIcon; });
    QVERIFY(draw != paint.ops.end());
    QCOMPARE(draw->x, 2);
    QCOMPARE(draw->y, 2);
    QCOMPARE(draw->icon, AfxLoadIcon(IDR_MAINFRAME));
    QCOMPARE(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), AfxLoadIcon(IDR_MAINFRAME));
    dlg.DestroyWindow();
}

QTEST_MAIN(tst_RemoteLookupApp)
#include "remote_lookup_app_test.moc"
