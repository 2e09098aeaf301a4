// Template controls: static texts, edits, buttons and the list box, as the test template builds them.
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include "platform/ui/qt/static_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

namespace {

// Creates dialogs from templates and checks the resulting Qt widgets against the styles, texts and
// messages the templates and the window wrappers promise. A small module defined here supplies
// static texts in several styles; the other tests use the shared test dialog. Most checks look
// from both sides, acting through the wrapper and reading the widget or the other way round, so
// that the two cannot drift apart. The static text test swaps the resource module for its own, and
// cleanup() puts the default back before the next one runs.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Each entry differs in alignment, prefix handling or edge, and the rows of the static text test
// refer to them by these identifiers.
const DialogControl kStatics[] = {
    {2001, WC_STATIC, "&Name:", kChild | SS_LEFT, 0, 5, 5, 60, 8},
    {2002, WC_STATIC, "A&&B", kChild | SS_LEFT | SS_NOPREFIX, 0, 5, 15, 60, 8},
    {2003, WC_STATIC, "Noe:This app", kChild | SS_CENTER | SS_CENTERIMAGE, WS_EX_CLIENTEDGE, 5, 25, 100, 24},
    {2004, WC_STATIC, "line one\nline two", kChild | SS_LEFT, WS_EX_STATICEDGE, 5, 50, 100, 20},
    {2005, WC_STATIC, "right", kChild | SS_RIGHT, 0, 5, 72, 60, 8},
};
const DialogTemplate kStaticsDialog = {600, LANG_EN_US, DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 90,
                                       "Statics", {"MS Sans Serif", 8, 0, 0, 1}, kStatics};
const DialogTemplate* const kStaticsDialogs[] = {&kStaticsDialog};
const ResourceModule kStaticsModule = {"statics", kStaticsDialogs, {}, {}, nullptr};

QListWidget* list(const CWnd& dlg)
{
    // Gives null if the control is missing or is not a QListWidget.
    return qobject_cast<QListWidget*>(qntest::control(dlg, IDC_T_LIST));
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup()
    {
        // Drops the module a test may have selected, so that it does not carry over into the next
        // test.
        AfxSetResourceHandle(nullptr);
        QN_VERIFY_NO_LEFTOVER_WINDOWS();
    }

    void staticTextIsDrawnAsItsStyleSays_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("frame");
        // A plain left-aligned static wraps its words and treats an ampersand as a mnemonic mark;
        // the later rows show what a style adds to or takes from this.
        QTest::addRow("left, mnemonic, word wrap")
            << 2001 << "&Name:" << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic)
            << int(QFrame::NoFrame);
        // SS_NOPREFIX removes the mnemonic flag, so both ampersands are drawn.
        QTest::addRow("no prefix keeps the ampersands")
            << 2002 << "A&&B" << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) << int(QFrame::NoFrame);
        // SS_CENTERIMAGE trades word wrap and top alignment for vertical centring, which keeps the
        // text on one line.
        QTest::addRow("centred both ways on one line, client edge")
            << 2003 << "Noe:This app" << int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic)
            << int(QFrame::Panel);
        QTest::addRow("line breaks, static edge")
            << 2004 << "line one\nline two" << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic)
            << int(QFrame::Panel);
        QTest::addRow("right")
            << 2005 << "right" << int(Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic)
            << int(QFrame::NoFrame);
    }

    void staticTextIsDrawnAsItsStyleSays()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(int, frame);
        AfxSetResourceHandle(&kStaticsModule);
        CDialog dlg(600);
        QVERIFY(dlg.Create());
        auto* label = dynamic_cast<platform::ui::StaticControl*>(qntest::control(dlg, id));
        QVERIFY(label);
        // The whole flag word is compared, so an extra flag fails the row just as a missing one
        // does.
        QCOMPARE(label->textFlags(), flags);
        QCOMPARE(int(label->frameShape()), frame);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        CString read;
        dlg.GetDlgItem(id)->GetWindowText(read);
        QCOMPARE(QString::fromStdString(read.str()), text);  // the text as given, prefix marks included
    }

    void iconStaticShowsTheIcon()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        auto* icon = dynamic_cast<platform::ui::StaticControl*>(qntest::control(dlg, IDC_T_ICON));
        QVERIFY(icon);
        // Compared with what loading the same identifier directly returns, so the template's
        // reference must lead to that icon.
        QCOMPARE(icon->icon(), AfxLoadIcon(IDI_TEST));
    }

    void groupBoxLineRunsThroughItsTitle()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        const auto boxes = qntest::widgetOf(dlg)->findChildren<QGroupBox*>();
        QCOMPARE(boxes.size(), 1);
        QGroupBox* box = boxes.front();
        QCOMPARE(box->title(), QStringLiteral("Mode"));
        // Rendered to an image because the line is painted, not a property that can be asked for.
        const QImage image = box->grab().toImage();
        const QFontMetrics metrics(box->font());
        // With a font 16 pixels high, the line is expected on row 8.
        const int line = metrics.height() / 2;
        const QRgb dark = box->palette().color(QPalette::Mid).rgb();
        // The title is taken to begin one average character width in from the left edge.
        const int titleStart = metrics.averageCharWidth();
        const int titleEnd = titleStart + metrics.horizontalAdvance(box->title());
        // Makes sure that the sample taken 4 pixels from the right edge lies beyond the title and
        // really tests the line going on after it.
        QVERIFY(titleEnd + 4 < image.width());
        // The top line starts half a text line down, stops for the title and goes on after it.
        QCOMPARE(image.pixel(1, line), dark);
        QCOMPARE(image.pixel(image.width() - 4, line), dark);
        int darkUnderTitle = 0;
        // Letters may themselves paint pixels of the line's colour on this row, so the count is
        // held below half and not to zero: for a title 30 pixels wide, 15 would fail.
        for (int x = titleStart; x < titleEnd; ++x)
            darkUnderTitle += image.pixel(x, line) == dark;
        QVERIFY2(darkUnderTitle < (titleEnd - titleStart) / 2, "the line runs through the title");
        // A point near the bottom left corner, to show that the frame reaches down there.
        QCOMPARE(image.pixel(1, image.height() - 2), dark);
        QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("ui-test-template")).isEmpty());
    }

    void readOnlyEditIsSelectableButNotEditable()
    {
        CTestDlg dlg;
        // Set before Create, which carries the members' values into the controls.
        dlg.m_strResult = "02 - 1a - 0b - ff - 00 - 7e";
        QVERIFY(dlg.Create());
        dlg.GetDlgItem(IDC_T_RESULT)->SetFocus();
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_RESULT);
        auto* result = qobject_cast<QLineEdit*>(qntest::control(dlg, IDC_T_RESULT));
        // Keys go straight to the widget; neither typed letters nor Backspace may alter the text.
        QTest::keyClicks(result, "zz");
        QTest::keyClick(result, Qt::Key_Backspace);
        QCOMPARE(result->text(), QString("02 - 1a - 0b - ff - 00 - 7e"));
        // Emptied first, so that the text found later must come from this copy and not from an
        // earlier one.
        QApplication::clipboard()->clear();
        QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("02 - 1a - 0b - ff - 00 - 7e"));
        // Copies the controls back into the members, which must give the same text as was put in.
        QVERIFY(dlg.UpdateData(TRUE));
        QCOMPARE(dlg.m_strResult.str(), std::string("02 - 1a - 0b - ff - 00 - 7e"));
    }

    void editTextMessages()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CWnd* name = dlg.GetDlgItem(IDC_T_NAME);
        name->SetWindowText("abcdef");
        // Filled with x, so the terminating NUL has to be written by the call and cannot be there
        // by chance.
        char buffer[4] = {'x', 'x', 'x', 'x'};
        // Four bytes hold three characters and the NUL; the result counts the characters without
        // it.
        QCOMPARE(name->SendMessage(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), LRESULT(3));
        QCOMPARE(std::string(buffer), std::string("abc"));  // cut to the buffer, always terminated
        // The length is that of the full text, not of the part the small buffer received.
        QCOMPARE(name->SendMessage(WM_GETTEXTLENGTH), LRESULT(6));
        QCOMPARE(name->GetWindowTextLength(), 6);
        // The end position is exclusive: 1 to 3 in "abcdef" selects "bc".
        name->SendMessage(EM_SETSEL, 1, 3);
        QCOMPARE(qobject_cast<QLineEdit*>(qntest::control(dlg, IDC_T_NAME))->selectedText(), QString("bc"));
    }

    void pastedTextEndsAtItsFirstNul_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        // Joined in as a QChar, because a NUL inside a plain literal would end the string where it
        // is converted.
        const QChar nul(0);
        QTest::addRow("a name and a NUL") << "" << 0 << QString("printer") + nul + ".lan" << "printer";
        // With the cursor between a and b, the part before the NUL goes in there: "a" + "x" + "b".
        QTest::addRow("into the middle") << "ab" << 1 << QString("x") + nul + "y" << "axb";
        // Nothing stands before the NUL, so the paste adds nothing and the old text stays.
        QTest::addRow("a NUL first") << "host" << 4 << nul + QString("evil") << "host";
        QTest::addRow("two NULs") << "" << 0 << QString("a") + nul + "b" + nul + "c" << "a";
        QTest::addRow("no NUL") << "" << 0 << "peer.lan" << "peer.lan";
    }

    void pastedTextEndsAtItsFirstNul()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CWnd* name = dlg.GetDlgItem(IDC_T_NAME);
        // The temporary string lives until the end of this statement, long enough for the call
        // that reads its characters.
        name->SetWindowText(before.toStdString().c_str());
        name->SetFocus();
        auto* edit = qobject_cast<QLineEdit*>(qntest::control(dlg, IDC_T_NAME));
        edit->setCursorPosition(cursor);
        QApplication::clipboard()->setText(pasted);
        // Pasting by key sends the text down the path a user's paste takes, which setting it
        // directly would bypass.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // What is shown is what the dialog reads.
        QCOMPARE(edit->text(), after);
        // A length that still counted the characters after the NUL would show here even if the
        // visible text looked right.
        QCOMPARE(name->GetWindowTextLength(), int(after.size()));
        QVERIFY(dlg.UpdateData(TRUE));
        QCOMPARE(QString::fromStdString(dlg.m_strName.str()), after);
    }

    void controlTextsAreTheTemplateTexts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // The mark is part of the control's text and is returned with it; it is dropped only for
        // speech.
        QTest::addRow("default push button") << IDC_T_GO << "&Go";
        QTest::addRow("push button") << int(IDCANCEL) << "Close";
        QTest::addRow("radio button") << IDC_T_THREE << "Three";
    }

    void controlTextsAreTheTemplateTexts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QCOMPARE(qobject_cast<QAbstractButton*>(qntest::control(dlg, id))->text(), text);
        CString read;
        dlg.GetDlgItem(id)->GetWindowText(read);
        QCOMPARE(QString::fromStdString(read.str()), text);
        QVERIFY(qntest::widgetOf(dlg)->findChild<QGroupBox*>());
    }

    void enableWindowReportsThePreviousState_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("startsEnabled");
        QTest::addRow("enabled edit") << IDC_T_NAME << true;
        QTest::addRow("disabled edit") << IDC_T_DISABLED << false;
    }

    void enableWindowReportsThePreviousState()
    {
        QFETCH(int, id);
        QFETCH(bool, startsEnabled);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        CWnd* control = dlg.GetDlgItem(id);
        QCOMPARE(control->IsWindowEnabled() != FALSE, startsEnabled);
        // EnableWindow returns nonzero when the window was disabled before the call: the edit that
        // starts enabled gives zero, the one that starts disabled gives nonzero.
        QCOMPARE(control->EnableWindow(FALSE) != FALSE, !startsEnabled);
        QVERIFY(!control->IsWindowEnabled());
        QVERIFY(!qntest::control(dlg, id)->isEnabled());
        // Both rows are disabled by now, whatever they started as, so the answer no longer depends
        // on the row.
        QCOMPARE(control->EnableWindow(TRUE) != FALSE, true);
        QVERIFY(control->IsWindowEnabled());
        // Enabling what is already enabled reports that it was not disabled before.
        QCOMPARE(control->EnableWindow(TRUE) != FALSE, false);
        // The style bit must follow the state, also for the edit whose template started it
        // disabled.
        QCOMPARE((control->GetStyle() & WS_DISABLED) != 0, false);
    }

    void listBoxAppendsInOrder_data()
    {
        QTest::addColumn<QStringList>("lines");
        // Out of alphabetical order on purpose: a sorting list would return other indexes than the
        // ones expected.
        QTest::addRow("unsorted lines keep their order") << QStringList{"b", "a", "c"};
        QTest::addRow("MAC texts") << QStringList{"02 - 1a - 0b - ff - 00 - 7e", "00 - 00 - 5e - 00 - 53 - 01"};
        QTest::addRow("one line") << QStringList{"only"};
        QTest::addRow("empty line") << QStringList{""};
    }

    void listBoxAppendsInOrder()
    {
        QFETCH(QStringList, lines);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // AddString returns the new line's index, which for appended lines is the count before the
        // call.
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(dlg.m_list.AddString(lines[i].toUtf8().constData()), i);
        QCOMPARE(dlg.m_list.GetCount(), int(lines.size()));
        QCOMPARE(int(dlg.GetDlgItem(IDC_T_LIST)->SendMessage(LB_GETCOUNT)), int(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            CString text;
            // The returned length is in bytes of UTF-8, not in QString characters; the two differ
            // as soon as a line has a character outside ASCII.
            QCOMPARE(dlg.m_list.GetText(i, text), int(lines[i].toUtf8().size()));
            QCOMPARE(QString::fromStdString(text.str()), lines[i]);
            QCOMPARE(list(dlg)->item(i)->text(), lines[i]);
        }
        CString text;
        // Valid indexes end at the count less one, so the count itself is the first that must
        // fail.
        QCOMPARE(dlg.m_list.GetText(int(lines.size()), text), int(LB_ERR));
        QVERIFY(dlg.commands.empty());  // adding lines notifies nobody
        dlg.m_list.ResetContent();
        QCOMPARE(dlg.m_list.GetCount(), 0);
    }

    void listBoxScrollBarStaysAndIsDisabledWhileLinesFit_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrollEnabled");
        QTest::addRow("empty") << 0 << false;
        QTest::addRow("two lines") << 2 << false;
        QTest::addRow("forty lines") << 40 << true;
    }

    void listBoxScrollBarStaysAndIsDisabledWhileLinesFit()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrollEnabled);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Taken before lines are added, to show that filling the list does not resize it.
        const QSize before = list(dlg)->size();
        for (int i = 0; i < lines; ++i)
            dlg.m_list.AddString(QByteArray::number(i).constData());
        // The list lays out its items and updates the scroll range from events, so these must run
        // before the bar is read.
        QCoreApplication::processEvents();
        QScrollBar* bar = list(dlg)->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->isEnabled(), scrollEnabled);
        QCOMPARE(list(dlg)->size(), before);  // the template height, not a whole number of lines
    }

    void listBoxNotifiesUserSelection()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.m_list.AddString("one");
        dlg.m_list.AddString("two");
        QListWidget* widget = list(dlg);
        const QRect second = widget->visualItemRect(widget->item(1));
        // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and
        // not to the list widget.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, second.center());
        // One click gives exactly one command, carrying the list's identifier.
        QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), QList<int>{IDC_T_LIST});
        QCOMPARE(widget->currentRow(), 1);
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, second.center());  // unmapped: nothing runs
        QCOMPARE(QList<int>(dlg.commands.begin(), dlg.commands.end()), QList<int>{IDC_T_LIST});
    }
};

QTEST_MAIN(TestControls)
#include "controls_test.moc"
