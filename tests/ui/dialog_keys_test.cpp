// The dialog manager's keys on the test template: Tab order, Enter, Escape and the close box, radio groups, F1.
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

using qntest::control;
using qntest::focusedControlId;
using qntest::pressKey;

// Sends keys, clicks and close requests to a dialog built from the test template, then checks
// where the focus went, which commands were recorded and whether the dialog ended. Each test
// creates its own CTestDlg, brings it into the starting state, sends the input and reads the
// recorded commands, okCount, cancelCount and ModalResult. A modal result of -1 stands for a
// dialog that is still open. The starting focus is usually verified before the key is sent, so
// that a wrong start is not mistaken for a wrong move.
class TestDialogKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    // Runs after each row, when the test's local dialog has already been destroyed.
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    // No SetFocus here: Create alone must place the focus. Other tests rely on this and send their
    // first key without choosing a control.
    void firstFocusGoesToTheFirstTabStop()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QCOMPARE(focusedControlId(dlg), IDC_T_NAME);
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("changeId");  // a control changed before the keys: 0 for none
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        QTest::addRow("forward to the next stop") << IDC_T_NAME << false << 1 << 0 << "" << IDC_T_ADDRESS;
        // The disabled edit and the one that is no tab stop lie between these two, so a single
        // press has to pass over both.
        QTest::addRow("skips disabled and non-stop edits") << IDC_T_RESULT << false << 1 << 0 << "" << IDC_T_GO;
        QTest::addRow("wraps forward") << IDCANCEL << false << 1 << 0 << "" << IDC_T_NAME;
        QTest::addRow("wraps backward") << IDC_T_NAME << true << 1 << 0 << "" << IDCANCEL;
        QTest::addRow("backward skips disabled") << IDC_T_GO << true << 1 << 0 << "" << IDC_T_RESULT;
        // Seven presses lead back to the start, so the template has seven places where Tab stops.
        // Adding or removing a tab stop changes the 7 in this row and in the next.
        QTest::addRow("a full round comes back") << IDC_T_NAME << false << 7 << 0 << "" << IDC_T_NAME;
        QTest::addRow("a full round backward comes back") << IDC_T_LIST << true << 7 << 0 << "" << IDC_T_LIST;
        QTest::addRow("skips a control disabled at run time")
            << IDC_T_ADDRESS << false << 1 << IDC_T_RESULT << "disable" << IDC_T_GO;
        // The counterpart of the row that skips disabled edits: once enabled, the edit becomes the
        // next stop after IDC_T_RESULT, ahead of IDC_T_GO.
        QTest::addRow("reaches a control enabled at run time")
            << IDC_T_RESULT << false << 1 << IDC_T_DISABLED << "enable" << IDC_T_DISABLED;
        QTest::addRow("skips a hidden control") << IDC_T_NAME << false << 1 << IDC_T_ADDRESS << "hide" << IDC_T_RESULT;
    }

    void tabOrder()
    {
        QFETCH(int, start);
        QFETCH(bool, backwards);
        QFETCH(int, presses);
        QFETCH(int, changeId);
        QFETCH(QString, change);
        QFETCH(int, expected);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // The change is made after Create, so the Tab order has to follow the current state of the
        // controls and not just the template's styles.
        if (changeId) {
            CWnd* changed = dlg.GetDlgItem(changeId);
            QVERIFY(changed);
            if (change == "disable")
                changed->EnableWindow(FALSE);
            else if (change == "enable")
                changed->EnableWindow(TRUE);
            else
                changed->ShowWindow(SW_HIDE);
        }
        dlg.GetDlgItem(start)->SetFocus();
        QCOMPARE(focusedControlId(dlg), start);
        for (int i = 0; i < presses; ++i)
            pressKey(dlg, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(focusedControlId(dlg), expected);
        // Moving the focus must not press anything, even when it passes over or lands on a button.
        QVERIFY(dlg.commands.empty());
    }

    // Qt reports Shift+Tab as Key_Backtab on real keyboards, while tabOrder sends Key_Tab with
    // Shift; both forms must work. The focus starts on the first stop, so one step back wraps to
    // IDCANCEL.
    void backtabKeyMovesBackward()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        pressKey(dlg, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedControlId(dlg), IDCANCEL);
    }

    void tabSelectsTheWholeTextOfAnEdit()
    {
        CTestDlg dlg;
        dlg.m_strResult = "02 - 1a - 0b - ff - 00 - 7e";
        QVERIFY(dlg.Create());
        // Starts one stop earlier, so that the edit gets the focus through Tab. Setting the focus
        // on it directly would not show what the key does.
        dlg.GetDlgItem(IDC_T_ADDRESS)->SetFocus();
        pressKey(dlg, Qt::Key_Tab);
        auto* result = qobject_cast<QLineEdit*>(control(dlg, IDC_T_RESULT));
        QVERIFY(result);
        QCOMPARE(result->selectedText(), QString("02 - 1a - 0b - ff - 00 - 7e"));
    }

    // The last four columns describe the outcome. OK and Cancel are counted apart from the other
    // commands, so the rows that end the dialog expect an empty command list.
    void enter_data()
    {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<int>("focusId");
        QTest::addColumn<bool>("disableGo");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<int>("okCount");
        QTest::addColumn<int>("cancelCount");
        QTest::addColumn<int>("result");
        QTest::addRow("default button from an edit")
            << int(IDD_TEST) << IDC_T_NAME << false << QList<int>{IDC_T_GO} << 0 << 0 << -1;
        // A radio button does not take Enter for itself; the key goes on to the default button.
        QTest::addRow("default button from a radio button")
            << int(IDD_TEST) << IDC_T_ONE << false << QList<int>{IDC_T_GO} << 0 << 0 << -1;
        QTest::addRow("focused push button")
            << int(IDD_TEST) << IDC_T_OTHER << false << QList<int>{IDC_T_OTHER} << 0 << 0 << -1;
        QTest::addRow("focused cancel button")
            << int(IDD_TEST) << int(IDCANCEL) << false << QList<int>{} << 0 << 1 << IDCANCEL;
        // A disabled default button swallows the key: the dialog must not fall back to IDOK, so
        // okCount stays 0 and the dialog stays open.
        QTest::addRow("disabled default button presses nothing")
            << int(IDD_TEST) << IDC_T_NAME << true << QList<int>{} << 0 << 0 << -1;
        // With no default button in the template, Enter counts as OK and ends the dialog with
        // IDOK.
        QTest::addRow("no default button sends IDOK")
            << int(IDD_TEST_NODEFAULT) << IDC_T_NAME << false << QList<int>{} << 1 << 0 << IDOK;
        QTest::addRow("focused push button without a default")
            << int(IDD_TEST_NODEFAULT) << IDC_T_OTHER << false << QList<int>{IDC_T_OTHER} << 0 << 0 << -1;
    }

    void enter()
    {
        QFETCH(int, templateId);
        QFETCH(int, focusId);
        QFETCH(bool, disableGo);
        QFETCH(QList<int>, commands);
        QFETCH(int, okCount);
        QFETCH(int, cancelCount);
        QFETCH(int, result);
        // Braces are needed: with parentheses this line would declare a function that takes a UINT
        // named templateId.
        CTestDlg dlg{UINT(templateId)};
        // Only the full template has its controls bound to members; the one without a default
        // button is run unbound.
        dlg.m_bindControls = templateId == int(IDD_TEST);
        QVERIFY(dlg.Create());
        if (disableGo)
            dlg.GetDlgItem(IDC_T_GO)->EnableWindow(FALSE);
        dlg.GetDlgItem(focusId)->SetFocus();
        QCOMPARE(focusedControlId(dlg), focusId);
        pressKey(dlg, Qt::Key_Return);
        QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), commands);
        QCOMPARE(dlg.okCount, okCount);
        QCOMPARE(dlg.cancelCount, cancelCount);
        QCOMPARE(dlg.ModalResult(), result);
        // The window must be hidden exactly when a result has been set, which ties the visible
        // state to ModalResult.
        QCOMPARE(qntest::widgetOf(dlg)->isVisible(), result == -1);
    }

    // Covers only the look of the buttons; which button Enter really presses is tested in enter.
    void defaultLookFollowsTheFocus_data()
    {
        QTest::addColumn<int>("focusId");
        QTest::addColumn<int>("shownDefault");  // the push button drawn as the default
        QTest::addRow("an edit leaves it on the default button") << IDC_T_NAME << IDC_T_GO;
        QTest::addRow("a focused push button takes it") << IDC_T_OTHER << IDC_T_OTHER;
        QTest::addRow("the cancel button takes it") << int(IDCANCEL) << int(IDCANCEL);
        QTest::addRow("a radio button gives it back") << IDC_T_ONE << IDC_T_GO;
    }

    void defaultLookFollowsTheFocus()
    {
        QFETCH(int, focusId);
        QFETCH(int, shownDefault);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // The look follows the application's focus, which only an active window has.
        qntest::widgetOf(dlg)->activateWindow();
        // Activation is up to the window system and may arrive late, so the test waits for it
        // before moving the focus.
        QVERIFY(QTest::qWaitForWindowActive(qntest::widgetOf(dlg)));
        // From another button first, so that giving the look back is shown too.
        dlg.GetDlgItem(IDC_T_OTHER)->SetFocus();
        dlg.GetDlgItem(focusId)->SetFocus();
        QCOMPARE(focusedControlId(dlg), focusId);
        // All three push buttons are checked, so exactly one may carry the look: a button that
        // failed to give it up is caught as well as one that failed to take it.
        for (int id : {IDC_T_GO, IDC_T_OTHER, int(IDCANCEL)}) {
            auto* button = qobject_cast<QPushButton*>(qntest::widgetOf(*dlg.GetDlgItem(id)));
            QVERIFY(button);
            QVERIFY2(button->isDefault() == (id == shownDefault), qPrintable(QString::number(id)));
        }
    }

    // sysCommands tells the two routes apart. Escape cancels directly and records nothing, while
    // the close box, Alt+F4 and the close command pass through SC_CLOSE first.
    void endingKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("disableCancel");
        QTest::addColumn<int>("cancelCount");
        QTest::addColumn<QList<UINT>>("sysCommands");
        QTest::addRow("escape") << "escape" << false << 1 << QList<UINT>{};
        QTest::addRow("close box") << "close" << false << 1 << QList<UINT>{SC_CLOSE};
        QTest::addRow("alt+f4") << "altf4" << false << 1 << QList<UINT>{SC_CLOSE};
        QTest::addRow("close command") << "sysclose" << false << 1 << QList<UINT>{SC_CLOSE};
        QTest::addRow("escape with Cancel disabled") << "escape" << true << 0 << QList<UINT>{};
        // The SC_CLOSE still arrives and is recorded, but with Cancel disabled it goes no further:
        // cancelCount stays 0 and the window stays visible.
        QTest::addRow("close box with Cancel disabled") << "close" << true << 0 << QList<UINT>{SC_CLOSE};
    }

    void endingKeys()
    {
        QFETCH(QString, how);
        QFETCH(bool, disableCancel);
        QFETCH(int, cancelCount);
        QFETCH(QList<UINT>, sysCommands);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        if (disableCancel)
            dlg.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        QWidget* top = qntest::widgetOf(dlg);
        // The branches below end in the close command, so a new value in the how column needs a
        // branch of its own or it will be sent as SC_CLOSE.
        if (how == "escape")
            pressKey(dlg, Qt::Key_Escape);
        else if (how == "close")
            top->close();
        else if (how == "altf4")
            pressKey(dlg, Qt::Key_F4, Qt::AltModifier);
        else
            dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        QCOMPARE(dlg.cancelCount, cancelCount);
        // One cancel gives IDCANCEL; none leaves the result at -1, meaning that the dialog is
        // still running.
        QCOMPARE(dlg.ModalResult(), cancelCount ? IDCANCEL : -1);
        QCOMPARE(top->isVisible(), cancelCount == 0);
        QCOMPARE(QList<UINT>(dlg.sysCommands.begin(), dlg.sysCommands.end()), sysCommands);
        QCOMPARE(dlg.okCount, 0);
    }

    // Of the three radio buttons only IDC_T_ONE shows up in the recorded commands. Rows that land
    // on IDC_T_TWO or IDC_T_THREE therefore expect an empty list, although the selection changes
    // there too.
    void radioArrows_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("disabledId");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("commands");
        QTest::addRow("down to the next") << IDC_T_ONE << int(Qt::Key_Down) << 0 << IDC_T_TWO << QList<int>{};
        QTest::addRow("right to the next") << IDC_T_TWO << int(Qt::Key_Right) << 0 << IDC_T_THREE << QList<int>{};
        // From the first button, up goes round to the last, so the arrows stay inside the group
        // and do not reach the control before it.
        QTest::addRow("up wraps to the last") << IDC_T_ONE << int(Qt::Key_Up) << 0 << IDC_T_THREE << QList<int>{};
        QTest::addRow("down wraps to the first")
            << IDC_T_THREE << int(Qt::Key_Down) << 0 << IDC_T_ONE << QList<int>{IDC_T_ONE};
        QTest::addRow("left to the first") << IDC_T_TWO << int(Qt::Key_Left) << 0 << IDC_T_ONE << QList<int>{IDC_T_ONE};
        // With the second button disabled, one press goes from the first to the third.
        QTest::addRow("skips a disabled button")
            << IDC_T_ONE << int(Qt::Key_Down) << IDC_T_TWO << IDC_T_THREE << QList<int>{};
    }

    void radioArrows()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, disabledId);
        QFETCH(int, expected);
        QFETCH(QList<int>, commands);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Checks the starting button without recording a command, so whatever is in the list at
        // the end comes from the arrow key.
        dlg.CheckRadioButton(IDC_T_ONE, IDC_T_THREE, start);
        if (disabledId)
            dlg.GetDlgItem(disabledId)->EnableWindow(FALSE);
        dlg.GetDlgItem(start)->SetFocus();
        pressKey(dlg, Qt::Key(key));
        QCOMPARE(focusedControlId(dlg), expected);
        // The arrow must move the check mark together with the focus, and leave just one button of
        // the group checked.
        for (int id : {IDC_T_ONE, IDC_T_TWO, IDC_T_THREE})
            QCOMPARE(dlg.IsDlgButtonChecked(id), id == expected ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
        QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), commands);
    }

    void clickedRadioClearsTheOthersOfItsGroup()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.CheckRadioButton(IDC_T_ONE, IDC_T_THREE, IDC_T_ONE);
        QVERIFY(dlg.commands.empty());  // CheckRadioButton notifies nobody
        auto* two = qobject_cast<QAbstractButton*>(control(dlg, IDC_T_TWO));
        QVERIFY(two);
        // click() goes through the button as a user's click does, unlike CheckRadioButton above.
        two->click();
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_ONE), UINT(BST_UNCHECKED));
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_CHECKED));
        two->click();  // clicking the checked button keeps it checked
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_CHECKED));
        qobject_cast<QAbstractButton*>(control(dlg, IDC_T_ONE))->click();
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_UNCHECKED));
        // Three clicks were made but only the one on IDC_T_ONE is recorded, the same as with the
        // arrow keys.
        QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), QList<int>{IDC_T_ONE});
    }

    // The down arrow moves between radio buttons, but an edit keeps it. The focus is on IDC_T_NAME
    // from Create on, so none is set here.
    void arrowsInAnEditStayInTheEdit()
    {
        CTestDlg dlg;
        dlg.m_strName = "abc";
        QVERIFY(dlg.Create());
        pressKey(dlg, Qt::Key_Down);
        QCOMPARE(focusedControlId(dlg), IDC_T_NAME);
    }

    // The static itself cannot take the focus, so its letter leads to the control after it. The
    // last two rows are the counterparts: a letter that no static marks, and the right letter
    // without Alt, both leave the focus where it was.
    void staticMnemonicFocusesTheNextControl_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::addRow("Alt+N from another control") << IDCANCEL << int(Qt::Key_N) << int(Qt::AltModifier) << IDC_T_NAME;
        // The focus is already on the target and must stay there, not move on to the control after
        // it.
        QTest::addRow("Alt+N when already there") << IDC_T_NAME << int(Qt::Key_N) << int(Qt::AltModifier) << IDC_T_NAME;
        QTest::addRow("a letter no static marks") << IDCANCEL << int(Qt::Key_Q) << int(Qt::AltModifier) << int(IDCANCEL);
        QTest::addRow("N without Alt") << int(IDCANCEL) << int(Qt::Key_N) << int(Qt::NoModifier) << int(IDCANCEL);
    }

    void staticMnemonicFocusesTheNextControl()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.GetDlgItem(start)->SetFocus();
        pressKey(dlg, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(focusedControlId(dlg), expected);
        // The mnemonic only moves the focus. The rows that stay on IDCANCEL also show that the
        // keys do not press the focused button.
        QVERIFY(dlg.commands.empty());
        QCOMPARE(dlg.cancelCount, 0);
    }

    // Only F1 by itself asks for help; each modifier on its own is enough to stop it.
    void helpKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shown");
        QTest::addRow("F1") << int(Qt::NoModifier) << true;
        QTest::addRow("Shift+F1") << int(Qt::ShiftModifier) << false;
        QTest::addRow("Ctrl+F1") << int(Qt::ControlModifier) << false;
        QTest::addRow("Alt+F1") << int(Qt::AltModifier) << false;
    }

    void helpKey()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, shown);
        // Set up before anything can open a message box, so that boxes are recorded here instead
        // of waiting for a user.
        qntest::RecordingPresenter boxes;
        // Declared before the dialog, so it is destroyed after it and outlives the window it
        // points to as its main window.
        CTestApp app;
        app.m_strHelpFilePath = "/opt/test/uitest.hlp";
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        app.m_pMainWnd = &dlg;
        pressKey(dlg, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(boxes.boxes.size(), std::size_t(shown ? 1 : 0));
        if (shown) {
            // The full path must appear in the message; on failure the actual text is printed.
            QVERIFY2(boxes.boxes[0].text.find("/opt/test/uitest.hlp") != std::string::npos, boxes.boxes[0].text.c_str());
            QCOMPARE(boxes.boxes[0].owner, dlg.m_hWnd);
        }
        QVERIFY(dlg.commands.empty());
        // Cleared while the dialog still exists, because dlg is destroyed before app and the
        // pointer would otherwise dangle in between.
        app.m_pMainWnd = nullptr;
    }

    // The same key as the first row of helpKey, but with no CTestApp created: F1 must then do
    // nothing, neither show a box nor fail.
    void helpWithoutAnApplicationEntryShowsNothing()
    {
        qntest::RecordingPresenter boxes;
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        pressKey(dlg, Qt::Key_F1);
        QVERIFY(boxes.boxes.empty());
    }
};

// Supplies main with a QApplication; the moc file below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestDialogKeys)
#include "dialog_keys_test.moc"
