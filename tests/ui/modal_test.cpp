// Modal runs and message boxes: DoModal's result and owner, AfxMessageBox's caption, type and owner.
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// A window without a widget counts as not enabled, so a true result also proves that the widget
// exists.
bool enabled(const CWnd& wnd)
{
    return qntest::widgetOf(wnd) && qntest::widgetOf(wnd)->isEnabled();
}

}  // namespace

// DoModal and AfxMessageBox block until they are answered, so these tests look at the running
// state from a callback set up beforehand: a zero timer, or the onShow hook of a
// RecordingPresenter. The callback notes what it sees and, in a modal run, ends it; the checks on
// those notes follow after the blocking call. Tests that point m_pMainWnd at a local dialog reset
// it at their end, since that dialog is declared after the application object and so is destroyed
// before it.
class TestModalDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void doModalReturnsTheEndDialogCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addRow("IDOK") << IDOK;
        QTest::addRow("IDCANCEL") << IDCANCEL;
        // A value other than the predefined button codes shows that the result is passed through
        // as given.
        QTest::addRow("a code of the caller") << 4711;
    }

    void doModalReturnsTheEndDialogCode()
    {
        QFETCH(int, code);
        CTestDlg dlg{IDD_TEST_NODEFAULT};
        dlg.m_bindControls = false;
        bool ranInside = false;
        // Has to be queued before DoModal, which doesn't return until the dialog is ended. The
        // timer fires from the event loop of the modal run, when the dialog is already on screen.
        QTimer::singleShot(0, [&] {
            ranInside = dlg.IsWindowVisible() != FALSE;
            dlg.EndDialog(code);
        });
        QCOMPARE(int(dlg.DoModal()), code);
        QVERIFY(ranInside);
        QVERIFY(!dlg.m_hWnd);  // the window is gone once the run ends
    }

    void doModalEndsThroughTheKeys()
    {
        CTestDlg dlg;
        // Ends the run by the keyboard instead of a direct EndDialog. The cancelCount of 1 below
        // shows that Escape went through the dialog's cancel handling, and did so once.
        QTimer::singleShot(0, [&] { qntest::pressKey(dlg, Qt::Key_Escape); });
        QCOMPARE(int(dlg.DoModal()), IDCANCEL);
        QCOMPARE(dlg.cancelCount, 1);
    }

    void doModalWithoutTheTemplateFails()
    {
        CTestDlg dlg{IDD_TEST_MISSING};
        // No timer is needed to end this run, as it never starts: the call returns at once, with
        // -1 to tell failure from a button code.
        QCOMPARE(int(dlg.DoModal()), -1);
        QVERIFY(!dlg.m_hWnd);
    }

    void ownerIsDisabledWhileTheDialogRuns_data()
    {
        QTest::addColumn<bool>("viaMainWindow");
        QTest::addRow("main window") << true;
        QTest::addRow("given parent") << false;
    }

    void ownerIsDisabledWhileTheDialogRuns()
    {
        QFETCH(bool, viaMainWindow);
        CTestApp app;
        CTestDlg main;
        QVERIFY(main.Create());
        // Both rows expect main as the owner. In one it is found through the application object,
        // as the box is given no parent; in the other it is passed to the constructor and the
        // application has no main window.
        if (viaMainWindow)
            app.m_pMainWnd = &main;
        CTestDlg box{IDD_TEST_NODEFAULT, viaMainWindow ? nullptr : &main};
        box.m_bindControls = false;
        // Both notes start with the opposite of what is expected, so the checks fail if the timer
        // never ran.
        bool ownerEnabledInside = true;
        HWND parentInside = nullptr;
        QTimer::singleShot(0, [&] {
            ownerEnabledInside = enabled(main);
            parentInside = box.GetParent() ? box.GetParent()->m_hWnd : nullptr;
            box.EndDialog(IDOK);
        });
        // Taken before the run as well, so that the three checks together show enabled, disabled
        // during the run, and enabled again.
        QVERIFY(enabled(main));
        QCOMPARE(int(box.DoModal()), IDOK);
        QVERIFY(!ownerEnabledInside);
        QCOMPARE(parentInside, main.m_hWnd);
        QVERIFY(enabled(main));
        app.m_pMainWnd = nullptr;
    }

    // The dialog being run is itself the application's main window. Looking up a default owner
    // would find the dialog, which must not become its own owner.
    void mainDialogHasNoOwner()
    {
        CTestApp app;
        CTestDlg dlg;
        app.m_pMainWnd = &dlg;
        // Starts as a non-null marker, so that a null afterwards can only have been written by the
        // timer.
        HWND parentInside = reinterpret_cast<HWND>(1);
        QTimer::singleShot(0, [&] {
            parentInside = dlg.GetParent() ? dlg.GetParent()->m_hWnd : nullptr;
            dlg.EndDialog(IDCANCEL);
        });
        QCOMPARE(int(dlg.DoModal()), IDCANCEL);
        QCOMPARE(parentInside, HWND(nullptr));
        app.m_pMainWnd = nullptr;
    }

    void centring_data()
    {
        QTest::addColumn<bool>("withOwner");
        QTest::addColumn<bool>("ownerMinimized");
        QTest::addRow("over the screen without an owner") << false << false;
        QTest::addRow("over a visible owner") << true << false;
        QTest::addRow("over the screen when the owner is minimized") << true << true;
    }

    void centring()
    {
        QFETCH(bool, withOwner);
        QFETCH(bool, ownerMinimized);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        CTestDlg owner{IDD_TEST_NODEFAULT};
        owner.m_bindControls = false;
        QVERIFY(owner.Create());
        // Close to the corner of the work area, where centring a larger dialog over this owner can
        // ask for a position outside it. The two offsets differ so that swapped axes would show.
        qntest::widgetOf(owner)->move(area.left() + 5, area.top() + 7);
        if (ownerMinimized)
            owner.ShowWindow(SW_MINIMIZE);
        CTestDlg dlg{IDD_TEST, withOwner ? &owner : nullptr};
        QVERIFY(dlg.Create());
        const QRect placed = qntest::widgetOf(dlg)->frameGeometry();
        // A minimized owner gives no useful place to centre over, so that row expects the same
        // centre as the one without an owner.
        QPoint centre = area.center();
        if (withOwner && !ownerMinimized)
            centre = qntest::widgetOf(owner)->frameGeometry().center();
        // Halving rounds down: a frame 301 pixels wide starts 150 pixels left of the centre.
        const QPoint expected = centre - QPoint(placed.width() / 2, placed.height() / 2);
        // Kept inside the work area.
        const QPoint kept(std::clamp(expected.x(), area.left(), area.right() + 1 - placed.width()),
                          std::clamp(expected.y(), area.top(), area.bottom() + 1 - placed.height()));
        // The right and bottom of a QRect are its last pixels, hence the 1 added in the upper
        // limits. In an area from 0 to 799, a frame 300 wide may start at 799 + 1 - 300 = 500 at
        // most. The clamp needs the frame to fit into the area, or its upper limit would fall
        // below the lower one.
        QCOMPARE(placed.topLeft(), kept);
        QVERIFY(area.contains(placed));
    }

    void messageBoxIsRecordedWithCaptionTextAndOwner()
    {
        // While this object is in place, message boxes go to it and are answered without a click,
        // so AfxMessageBox returns by itself.
        qntest::RecordingPresenter boxes;
        CTestApp app;
        app.m_strTitle = "uitest";
        CTestDlg main;
        QVERIFY(main.Create());
        app.m_pMainWnd = &main;
        bool disabledInside = false;
        // Looks at the owner's widget while the box is up, as a second witness beside the
        // ownerDisabled flag in the record.
        boxes.onShow = [&](const qntest::RecordingPresenter::Box&) { disabledInside = !enabled(main); };
        // No type is given, so the record must show the default, MB_OK, with the exclamation icon
        // added to it.
        QCOMPARE(AfxMessageBox("Host not found..."), IDOK);
        QCOMPARE(boxes.boxes.size(), 1u);
        const auto& box = boxes.boxes[0];
        QCOMPARE(box.caption, std::string("uitest"));
        QCOMPARE(box.text, std::string("Host not found..."));
        QCOMPARE(box.type, MB_OK | MB_ICONEXCLAMATION);
        QCOMPARE(box.owner, main.m_hWnd);
        QVERIFY(box.ownerDisabled);
        QVERIFY(disabledInside);
        QVERIFY(enabled(main));
        app.m_pMainWnd = nullptr;
    }

    void focusComesBackAfterABoxOrADialog_data()
    {
        QTest::addColumn<bool>("viaDialog");
        QTest::addRow("message box") << false;
        QTest::addRow("modal dialog") << true;
    }

    void focusComesBackAfterABoxOrADialog()
    {
        QFETCH(bool, viaDialog);
        qntest::RecordingPresenter boxes;
        CTestApp app;
        CTestDlg main;
        QVERIFY(main.Create());
        app.m_pMainWnd = &main;
        // Puts the focus on a known control, which is where it has to return once the box or
        // dialog is gone.
        main.GetDlgItem(IDC_T_RESULT)->SetFocus();
        // Stands for "never looked", as 0 is already the answer for no focused control.
        int focusInside = -1;
        if (viaDialog) {
            // Created without a parent, so it is main, found through the application object, that
            // gets disabled and must regain its focus.
            CTestDlg about{IDD_TEST_NODEFAULT};
            about.m_bindControls = false;
            QTimer::singleShot(0, [&] {
                focusInside = qntest::focusedControlId(main);
                about.EndDialog(IDOK);
            });
            about.DoModal();
        } else {
            boxes.onShow = [&](const qntest::RecordingPresenter::Box&) { focusInside = qntest::focusedControlId(main); };
            AfxMessageBox("Host not found...");
        }
        QCOMPARE(focusInside, 0);  // a disabled window holds no focus
        QCOMPARE(qntest::focusedControlId(main), IDC_T_RESULT);
        QVERIFY(enabled(main));
        app.m_pMainWnd = nullptr;
    }

    void messageBoxOverAModalDialogIsOwnedByIt()
    {
        qntest::RecordingPresenter boxes;
        CTestApp app;
        CTestDlg main;
        QVERIFY(main.Create());
        app.m_pMainWnd = &main;
        CTestDlg about{IDD_TEST_NODEFAULT};
        about.m_bindControls = false;
        // The box opens inside the dialog's own run, and EndDialog follows only after it has been
        // answered. The owner is therefore chosen while both main and the dialog exist.
        QTimer::singleShot(0, [&] {
            AfxMessageBox("from inside");
            about.EndDialog(IDOK);
        });
        about.DoModal();
        QCOMPARE(boxes.boxes.size(), 1u);
        // By now the dialog's window is gone and its handle with it, so the owner is identified by
        // elimination: there was one, and it was not main.
        QVERIFY(boxes.boxes[0].owner != nullptr);
        QVERIFY(boxes.boxes[0].owner != main.m_hWnd);
        QVERIFY(boxes.boxes[0].ownerDisabled);
        QVERIFY(enabled(main));
        app.m_pMainWnd = nullptr;
    }

    void messageBoxBeforeAMainWindowHasNoOwner()
    {
        qntest::RecordingPresenter boxes;
        CTestApp app;
        // The application object exists but has no main window, so there is nothing to own the box
        // or to be disabled. The text is given by its identifier here, which also supplies the
        // help identifier.
        AfxMessageBox(IDS_TEST_PROMPT);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes[0].owner, HWND(nullptr));
        QVERIFY(!boxes.boxes[0].ownerDisabled);
        QCOMPARE(boxes.boxes[0].text, std::string("A prompt from the string table."));
        QCOMPARE(boxes.boxes[0].helpId, IDS_TEST_PROMPT);  // the string's identifier is the help identifier
    }

    // The four button sets listed by name gain the exclamation icon when they come without an
    // icon: MB_YESNO becomes MB_YESNO | MB_ICONEXCLAMATION. A type that brings its own icon is
    // shown unchanged, and so is the button set in the last row.
    void messageBoxType_data()
    {
        QTest::addColumn<uint>("given");
        QTest::addColumn<uint>("shown");
        QTest::addRow("MB_OK gets the exclamation") << uint(MB_OK) << uint(MB_OK | MB_ICONEXCLAMATION);
        QTest::addRow("MB_OKCANCEL gets the exclamation") << uint(MB_OKCANCEL) << uint(MB_OKCANCEL | MB_ICONEXCLAMATION);
        QTest::addRow("MB_YESNO gets the exclamation") << uint(MB_YESNO) << uint(MB_YESNO | MB_ICONEXCLAMATION);
        QTest::addRow("MB_YESNOCANCEL gets the exclamation")
            << uint(MB_YESNOCANCEL) << uint(MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        QTest::addRow("an icon of its own stays") << uint(MB_OK | MB_ICONHAND) << uint(MB_OK | MB_ICONHAND);
        QTest::addRow("a question stays") << uint(MB_YESNO | MB_ICONQUESTION) << uint(MB_YESNO | MB_ICONQUESTION);
        QTest::addRow("other button sets get none") << uint(0x2) << uint(0x2);
    }

    void messageBoxType()
    {
        QFETCH(uint, given);
        QFETCH(uint, shown);
        qntest::RecordingPresenter boxes;
        // Differs from the default answer, so the comparison shows that AfxMessageBox returns what
        // the presenter says, whichever buttons the row asks for.
        boxes.answer = IDNO;
        QCOMPARE(AfxMessageBox("text", given, 77), IDNO);
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(uint(boxes.boxes[0].type), shown);
        QCOMPARE(boxes.boxes[0].helpId, 77u);
    }

    // No presenter is installed here, so a real QMessageBox opens. The timer reads it from within
    // its event loop and then closes it with the Return key.
    void realBoxIsAModalWarningWithOneOkButton()
    {
        CTestApp app;
        app.m_strTitle = "uitest";
        CTestDlg main;
        QVERIFY(main.Create());
        app.m_pMainWnd = &main;
        QString caption, text;
        int icon = -1;
        QStringList buttons;
        bool ownerEnabledInside = true;
        QTimer::singleShot(0, [&] {
            // If the active modal widget is something else, the cast gives null and the notes keep
            // their starting values, which the checks below reject.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = int(box->icon());
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            // Must be read before the key press, because Return closes the box and the owner is
            // then enabled again.
            ownerEnabledInside = enabled(main);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(AfxMessageBox("Unable to link to module"), IDOK);
        QCOMPARE(caption, QString("uitest"));
        QCOMPARE(text, QString("Unable to link to module"));
        QCOMPARE(icon, int(QMessageBox::Warning));
        QCOMPARE(buttons, QStringList{"OK"});
        QVERIFY(!ownerEnabledInside);
        QVERIFY(enabled(main));
        app.m_pMainWnd = nullptr;
    }

    // As the platform sizes a message box: at least as wide as its caption needs in the title bar,
    // beside the window icon and the close button.
    void boxIsAsWideAsItsCaptionNeeds_data()
    {
        // The short messages leave it to the caption to set the width, while in the last row the
        // message is the longer of the two.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addRow("quistral, short text") << "quistral" << "Host not found...";
        QTest::addRow("nembrin, one letter") << "nembrin" << "x";
        QTest::addRow("long caption") << "a program with a caption longer than its message" << "Error #11002";
        QTest::addRow("long text") << "quistral"
                                   << "This function is not supported on the operating system in use on the local system.";
    }

    void boxIsAsWideAsItsCaptionNeeds()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        CTestApp app;
        app.m_strTitle = caption.toStdString().c_str();
        // Stays below any width the caption can need, so the final check fails if the box was
        // never measured.
        int width = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(AfxMessageBox(text.toStdString().c_str()), IDOK);
        // The caption in the bold title font, and a button's room each for the window icon and the
        // minimize, maximize and close buttons.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int button = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // A caption of 90 pixels and a title bar 20 pixels high need 90 + 4 * 20 = 170 pixels.
        const int needed = QFontMetrics(titleFont).horizontalAdvance(caption) + 4 * button;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 pixels wide, the caption needs %2").arg(width).arg(needed)));
    }

    void captionWithoutATitleIsTheProgramName_data()
    {
        QTest::addColumn<bool>("withApp");
        QTest::addRow("application without a title") << true;
        QTest::addRow("no application") << false;
    }

    void captionWithoutATitleIsTheProgramName()
    {
        QFETCH(bool, withApp);
        qntest::RecordingPresenter boxes;
        // A pointer lets one test body run with and without an application object. Neither row
        // sets a title, so both must fall back to Qt's application name.
        std::unique_ptr<CTestApp> app;
        if (withApp)
            app = std::make_unique<CTestApp>();
        AfxMessageBox("x");
        QCOMPARE(QString::fromStdString(boxes.boxes.at(0).caption), QCoreApplication::applicationName());
    }
};

QTEST_MAIN(TestModalDialog)
#include "modal_test.moc"
