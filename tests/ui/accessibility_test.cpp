// Accessible roles, names and states of the test template's controls, read in-process through
// Qt's accessibility interfaces; and the mnemonic marks a spoken text drops.
#include "platform/ui/accessibility.h"
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QAccessible>
#include <QTest>

namespace {

QAccessibleInterface* accessible(const CWnd& dlg, int id)
{
    return QAccessible::queryAccessibleInterface(qntest::control(dlg, id));
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void spokenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("mnemonic") << "&Name:" << "Name:";
        QTest::addRow("mnemonic inside") << "Fi&nd Now!" << "Find Now!";
        QTest::addRow("doubled mark is an ampersand") << "A&&B" << "A&B";
        QTest::addRow("ampersand then mnemonic") << "&&&x" << "&x";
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
        QTest::addRow("static text") << IDC_T_LABEL << int(QAccessible::StaticText) << "Name:" << true;
        QTest::addRow("edit after a static text") << IDC_T_NAME << int(QAccessible::EditableText) << "Name:" << false;
        QTest::addRow("radio button") << IDC_T_ONE << int(QAccessible::RadioButton) << "One" << false;
        QTest::addRow("read-only edit after a control") << IDC_T_RESULT << int(QAccessible::EditableText) << ""
                                                        << true;
        QTest::addRow("list after a push button") << IDC_T_LIST << int(QAccessible::List) << "" << false;
        QTest::addRow("icon") << IDC_T_ICON << int(QAccessible::Graphic) << "" << true;
    }

    void rolesNamesAndStates()
    {
        QFETCH(int, id);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QAccessibleInterface* control = accessible(dlg, id);
        QVERIFY(control != nullptr);
        QCOMPARE(int(control->role()), role);
        QCOMPARE(control->text(QAccessible::Name), name);
        QCOMPARE(bool(control->state().readOnly), readOnly);
    }

    void radioButtonsSayWhichIsChecked()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.CheckRadioButton(IDC_T_ONE, IDC_T_THREE, IDC_T_TWO);
        for (int id : {IDC_T_ONE, IDC_T_TWO, IDC_T_THREE}) {
            const QAccessible::State state = accessible(dlg, id)->state();
            QVERIFY(state.checkable);
            QCOMPARE(bool(state.checked), id == IDC_T_TWO);
        }
        QAccessibleActionInterface* actions = accessible(dlg, IDC_T_THREE)->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_THREE), UINT(BST_CHECKED));
        QCOMPARE(dlg.IsDlgButtonChecked(IDC_T_TWO), UINT(BST_UNCHECKED));
    }

    // A new label text names the edit after it anew, as a screen reader reads them both.
    void newLabelTextRenamesTheEdit()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.GetDlgItem(IDC_T_LABEL)->SetWindowText("&Full name:");
        QCOMPARE(accessible(dlg, IDC_T_LABEL)->text(QAccessible::Name), QString("Full name:"));
        QCOMPARE(accessible(dlg, IDC_T_NAME)->text(QAccessible::Name), QString("Full name:"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "accessibility_test.moc"
