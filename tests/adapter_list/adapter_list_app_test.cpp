// Nembrin's application object: it runs the main dialog as the main window and ends the program.
#include "adapter_list/adapter_list_app.h"

#include "adapter_list/adapter_list_dlg.h"
#include "platform/net/resolver.h"
#include "platform/ui/qt/qt_window.h"
#include "res/nembrin/nembrin_resource.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/ui_support.h"
#include "tests/support/ui/when_shown.h"

#include <QtTest>

namespace {

// Runs the application object's InitInstance() against a fake adapter library and a recorder of
// message boxes. That call does not return until the main dialog has ended, so each test arms a
// WhenShown callback beforehand. The callback inspects the window, stores its findings in locals
// and sends the key or close request that ends the dialog. The locals, the fake's counters and the
// recorded boxes are compared after InitInstance() has returned.
enum class End { Enter, Escape, CloseBox };

// Enter goes to the focused control, because the result depends on which control receives it; the
// window itself is the fallback when nothing has focus.
void endMain(QWidget* window, End how)
{
    switch (how) {
    case End::Enter:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Return);
        break;
    case End::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case End::CloseBox:
        window->close();
        break;
    }
}

// Returns -1 when the dialog has no list control, so a missing list cannot pass for an empty one,
// which gives 0.
int lineCount(CWnd* dialog)
{
    CWnd* list = dialog->GetDlgItem(IDC_ADAPTER_LIST);
    return list ? int(list->SendMessage(LB_GETCOUNT)) : -1;
}

}  // namespace

// Lets End travel through a test data column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(End)

class tst_AdapterListApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void runsMainDialogUntilItEnds_data();
    void runsMainDialogUntilItEnds();
    void missingModuleStillOpensTheDialog();
    void helpKeyReachesApplication();
};

void tst_AdapterListApp::initTestCase()
{
    // Fixes the locale so that results do not depend on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_AdapterListApp::cleanup()
{
    // Runs after each data row, passed or failed, so the 10091 set by one row does not carry over
    // into the next test.
    ws::setStartupFailure(0);
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

void tst_AdapterListApp::runsMainDialogUntilItEnds_data()
{
    QTest::addColumn<End>("how");
    QTest::addColumn<int>("socketFailure");

    QTest::addRow("Enter") << End::Enter << 0;
    QTest::addRow("Escape") << End::Escape << 0;
    QTest::addRow("close box") << End::CloseBox << 0;
    // Nembrin starts no sockets, so a socket layer that cannot start changes nothing.
    QTest::addRow("Enter, sockets unusable") << End::Enter << 10091;
}

void tst_AdapterListApp::runsMainDialogUntilItEnds()
{
    QFETCH(End, how);
    QFETCH(int, socketFailure);
    ws::setStartupFailure(socketFailure);

    qntest::FakeIpHelper fake;
    fake.adapters = {qntest::FakeIpHelper::adapter({0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0}),
                     qntest::FakeIpHelper::adapter({0x02, 0x66, 0x77, 0x88, 0x99, 0xAA, 0, 0})};
    qntest::RecordingPresenter boxes;
    CAdapterListApp app;

    // The starting values fail the checks below, so a callback that never ran cannot look like a
    // success.
    bool isMainWindow = false;
    int lines = -1;
    qntest::WhenShown watch("Nembrin", [&](QWidget* window) {
        HWND hwnd = platform::ui::hwndOf(window);
        CWnd* wnd = hwnd ? CWnd::FromHandle(hwnd) : nullptr;
        // Checked while the dialog is up, since the application clears its main window pointer
        // once the dialog has ended.
        isMainWindow = wnd && app.m_pMainWnd == wnd && AfxGetMainWnd() == wnd &&
                       dynamic_cast<CAdapterListDlg*>(wnd) != nullptr;
        if (wnd)
            lines = lineCount(wnd);
        endMain(window, how);
    });

    // FALSE is the expected result: the dialog has already run to its end, so the framework must
    // not go on to start a main message loop.
    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY2(watch.fired(), "the main dialog was not shown");
    QVERIFY2(!watch.forced(), "the main dialog did not end");
    QVERIFY2(isMainWindow, "the dialog was not the main window while it ran");
    QCOMPARE(lines, 2);
    QVERIFY(boxes.boxes.empty());
    // One load matched by one free shows that the library was released again.
    QCOMPARE(fake.loads, 1);
    QCOMPARE(fake.frees, 1);
    // The dialog is gone: nothing may still name it as the main window.
    QVERIFY(app.m_pMainWnd == nullptr);
    QVERIFY(AfxGetMainWnd() == nullptr);
}

// The message comes before the dialog shows, owned by the dialog, and the dialog still opens.
void tst_AdapterListApp::missingModuleStillOpensTheDialog()
{
    qntest::FakeIpHelper fake;
    fake.missingModule = true;
    qntest::RecordingPresenter boxes;
    int windowsUnderBox = -1;
    boxes.onShow = [&](const qntest::RecordingPresenter::Box&) {
        // Counts at the moment the message appears. The expected 0 means that the dialog, though
        // it exists and owns the box, is not yet visible.
        windowsUnderBox = int(qntest::visibleTopLevels().size());
    };
    CAdapterListApp app;
    HWND shown = nullptr;
    int lines = -1;
    qntest::WhenShown watch("Nembrin", [&](QWidget* window) {
        shown = platform::ui::hwndOf(window);
        lines = lineCount(CWnd::FromHandle(shown));
        QTest::keyClick(window, Qt::Key_Escape);
    });

    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY(watch.fired());
    QVERIFY(!watch.forced());
    QCOMPARE(lines, 0);
    QCOMPARE(int(boxes.boxes.size()), 1);
    const auto& box = boxes.boxes.front();
    QCOMPARE(QString::fromStdString(box.text), QString("Unable to link to module"));
    QCOMPARE(QString::fromStdString(box.caption), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QCOMPARE(box.type, MB_OK | MB_ICONEXCLAMATION);
    QVERIFY(box.owner != nullptr);
    // Both handles belong to a dialog that has ended by now, so they are compared as values and
    // not followed.
    QCOMPARE(box.owner, shown);
    QCOMPARE(windowsUnderBox, 0);
    // A load that fails is not counted, and so no free may follow it.
    QCOMPARE(fake.loads, 0);
    QCOMPARE(fake.frees, 0);
    QCOMPARE(fake.badFrees, 0);
}

void tst_AdapterListApp::helpKeyReachesApplication()
{
    qntest::FakeIpHelper fake;
    fake.adapters = {qntest::FakeIpHelper::adapter({0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0})};
    qntest::RecordingPresenter boxes;
    CAdapterListApp app;
    app.m_strHelpFilePath = "/opt/tools/bin/nembrin.hlp";
    bool openAfterHelp = false;
    qntest::WhenShown watch("Nembrin", [&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_F1);
        // Read between the two keys: F1 has to leave the dialog open, and Escape then ends it.
        openAfterHelp = window->isVisible();
        QTest::keyClick(window, Qt::Key_Escape);
    });

    QCOMPARE(app.InitInstance(), FALSE);
    QVERIFY(watch.fired());
    QVERIFY(!watch.forced());
    QVERIFY(openAfterHelp);
    QCOMPARE(int(boxes.boxes.size()), 1);
    // The path set on the application object turns up in the message, which shows that F1
    // travelled from the dialog to the application.
    QVERIFY2(QString::fromStdString(boxes.boxes.front().text).contains("/opt/tools/bin/nembrin.hlp"),
             boxes.boxes.front().text.c_str());
}

QTEST_MAIN(tst_AdapterListApp)
#include "adapter_list_app_test.moc"
