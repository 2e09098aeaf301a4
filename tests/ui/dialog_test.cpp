// CDialog on the test template: data exchange, command routing through the maps, the system menu.
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Binds a control the template does not have.
class CBrokenDlg : public CDialog {
public:
    // Uses the ordinary test template, so Create finds its dialog and the exchange is the only
    // step that can fail.
    CBrokenDlg() : CDialog(IDD_TEST) {}
    CString m_strMissing;

protected:
    // Replaces the whole exchange, so the missing control is the only thing it meets. Loading and
    // saving both run through this one line, which lets a test see the failure in either
    // direction.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 4242, m_strMissing); }
};

// The cast gives null when the control is not a line edit. Callers use the result at once, so they
// must pass the identifier of an edit.
QLineEdit* edit(const CWnd& dlg, int id)
{
    return qobject_cast<QLineEdit*>(qntest::control(dlg, id));
}

// Looks the popup up by its object name among the dialog's descendants. Null means that no menu
// has been built; a menu that is found may still be hidden, so callers that care also ask
// isVisible().
QMenu* openMenu(const CWnd& dlg)
{
    return qntest::widgetOf(dlg)->findChild<QMenu*>(QStringLiteral("sysmenu"));
}

// Returns the first action that carries the command, or null. Separators are passed over first,
// because an action without data reads as 0 and would match a search for identifier 0.
QAction* menuAction(QMenu* menu, UINT id)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot
// named like it, which then runs once per row on dialogs it creates itself.
class TestDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    // Runs after every test and every data row, when the test's local dialogs have already been
    // destroyed. A window left open is thus reported against the row that left it.
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void updateDataMovesEveryBoundString_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addRow("edit") << IDC_T_NAME << "host-7.example";
        QTest::addRow("read-only edit") << IDC_T_RESULT << "02 - 1a - 0b - ff - 00 - 7e";
        QTest::addRow("edit without a tab stop") << IDC_T_NOSTOP << "10.0.0.1";
        QTest::addRow("empty text") << IDC_T_NAME << "";
        // The outer spaces must not be trimmed, and the line feed has to survive as a character
        // although the control is a single-line edit.
        QTest::addRow("text with spaces and a line feed") << IDC_T_RESULT << "  a\nb  ";
        QTest::addRow("utf-8 text") << IDC_T_NOSTOP << QString::fromUtf8("n\u00e4me");
    }

    void updateDataMovesEveryBoundString()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        CTestDlg dlg;
        // The three starting texts differ, so a text loaded into the wrong edit shows. They are
        // all two characters long, which lets the length check below use one number for whichever
        // members the row leaves alone.
        dlg.m_strName = "n0";
        dlg.m_strResult = "r0";
        dlg.m_strNoStop = "s0";
        // The members must be filled before this call: the dialog's first exchange runs inside
        // Create and loads them into the edits.
        QVERIFY(dlg.Create());
        QCOMPARE(edit(dlg, IDC_T_NAME)->text(), QString("n0"));
        QCOMPARE(edit(dlg, IDC_T_RESULT)->text(), QString("r0"));
        QCOMPARE(edit(dlg, IDC_T_NOSTOP)->text(), QString("s0"));
        CString* members[] = {&dlg.m_strName, &dlg.m_strResult, &dlg.m_strNoStop};
        // Whatever is neither the name nor the result falls through to the third member, so a row
        // for another control needs its own branch here.
        CString* member = id == IDC_T_NAME ? members[0] : id == IDC_T_RESULT ? members[1] : members[2];

        // Screen to members.
        edit(dlg, id)->setText(text);
        QVERIFY(dlg.UpdateData(TRUE));
        // fromStdString decodes UTF-8, so the row with the umlaut passes only if the member holds
        // the two bytes C3 A4 for that one character.
        QCOMPARE(QString::fromStdString(member->str()), text);
        for (CString* other : members)
            if (other != member)
                QCOMPARE(other->GetLength(), 2);  // the others read back what they showed

        // Members to screen.
        *member = "changed";
        // An intermediate text is loaded first because the edit already shows the row's text.
        // Without it the second load below would have nothing to change and would prove nothing.
        QVERIFY(dlg.UpdateData(FALSE));
        QCOMPARE(edit(dlg, id)->text(), QString("changed"));
        *member = text.toStdString().c_str();
        QVERIFY(dlg.UpdateData(FALSE));
        QCOMPARE(edit(dlg, id)->text(), text);
    }

    void loadingLeavesAnUnchangedTextAlone()
    {
        CTestDlg dlg;
        dlg.m_strName = "abcdef";
        QVERIFY(dlg.Create());
        QLineEdit* name = edit(dlg, IDC_T_NAME);
        // Two characters from position 1 of "abcdef" are "bc". The selection serves as a marker:
        // QLineEdit drops it whenever its text is set.
        name->setSelection(1, 2);
        QVERIFY(dlg.UpdateData(FALSE));
        QCOMPARE(name->selectedText(), QString("bc"));  // a set text would have dropped the selection
        // Differs from the shown text in the last character only, at the same length, so comparing
        // lengths or the start of the text would not be enough to notice the change.
        dlg.m_strName = "abcdeg";
        QVERIFY(dlg.UpdateData(FALSE));
        QCOMPARE(name->selectedText(), QString());
    }

    void controlWrappersAttachOnTheFirstExchange()
    {
        CTestDlg dlg;
        QVERIFY(!dlg.m_list.m_hWnd);
        QVERIFY(dlg.Create());
        QVERIFY(dlg.m_list.m_hWnd);
        // The pointers must be the addresses of the dialog's own members. Code that looks a
        // control up by identifier then works on the same object as code that uses the member.
        QCOMPARE(dlg.GetDlgItem(IDC_T_LIST), static_cast<CWnd*>(&dlg.m_list));
        QCOMPARE(dlg.GetDlgItem(IDC_T_ADDRESS), static_cast<CWnd*>(&dlg.m_address));
        const HWND first = dlg.m_list.m_hWnd;
        // The second exchange meets wrappers that already hold their windows and must leave them
        // as they are. A plain second Attach would be refused, as aWindowTakesOneWrapper shows.
        QVERIFY(dlg.UpdateData(TRUE));
        QCOMPARE(dlg.m_list.m_hWnd, first);
        QCOMPARE(dlg.m_list.GetDlgCtrlID(), IDC_T_LIST);
        QCOMPARE(dlg.m_list.GetParent(), static_cast<CWnd*>(&dlg));
    }

    // Attach returns false, and leaves the wrapper as it was, in three cases: the window already
    // has a wrapper, the handle is null, or the wrapper already holds a window.
    void aWindowTakesOneWrapper()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CListBox other;
        QVERIFY(!other.Attach(dlg.m_list.m_hWnd));  // already the dialog's member
        QVERIFY(!other.m_hWnd);
        QVERIFY(!other.Attach(nullptr));
        // Detach hands the handle back and clears the member, which frees the window for another
        // wrapper. The window itself lives on, as the lookup and the added line below confirm.
        const HWND list = dlg.m_list.Detach();
        QVERIFY(list);
        QVERIFY(!dlg.m_list.m_hWnd);
        QVERIFY(other.Attach(list));
        QCOMPARE(dlg.GetDlgItem(IDC_T_LIST), static_cast<CWnd*>(&other));
        QCOMPARE(other.AddString("line"), 0);
        QVERIFY(!other.Attach(list));  // a wrapper holds one window
        // Locals are destroyed in reverse order, so this wrapper goes before the dialog. It gives
        // the window up first, while the dialog still exists.
        other.Detach();
    }

    void wrappersLetGoWhenTheDialogGoes()
    {
        // Declared outside the inner block so that it outlives the dialog and can be examined
        // afterwards.
        CListBox list;
        {
            CTestDlg dlg;
            QVERIFY(dlg.Create());
            // This edit is bound by its text only, so no member holds its window and Attach
            // succeeds. The wrapper's class need not match the control: a CListBox takes an edit
            // here.
            QVERIFY(list.Attach(dlg.GetDlgItem(IDC_T_NOSTOP)->m_hWnd));
            QVERIFY(dlg.m_address.m_hWnd);
            dlg.EndDialog(IDOK);
        }
        QVERIFY(!list.m_hWnd);
    }

    void exchangeWithAMissingControlFails()
    {
        // Must exist before Create, because the first message box already appears during the
        // exchange that runs inside it.
        qntest::RecordingPresenter boxes;
        CBrokenDlg dlg;
        // OnInitDialog's exchange fails, which ends the dialog with -1 before it is ever shown.
        QVERIFY(dlg.Create());
        QCOMPARE(dlg.ModalResult(), -1);
        QCOMPARE(boxes.texts(), std::vector<std::string>{"Internal application error."});
        QVERIFY(!qntest::widgetOf(dlg)->isVisible());
        QVERIFY(!dlg.UpdateData(TRUE));
        // One box came from Create and one from the explicit UpdateData, so each failed exchange
        // reports itself once.
        QCOMPARE(boxes.boxes.size(), 2u);
        QVERIFY(!dlg.IsWindowVisible());
    }

    void controlClicks_data()
    {
        // The three lists are the commands recorded by a plain CTestDlg, by the base part of the
        // derived dialog, and by the derived dialog's own handlers. An empty list means that the
        // handler must not run.
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("base");
        QTest::addColumn<QList<int>>("derivedBase");
        QTest::addColumn<QList<int>>("derivedOwn");
        QTest::addRow("mapped in both: the derived entry wins")
            << IDC_T_GO << QList<int>{IDC_T_GO} << QList<int>{} << QList<int>{IDC_T_GO};
        // No entry in the derived map, so the lookup goes on to the base map and the base handler
        // runs for both dialogs.
        QTest::addRow("mapped in the base only") << IDC_T_OTHER << QList<int>{IDC_T_OTHER}
                                                 << QList<int>{IDC_T_OTHER} << QList<int>{};
        QTest::addRow("mapped radio button") << IDC_T_ONE << QList<int>{IDC_T_ONE} << QList<int>{IDC_T_ONE}
                                             << QList<int>{};
        QTest::addRow("unmapped radio button") << IDC_T_THREE << QList<int>{} << QList<int>{} << QList<int>{};
    }

    void controlClicks()
    {
        QFETCH(int, id);
        QFETCH(QList<int>, base);
        QFETCH(QList<int>, derivedBase);
        QFETCH(QList<int>, derivedOwn);
        {
            CTestDlg dlg;
            QVERIFY(dlg.Create());
            qobject_cast<QAbstractButton*>(qntest::control(dlg, id))->click();
            QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), base);
            // A click on an ordinary control must not end up in the OK or Cancel handlers as well.
            QCOMPARE(dlg.okCount + dlg.cancelCount, 0);
        }
        CDerivedTestDlg derived;
        QVERIFY(derived.Create());
        qobject_cast<QAbstractButton*>(qntest::control(derived, id))->click();
        QCOMPARE(QList<int>(derived.commands.begin(), derived.commands.end()), derivedBase);
        QCOMPARE(QList<int>(derived.derivedCommands.begin(), derived.derivedCommands.end()), derivedOwn);
    }

    void okAndCancelCommandsReachTheVirtuals_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("okCount");
        QTest::addColumn<int>("cancelCount");
        QTest::addRow("IDOK") << IDOK << 1 << 0;
        QTest::addRow("IDCANCEL") << IDCANCEL << 0 << 1;
    }

    void okAndCancelCommandsReachTheVirtuals()
    {
        QFETCH(int, command);
        QFETCH(int, okCount);
        QFETCH(int, cancelCount);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        edit(dlg, IDC_T_NAME)->setText("typed");
        // The low word carries the command and the high word the notification, as for a real
        // button click. BN_CLICKED is 0, so the packed value is 1 for IDOK and 2 for IDCANCEL.
        dlg.SendMessage(WM_COMMAND, MAKELONG(WORD(command), BN_CLICKED), 0);
        QCOMPARE(dlg.okCount, okCount);
        QCOMPARE(dlg.cancelCount, cancelCount);
        QCOMPARE(dlg.ModalResult(), command);
        // Compares two truth values, so one line serves both rows: after IDCANCEL the member must
        // not hold the typed text.
        QCOMPARE(dlg.m_strName == "typed", command == IDOK);  // only OK saves the screen
        QVERIFY(!qntest::widgetOf(dlg)->isVisible());
    }

    void systemMenuStartsWithTheStandardItems()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        QVERIFY(menu);
        // Repeated calls return the same object, so items appended through one pointer are there
        // at the next fetch.
        QCOMPARE(dlg.GetSystemMenu(FALSE), menu);
        struct Item {
            UINT id;
            const char* text;
            bool grayed;
        };
        // Rows stand in menu order, and the index is the position. The separator is the row with
        // identifier 0 and no text, at position 5.
        const Item items[] = {{SC_RESTORE, "&Restore", true}, {SC_MOVE, "&Move", false},
                              {SC_SIZE, "&Size", true},       {SC_MINIMIZE, "Mi&nimize", true},
                              {SC_MAXIMIZE, "Ma&ximize", true}, {0, "", false},
                              {SC_CLOSE, "&Close\tAlt+F4", false}};
        QCOMPARE(menu->GetMenuItemCount(), UINT(std::size(items)));
        for (int i = 0; i < int(std::size(items)); ++i) {
            QCOMPARE(menu->GetMenuItemID(i), items[i].id);
            CString text;
            menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
            QCOMPARE(text.str(), std::string(items[i].text));
            // A separator has no command to look up, so its state is read by position after the
            // loop.
            if (items[i].id)
                QCOMPARE((menu->GetMenuState(items[i].id, MF_BYCOMMAND) & MF_GRAYED) != 0, items[i].grayed);
        }
        QCOMPARE(menu->GetMenuState(5, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
        // An unknown command gives a value with all bits set. Masked with MF_GRAYED it would look
        // like a grayed item, so callers have to compare with UINT(-1) first.
        QCOMPARE(menu->GetMenuState(0x1234, MF_BYCOMMAND), UINT(-1));
    }

    void noSystemMenuWithoutTheStyle()
    {
        CTestDlg dlg{IDD_TEST_MINIMIZE};
        dlg.m_bindControls = false;
        QVERIFY(dlg.Create());
        QVERIFY(!dlg.GetSystemMenu(FALSE));
        qntest::pressKey(dlg, Qt::Key_Space, Qt::AltModifier);
        // Checks that no menu was built at all, which is stricter than finding it hidden.
        QVERIFY(!openMenu(dlg));
    }

    void minimizedWindowEnablesRestore()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // The Minimize item is grayed on this dialog, yet the command works when sent directly:
        // graying limits what can be chosen from the menu, not what the window obeys.
        dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        QVERIFY(dlg.IsIconic());
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        QCOMPARE(menu->GetMenuState(SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
        dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        QVERIFY(!dlg.IsIconic());
        menu = dlg.GetSystemMenu(FALSE);  // the states follow the window when the menu is fetched
        QCOMPARE(menu->GetMenuState(SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    }

    void openingTheSystemMenu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        QTest::addRow("alt+space") << "alt+space" << true;
        QTest::addRow("right-click outside the controls") << "right-click dialog" << true;
        QTest::addRow("right-click on a control") << "right-click control" << false;
        QTest::addRow("left-click outside the controls") << "left-click dialog" << false;
        QTest::addRow("space alone") << "space" << false;
    }

    void openingTheSystemMenu()
    {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QWidget* top = qntest::widgetOf(dlg);
        const QPoint empty(top->width() - 3, top->height() - 3);
        // Three pixels in from the bottom right corner must be bare dialog. If a control covered
        // the point, the rows for clicks outside the controls would test something else.
        QVERIFY(!top->childAt(empty));
        // Any text not named in this chain ends in the last branch as a plain space, so a new way
        // of opening needs a branch of its own.
        if (how == "alt+space")
            qntest::pressKey(dlg, Qt::Key_Space, Qt::AltModifier);
        else if (how == "right-click dialog")
            QTest::mouseClick(top, Qt::RightButton, {}, empty);
        else if (how == "right-click control")
            QTest::mouseClick(qntest::control(dlg, IDC_T_OTHER), Qt::RightButton);
        else if (how == "left-click dialog")
            QTest::mouseClick(top, Qt::LeftButton, {}, empty);
        else
            QTest::keyClick(top, Qt::Key_Space);
        QMenu* menu = openMenu(dlg);
        // A menu that was never built and one that is hidden both count as not open.
        QCOMPARE(menu != nullptr && menu->isVisible(), opens);
        if (menu)
            menu->close();
    }

    void choosingAnItemSendsItsCommand_data()
    {
        QTest::addColumn<UINT>("id");
        QTest::addColumn<bool>("appended");
        QTest::addRow("an appended item") << UINT(0x0010) << true;
        QTest::addRow("move") << UINT(SC_MOVE) << false;
        QTest::addRow("close") << UINT(SC_CLOSE) << false;
    }

    void choosingAnItemSendsItsCommand()
    {
        QFETCH(UINT, id);
        QFETCH(bool, appended);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        // The seven standard items take positions 0 to 6, so this separator lands at 7 and the
        // next item at 8, which makes nine in all.
        QVERIFY(menu->AppendMenu(MF_SEPARATOR));
        QVERIFY(menu->AppendMenu(MF_STRING, 0x0010, "&About Test..."));
        QCOMPARE(menu->GetMenuItemCount(), 9u);
        QCOMPARE(menu->GetMenuItemID(7), 0u);
        QCOMPARE(menu->GetMenuItemID(8), 0x0010u);

        qntest::pressKey(dlg, Qt::Key_Space, Qt::AltModifier);
        QMenu* shown = openMenu(dlg);
        QVERIFY(shown);
        QAction* action = menuAction(shown, id);
        QVERIFY(action);
        if (appended)
            QCOMPARE(action->text(), QString("&About Test..."));
        action->trigger();
        // Alt+Space itself arrives as SC_KEYMENU first.
        QCOMPARE(QList<UINT>(dlg.sysCommands.begin(), dlg.sysCommands.end()), (QList<UINT>{SC_KEYMENU, id}));
        // Close ends in the dialog's cancel handler; the other commands must leave it alone.
        QCOMPARE(dlg.cancelCount, id == SC_CLOSE ? 1 : 0);
        QVERIFY(!shown->isVisible());
    }

    void grayedItemsCannotBeChosen()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        qntest::pressKey(dlg, Qt::Key_Space, Qt::AltModifier);
        QMenu* shown = openMenu(dlg);
        QVERIFY(shown);
        // Asks the Qt actions rather than the CMenu, so it shows that the grayed state reaches the
        // menu the user sees.
        for (UINT id : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
            QVERIFY(!menuAction(shown, id)->isEnabled());
        QVERIFY(menuAction(shown, SC_MOVE)->isEnabled());
        shown->close();
    }

    void revertingRestoresTheStandardMenu()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 0x0020, "Extra");
        // With TRUE the call throws the changes away and returns null, so its result must not be
        // used as a menu. The next fetch finds seven items again, not eight.
        QVERIFY(!dlg.GetSystemMenu(TRUE));
        QCOMPARE(dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), 7u);
    }
};

// The Q_OBJECT class is defined in this source file, so its generated code has to be included
// here, after the class.
QTEST_MAIN(TestDialog)
#include "dialog_test.moc"
