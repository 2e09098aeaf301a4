// Dialog geometry: dialog units become pixels through the dialog font's base units; window decorations.
#include "platform/ui/qt/qt_window.h"
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <cmath>

namespace {

// x is the pixel width that 4 horizontal dialog units cover and y the pixel height of 8 vertical
// ones, so with x = 6 a control 100 units wide is 150 pixels wide.
struct BaseUnits {
    int x, y;
};

// Base units as the platform defines them: the average width of the 52 letters, and the font height.
BaseUnits baseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The whole run is measured once and divided as a double, so rounding happens a single time:
    // an advance of 330 gives 330 / 52 = 6.35, hence 6.
    const double width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {int(std::lround(width / 52.0)), metrics.height()};
}

QFont desktopFontAt(int pointSize)
{
    // A copy, so changing its size leaves the application font alone; family and style stay those
    // of the application.
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

// Shared by all three templates below, so any difference in pixel size between the dialogs comes
// from the font alone. dialogSizeFollowsItsFont() repeats the OK button's rectangle as literals
// and has to change together with it.
const DialogControl kScaledControls[] = {
    {IDC_T_NAME, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 10, 20, 100, 14},
    {IDOK, WC_BUTTON, "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 130, 20, 50, 14},
};
// The ids 500 to 502 and the size 190 x 44 are repeated as literals in the tests. This template
// and kLarge name "MS Sans Serif", for which the tests expect the application's font family;
// kOtherFace is expected to keep the face it names.
const DialogTemplate kSmall = {500, LANG_EN_US, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 190, 44,
                               "Small", {"MS Sans Serif", 8, 0, 0, 1}, kScaledControls};
const DialogTemplate kLarge = {501, LANG_EN_US, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 190, 44,
                               "Large", {"MS Sans Serif", 14, 0, 0, 1}, kScaledControls};
const DialogTemplate kOtherFace = {502, LANG_EN_US, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 190,
                                   44, "Face", {"DejaVu Serif", 10, 0, 0, 1}, kScaledControls};
const DialogTemplate* const kScaledDialogs[] = {&kSmall, &kLarge, &kOtherFace};
const ResourceModule kScaledModule = {"scaled", kScaledDialogs, {}, {}, nullptr};

}  // namespace

class TestDialogGeometry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    // Qt Test runs this after every test function and every data row, also after a failed one. A
    // test that installs kScaledModule can therefore return early without leaving it in force for
    // the next.
    void cleanup()
    {
        AfxSetResourceHandle(nullptr);
        QN_VERIFY_NO_LEFTOVER_WINDOWS();
    }

    // Fixed numbers, so that neither side's formula is its own expectation: whole pixels, halves
    // (away from zero, as MulDiv), either side of a half, negative positions and large values.
    void dialogUnitsRoundToTheNearestPixel_data()
    {
        // The expected pixels are value * base / unitsPerBase after rounding: 7 * 7 / 4 = 12.25
        // gives 12, and -1 * 6 / 4 = -1.5 gives -2. Rows with 4 units per base are horizontal,
        // those with 8 vertical.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("unitsPerBase");
        QTest::addColumn<int>("pixels");
        QTest::addRow("zero") << 0 << 6 << 4 << 0;
        QTest::addRow("whole") << 8 << 6 << 4 << 12;
        QTest::addRow("1.5 goes up") << 1 << 6 << 4 << 2;
        QTest::addRow("1.25 goes down") << 1 << 5 << 4 << 1;
        QTest::addRow("3.75 goes up") << 3 << 5 << 4 << 4;
        QTest::addRow("12.25 goes down") << 7 << 7 << 4 << 12;
        QTest::addRow("vertical 6.5 goes up") << 4 << 13 << 8 << 7;
        QTest::addRow("vertical 4.875 goes up") << 3 << 13 << 8 << 5;
        QTest::addRow("vertical 8.125 goes down") << 5 << 13 << 8 << 8;
        QTest::addRow("vertical 0.375 goes to zero") << 1 << 3 << 8 << 0;
        QTest::addRow("negative whole") << -8 << 6 << 4 << -12;
        QTest::addRow("-1.5 goes down") << -1 << 6 << 4 << -2;
        QTest::addRow("-1.25 goes up") << -1 << 5 << 4 << -1;
        QTest::addRow("-3.75 goes down") << -3 << 5 << 4 << -4;
        QTest::addRow("vertical -6.5 goes down") << -4 << 13 << 8 << -7;
        QTest::addRow("vertical -0.375 goes to zero") << -1 << 3 << 8 << 0;
        // Both the product, 270000, and the result are beyond 16 bits, so a conversion in short
        // integers would fail here.
        QTest::addRow("large") << 30000 << 9 << 4 << 67500;
        QTest::addRow("large 45001.5 goes up") << 30001 << 6 << 4 << 45002;
        QTest::addRow("large -45001.5 goes down") << -30001 << 6 << 4 << -45002;
    }

    void dialogUnitsRoundToTheNearestPixel()
    {
        QFETCH(int, value);
        QFETCH(int, base);
        QFETCH(int, unitsPerBase);
        QFETCH(int, pixels);
        QCOMPARE(platform::ui::dialogUnitsToPixels(value, base, unitsPerBase), pixels);
        // The tests' own conversion, which their expected rectangles use.
        QCOMPARE(qntest::dialogUnitsToPixels(value, base, unitsPerBase), pixels);
    }

    void baseUnitsArePlausible()
    {
        const BaseUnits units = baseUnitsOf(desktopFontAt(8));
        // The bounds are wide because the exact metrics depend on the font. They rule out
        // degenerate values: with base units of 0, every expected rectangle would shrink to
        // nothing and the size comparisons would prove little.
        QVERIFY2(units.x >= 4 && units.x <= 10, qPrintable(QString::number(units.x)));
        QVERIFY2(units.y >= 9 && units.y <= 20, qPrintable(QString::number(units.y)));
    }

    void controlRectanglesFollowTheBaseUnits_data()
    {
        QTest::addColumn<int>("index");
        // One row per template control; the index in the name keeps rows apart when controls share
        // an id.
        for (int i = 0; i < int(kTestDialog.controls.size()); ++i)
            QTest::addRow("control %d (id %d)", i, kTestDialog.controls[std::size_t(i)].id) << i;
    }

    void controlRectanglesFollowTheBaseUnits()
    {
        QFETCH(int, index);
        const DialogControl& c = kTestDialog.controls[std::size_t(index)];
        // Computed from the application font at the template's point size and not from the
        // dialog's own font, so a dialog created with the wrong font fails.
        const BaseUnits units = baseUnitsOf(desktopFontAt(kTestDialog.font.pointSize));
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QWidget* top = qntest::widgetOf(dlg);
        // Controls stand in template order, so the index finds the control whatever its identifier.
        QList<QWidget*> controls;
        // children() also returns plain objects such as layouts, and windows owned by the dialog.
        // Counting either would shift the positions and pair a control with another one's template
        // entry.
        for (QObject* child : top->children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
                controls << static_cast<QWidget*>(child);
        // Comes before the indexing below, which would run out of range if a control were missing.
        QCOMPARE(controls.size(), qsizetype(kTestDialog.controls.size()));
        QWidget* w = controls[index];
        QCOMPARE(w->objectName(), QString::number(c.id));
        const QRect expected = qntest::dialogRectToPixels(QRect(c.x, c.y, c.cx, c.cy), units.x, units.y);
        QCOMPARE(w->geometry(), expected);
        RECT rect{};
        // Several controls may carry IDC_STATIC, so a lookup by that id would not single out the
        // one under test.
        if (c.id != IDC_STATIC) {
            // A client rectangle starts at 0,0, so right and bottom are its width and height. They
            // are expected to equal the full widget size, with no border taken off.
            dlg.GetDlgItem(c.id)->GetClientRect(&rect);
            QCOMPARE(int(rect.right), expected.width());
            QCOMPARE(int(rect.bottom), expected.height());
        }
    }

    void dialogSizeFollowsItsFont_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("family");
        // Qt Test calls the data function after initTestCase(), so the family read here belongs to
        // the font in force during the tests.
        QTest::addRow("8 pt desktop font") << 500u << 8 << QApplication::font().family();
        QTest::addRow("14 pt desktop font") << 501u << 14 << QApplication::font().family();
        QTest::addRow("a face of its own") << 502u << 10 << "DejaVu Serif";
    }

    void dialogSizeFollowsItsFont()
    {
        QFETCH(uint, id);
        QFETCH(int, pointSize);
        QFETCH(QString, family);
        AfxSetResourceHandle(&kScaledModule);
        CDialog dlg(id);
        QVERIFY(dlg.Create());
        QWidget* top = qntest::widgetOf(dlg);
        QCOMPARE(top->font().pointSize(), pointSize);
        QCOMPARE(top->font().family(), family);
        // The dialog's own font can serve as the basis only because its size and family were
        // checked just above; otherwise a wrong font would produce a matching wrong size.
        const BaseUnits units = baseUnitsOf(top->font());
        QCOMPARE(top->size(), qntest::dialogRectToPixels(QRect(0, 0, 190, 44), units.x, units.y).size());
        QCOMPARE(top->minimumSize(), top->maximumSize());  // a modal frame has a fixed size
        QCOMPARE(qntest::control(dlg, IDOK)->geometry(),
                 qntest::dialogRectToPixels(QRect(130, 20, 50, 14), units.x, units.y));
        RECT client{};
        dlg.GetClientRect(&client);
        // QWidget::size() leaves out the caption and window frame, so it is the counterpart of the
        // client area.
        QCOMPARE(QSize(int(client.right), int(client.bottom)), top->size());
    }

    void largerFontGivesALargerDialog()
    {
        AfxSetResourceHandle(&kScaledModule);
        CDialog small(500), large(501);
        QVERIFY(small.Create());
        QVERIFY(large.Create());
        // Needs no conversion formula: the same 190 x 44 units must come out larger in both
        // directions at 14 points than at 8.
        QVERIFY(qntest::widgetOf(large)->width() > qntest::widgetOf(small)->width());
        QVERIFY(qntest::widgetOf(large)->height() > qntest::widgetOf(small)->height());
    }

    void decorationsFollowTheStyle()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QWidget* top = qntest::widgetOf(dlg);
        const Qt::WindowFlags flags = top->windowFlags();
        QCOMPARE(top->windowTitle(), QString("Test Dialog"));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // The window type is a value within the mask and not a single bit: Qt::Dialog includes the
        // bit of Qt::Window. Testing flags & Qt::Window would also succeed for a dialog, so the
        // masked value is compared.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);  // WS_EX_APPWINDOW: a window of its own
        CTestDlg other{IDD_TEST_MINIMIZE};
        other.m_bindControls = false;
        QVERIFY(other.Create());
        QVERIFY(qntest::widgetOf(other)->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(qntest::widgetOf(other)->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(qntest::widgetOf(other)->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    }

    void captionFollowsTheWindowText()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.SetWindowText("Renamed");
        QCOMPARE(qntest::widgetOf(dlg)->windowTitle(), QString("Renamed"));
        CString text;
        dlg.GetWindowText(text);
        QCOMPARE(text.str(), std::string("Renamed"));
        // Counts the seven letters without a terminator.
        QCOMPARE(dlg.GetWindowTextLength(), 7);
    }

    void moveWindowSetsTheClientSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("36 x 36") << 36 << 36;
        // Unequal sides reveal swapped width and height, which the square row cannot.
        QTest::addRow("20 x 50") << 20 << 50;
    }

    void moveWindowSetsTheClientSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.MoveWindow(10, 10, width, height);
        RECT rect{};
        dlg.GetClientRect(&rect);
        // The origin stays 0,0 although the window was moved to 10,10, because client coordinates
        // are relative to the window itself.
        QCOMPARE(rect.left, 0);
        QCOMPARE(rect.top, 0);
        QCOMPARE(int(rect.right), width);
        QCOMPARE(int(rect.bottom), height);
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestDialogGeometry)
#include "geometry_test.moc"
