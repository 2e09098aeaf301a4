// A control class added in one place, by registering it: dialogs make it from their templates, set
// and read its text, send it its own messages, leave it the arrow keys and name it for a screen
// reader, as they do the built-in classes.
#include "tests/support/ui/ui_support.h"

#include "platform/ui/qt/control_class.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>

namespace {

// A number from 0 to 99 that the arrow keys step.
class DialControl : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;
};

// Gives the dial its own role for a screen reader and leaves the rest to QAccessibleWidget.
class AccessibleDial : public QAccessibleWidget {
public:
    explicit AccessibleDial(QWidget* dial) : QAccessibleWidget(dial, QAccessible::Dial) {}
};

// Messages from WM_USER upwards are private to a window class, so the number has a meaning for
// this class alone.
constexpr UINT DLM_GETVALUE = WM_USER + 1;
constexpr int kChanged = 1;  // the notification the dial sends its dialog

DialControl* dialOf(HWND hwnd)
{
    // Unchecked cast: the handle must belong to a widget made by this class's create callback.
    return static_cast<DialControl*>(platform::ui::widgetOf(hwnd));
}

// The name is what a template writes as the control's class, and the callbacks reach the widget
// through its handle. The object must outlive its registration: a lookup is expected to return
// this very address.
const platform::ui::ControlClass kDialClass = {
    .name = "QnTestDial",
    .create = [](HWND hwnd, const DialogControl&, QWidget* parent) -> QWidget* {
        auto* dial = new DialControl(parent);
        dial->setRange(0, 99);
        // Accepts focus from both Tab and a click.
        dial->setFocusPolicy(Qt::StrongFocus);
        // The dial is also the connection's context, so the link and its captured handle go away
        // with it. QSpinBox emits the signal when the value really changes, not when the same
        // value is set again.
        QObject::connect(dial, &QSpinBox::valueChanged, dial, [hwnd] { platform::ui::notifyParent(hwnd, kChanged); });
        return dial;
    },
    .text = [](HWND hwnd) { return std::to_string(dialOf(hwnd)->value()); },
    .setText = [](HWND hwnd, const std::string& text) { dialOf(hwnd)->setValue(std::atoi(text.c_str())); },
    .proc = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        // A message the class does not know gets 0.
        return message == DLM_GETVALUE ? dialOf(hwnd)->value() : 0;
    },
    .wantsArrows = true,
    .takesLabel = true,
    .accessibleClass = &DialControl::staticMetaObject,
    .accessible = [](QObject* dial) -> QAccessibleInterface* { return new AccessibleDial(static_cast<QWidget*>(dial)); },
};

constexpr int IDC_LEVEL_LABEL = 3001;
constexpr int IDC_LEVEL = 3002;
constexpr int IDC_FIRST = 3003;
constexpr int IDC_SECOND = 3004;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Order matters: the label stands just before the dial it names. WS_GROUP on First ends the dial's
// group and opens the one that Second joins by lacking the flag.
const DialogControl kDialControls[] = {
    {IDC_LEVEL_LABEL, WC_STATIC, "&Level:", kChild | SS_LEFT, 0, 5, 7, 30, 8},
    {IDC_LEVEL, "QnTestDial", "7", kChild | WS_TABSTOP | WS_GROUP, 0, 40, 5, 40, 14},
    {IDC_FIRST, WC_BUTTON, "First", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 5, 25, 40, 10},
    {IDC_SECOND, WC_BUTTON, "Second", kChild | BS_AUTORADIOBUTTON, 0, 5, 37, 40, 10},
};
const DialogTemplate kDialDialog = {700, LANG_EN_US, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 0,
                                    100, 50, "Dial", {"MS Sans Serif", 8, 0, 0, 1}, kDialControls};
// A module takes a list of pointers to templates, so even one dialog needs this array.
const DialogTemplate* const kDialDialogs[] = {&kDialDialog};
const ResourceModule kDialModule = {"dial", kDialDialogs, {}, {}, nullptr};

class CDialDlg : public CDialog {
public:
    // 700 is the template's identifier in the module that init() selects; without that module
    // Create has no such template to find.
    CDialDlg() : CDialog(700) {}
    int changes = 0;

    BOOL OnCmdMsg(UINT nID, int nCode) override
    {
        // Counts the dial's own notification and still hands it to the base class, so normal
        // command routing goes on.
        if (nID == UINT(IDC_LEVEL) && nCode == kChanged)
            ++changes;
        return CDialog::OnCmdMsg(nID, nCode);
    }
};

}  // namespace

class TestControlClass : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qntest::pinFontAndLocale();
        // Comes before any dialog is created, since a template can name the class only once it is
        // known.
        platform::ui::registerControlClass(kDialClass);
    }
    void init() { AfxSetResourceHandle(&kDialModule); }
    void cleanup()
    {
        AfxSetResourceHandle(nullptr);
        QN_VERIFY_NO_LEFTOVER_WINDOWS();
    }

    void aRegisteredClassIsMadeFromTheTemplate()
    {
        CDialDlg dlg;
        QVERIFY(dlg.Create());
        auto* dial = qobject_cast<DialControl*>(qntest::control(dlg, IDC_LEVEL));
        QVERIFY(dial);
        // Template positions are in dialog units, whose size in pixels depends on the dialog's
        // font, so the expected rectangle is worked out from that font.
        int baseX = 0, baseY = 0;
        platform::ui::dialogBaseUnits(dial->window()->font(), baseX, baseY);
        QCOMPARE(dial->geometry(), qntest::dialogRectToPixels(QRect(40, 5, 40, 14), baseX, baseY));
        QCOMPARE(dial->value(), 7);
        // Found by a lower-case spelling, so the lookup ignores case.
        QCOMPARE(platform::ui::findControlClass("qntestdial"), &kDialClass);
    }

    void itsTextAndMessagesAreTheClasss()
    {
        CDialDlg dlg;
        QVERIFY(dlg.Create());
        CWnd* level = dlg.GetDlgItem(IDC_LEVEL);
        QVERIFY(level);
        CString text;
        level->GetWindowText(text);
        QCOMPARE(text.str(), std::string("7"));
        level->SetWindowText("42");
        QCOMPARE(qobject_cast<DialControl*>(qntest::control(dlg, IDC_LEVEL))->value(), 42);
        level->GetWindowText(text);
        QCOMPARE(text.str(), std::string("42"));
        QCOMPARE(level->GetWindowTextLength(), 2);
        QCOMPARE(level->SendMessage(DLM_GETVALUE), LRESULT(42));
        // Going from 7 to 42 is the one change counted; the template's initial text and the reads
        // add none.
        QCOMPARE(dlg.changes, 1);
    }

    void tabReachesItAndTheArrowKeysStayInIt()
    {
        CDialDlg dlg;
        QVERIFY(dlg.Create());
        QCOMPARE(qntest::focusedControlId(dlg), IDC_LEVEL);  // the first tab stop
        // Two steps up from the template's 7 give the 9 checked below, with the focus still on the
        // dial.
        qntest::pressKey(dlg, Qt::Key_Up);
        qntest::pressKey(dlg, Qt::Key_Up);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_LEVEL);
        QCOMPARE(dlg.GetDlgItem(IDC_LEVEL)->SendMessage(DLM_GETVALUE), LRESULT(9));
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_FIRST);
        // A radio button leaves the arrows to the dialog manager, which moves through the group.
        qntest::pressKey(dlg, Qt::Key_Down);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_SECOND);
        // Two steps back are needed: First, which has WS_TABSTOP, lies between Second and the
        // dial.
        qntest::pressKey(dlg, Qt::Key_Backtab);
        qntest::pressKey(dlg, Qt::Key_Backtab);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_LEVEL);
        // One step down from 9 gives 8, so the value survived the focus leaving and coming back.
        qntest::pressKey(dlg, Qt::Key_Down);
        QCOMPARE(dlg.GetDlgItem(IDC_LEVEL)->SendMessage(DLM_GETVALUE), LRESULT(8));
    }

    void aScreenReaderGetsItsInterfaceAndItsLabel()
    {
        CDialDlg dlg;
        QVERIFY(dlg.Create());
        QAccessibleInterface* dial = QAccessible::queryAccessibleInterface(qntest::control(dlg, IDC_LEVEL));
        QVERIFY(dial);
        QCOMPARE(dial->role(), QAccessible::Dial);
        // The static text before the dial is "&Level:"; the name is that text without its mark.
        QCOMPARE(dial->text(QAccessible::Name), QStringLiteral("Level:"));
    }
};

QTEST_MAIN(TestControlClass)
#include "control_class_test.moc"
