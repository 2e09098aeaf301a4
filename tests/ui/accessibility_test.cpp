// Accessible roles, names and states of the test template's controls, read in-process through
// Qt's accessibility interfaces; and the mnemonic marks a spoken text drops.
#include "platform/ui/qt/accessibility.h"
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// Builds the test dialog afresh for a check, asks Qt for the accessible interface of one of its
// widgets and compares what a screen reader would get with what the dialog's own window calls set
// or return. Changes are made from both sides: text set through the window wrapper must show in
// the interface, and edits or presses made through the interface must show in the dialog. The
// helper here finds a control by its identifier; the slots with a _data partner run once for each
// row. The message box check differs in that it inspects its window from a timer while the box's
// call is still blocking.
QAccessibleInterface* accessible(const CWnd& dlg, int id)
{
    return QAccessible::queryAccessibleInterface(qntest::control(dlg, id));
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    // Runs after each row, when the row's local dialog has already gone out of scope, so a window
    // still up here has outlived its test.
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void spokenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("mnemonic") << "&Name:" << "Name:";
        QTest::addRow("mnemonic inside") << "Fi&nd Now!" << "Find Now!";
        QTest::addRow("doubled mark is an ampersand") << "A&&B" << "A&B";
        // Marks are read from the left: the first two make one ampersand, and the third marks the
        // x and is dropped.
        QTest::addRow("ampersand then mnemonic") << "&&&x" << "&x";
        // A mark with no character after it is dropped as well.
        QTest::addRow("mark at the end") << "end&" << "end";
        QTest::addRow("no marks") << "Host:" << "Host:";
        QTest::addRow("empty") << "" << "";
    }

    void spokenText()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(platform::ui::withoutMnemonicMarks(text), spoken);
    }

    void rolesNamesAndStates_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("editable");
        const int text = int(QAccessible::EditableText);
        QTest::addRow("static text") << IDC_T_LABEL << int(QAccessible::StaticText) << "Name:" << true << false;
        // The name comes from the control just before this one in the template, here the static
        // text; the later rows vary what that neighbour is.
        QTest::addRow("edit after a static text") << IDC_T_NAME << text << "Name:" << false << true;
        QTest::addRow("radio button") << IDC_T_ONE << int(QAccessible::RadioButton) << "One" << false << false;
        // A radio button's text names the field after it just as a static text does.
        QTest::addRow("ip address after a radio button") << IDC_T_ADDRESS << text << "Three" << false << true;
        // An address field or an edit lends no name to what follows it, so the expected name is
        // empty.
        QTest::addRow("read-only edit after an ip address") << IDC_T_RESULT << text << "" << true << false;
        QTest::addRow("edit after an edit") << IDC_T_NOSTOP << text << "" << false << true;
        QTest::addRow("list after a push button") << IDC_T_LIST << int(QAccessible::List) << "" << false << false;
        QTest::addRow("icon") << IDC_T_ICON << int(QAccessible::Graphic) << "" << true << false;
    }

    void rolesNamesAndStates()
    {
        QFETCH(int, id);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QFETCH(bool, editable);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QAccessibleInterface* control = accessible(dlg, id);
        QVERIFY(control != nullptr);
        QCOMPARE(int(control->role()), role);
        QCOMPARE(control->text(QAccessible::Name), name);
        // The state members are bit-fields; the cast makes them plain bools that QCOMPARE can take
        // beside the fetched column.
        QCOMPARE(bool(control->state().readOnly), readOnly);
        QCOMPARE(bool(control->state().editable), editable);
    }

    // A screen reader reads an edit's text and selection, and changes only an edit the user may change.
    void editsGiveTheirTextAndTakeChangesOnlyWhenEditable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("readOnly");
        QTest::addRow("edit") << IDC_T_NAME << false;
        QTest::addRow("read-only edit") << IDC_T_RESULT << true;
    }

    void editsGiveTheirTextAndTakeChangesOnlyWhenEditable()
    {
        QFETCH(int, id);
        QFETCH(bool, readOnly);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Set by the program and not by a user, so it works on the read-only edit too and both
        // rows start from the same text.
        dlg.GetDlgItem(id)->SetWindowText("alpha");
        QAccessibleInterface* edit = accessible(dlg, id);
        QAccessibleTextInterface* text = edit->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(edit->text(QAccessible::Value), QString("alpha"));
        QCOMPARE(text->characterCount(), 5);
        // The end offset is exclusive: 1 to 3 of "alpha" is the characters at 1 and 2.
        QCOMPARE(text->text(1, 3), QString("lp"));
        text->setSelection(0, 1, 4);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 1);
        QCOMPARE(end, 4);

        QAccessibleEditableTextInterface* editable = edit->editableTextInterface();
        // The editable interface must be missing exactly when the row is read-only; its absence is
        // how a reader learns that it may not change the text.
        QCOMPARE(editable == nullptr, readOnly);
        if (editable != nullptr) {
            // Offsets 1 to 4 cover "lph", so "a" + "mig" + "a" gives "amiga".
            editable->replaceText(1, 4, "mig");
            QCOMPARE(edit->text(QAccessible::Value), QString("amiga"));
        }
        // Read back through the window wrapper, to show that the change reached the control
        // itself, or that the read-only text stayed as it was.
        CString now;
        dlg.GetDlgItem(id)->GetWindowText(now);
        QCOMPARE(now.str(), std::string(readOnly ? "alpha" : "amiga"));
    }

    void dialogIsADialogNamedByItsCaption()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(qntest::widgetOf(dlg));
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Dialog);
        CString caption;
        dlg.GetWindowText(caption);
        // Without this, an empty caption and an empty name would compare equal and prove nothing.
        QVERIFY(!caption.IsEmpty());
        QCOMPARE(window->text(QAccessible::Name), QString::fromStdString(caption.str()));
    }

    // One field with the address as its value; its four parts are not controls of their own.
    void ipAddressIsOneFieldWithTheDottedAddress()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QAccessibleInterface* address = accessible(dlg, IDC_T_ADDRESS);
        QVERIFY(address != nullptr);
        QCOMPARE(address->childCount(), 0);
        QAccessibleTextInterface* text = address->textInterface();
        QVERIFY(text != nullptr);
        // Before an address is set the field reads as empty text, not as four zeros.
        QCOMPARE(address->text(QAccessible::Value), QString());
        QCOMPARE(text->characterCount(), 0);

        dlg.GetDlgItem(IDC_T_ADDRESS)->SendMessage(IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 0, 2, 17));
        QCOMPARE(address->text(QAccessible::Value), QString("192.0.2.17"));
        // An end of -1 stands for the end of the text.
        QCOMPARE(text->text(0, -1), QString("192.0.2.17"));
        QCOMPARE(text->text(2, 5), QString("2.0"));
        QCOMPARE(text->characterCount(), 10);

        QVERIFY(!address->state().focused);
        QWidget* window = qntest::widgetOf(dlg);
        // A widget has the keyboard focus only while its window is active, so the window must be
        // active before the state can turn to focused.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        dlg.GetDlgItem(IDC_T_ADDRESS)->SetFocus();
        // Keyboard focus sits on a line edit, while the focused state is asked of the interface
        // for the whole address.
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
        QVERIFY(address->state().focused);
        dlg.DestroyWindow();
    }

    // A message box is an alert and gives its text to whoever reads it.
    void messageBoxIsAnAlertThatReadsItsText()
    {
        // Stays -1 if the timer finds no box or no interface, which makes the role comparison
        // below fail.
        int role = -1;
        QString name, description;
        // Started before the box because AfxMessageBox does not return until it is answered; the
        // timer fires in the box's own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (QAccessibleInterface* alert = box ? QAccessible::queryAccessibleInterface(box) : nullptr) {
                role = int(alert->role());
                name = alert->text(QAccessible::Name);
                description = alert->text(QAccessible::Description);
            }
            // Sent even when no interface was found, since the box has to close for the test to go
            // on.
            if (box)
                QTest::keyClick(box, Qt::Key_Return);
        });
        CTestApp app;
        // The application title serves as the box's caption, and so as its accessible name.
        app.m_strTitle = "uitest";
        QCOMPARE(AfxMessageBox("Host not found..."), IDOK);
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(name, QString("uitest"));
        QCOMPARE(description, QString("Host not found..."));
    }

    void radioButtonsSayWhichIsChecked()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.CheckRadioButton(IDC_T_ONE, IDC_T_THREE, IDC_T_TWO);
        for (int id : {IDC_T_ONE, IDC_T_TWO, IDC_T_THREE}) {
            const QAccessible::State state = accessible(dlg, id)->state();
            QVERIFY(state.checkable);
            // Holds for the middle button alone, so both neighbours are checked for being off.
            QCOMPARE(bool(state.checked), id == IDC_T_TWO);
        }
        QAccessibleActionInterface* actions = accessible(dlg, IDC_T_THREE)->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Pressing through the interface must act like a click: the third button turns on and the
        // second, checked before, turns off.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_THREE), UINT(BST_CHECKED));
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_UNCHECKED));
    }

    // A new label text names the control after it anew, as a screen reader reads them both.
    void newLabelTextRenamesTheControl_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("labelled");
        QTest::addRow("static text and edit") << IDC_T_LABEL << IDC_T_NAME;
        QTest::addRow("radio button and ip address") << IDC_T_THREE << IDC_T_ADDRESS;
    }

    void newLabelTextRenamesTheControl()
    {
        QFETCH(int, label);
        QFETCH(int, labelled);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // The mark is there to show that a changed text is stripped of it just like the template's
        // own.
        dlg.GetDlgItem(label)->SetWindowText("&Full name:");
        QCOMPARE(accessible(dlg, label)->text(QAccessible::Name), QString("Full name:"));
        // Nothing was set on this control; its name has to follow its label's current text and not
        // a copy taken at creation.
        QCOMPARE(accessible(dlg, labelled)->text(QAccessible::Name), QString("Full name:"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "accessibility_test.moc"
