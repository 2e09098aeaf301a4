// The IP address control on the test template: typing, limits, blank fields, focus as one tab stop;
// its frame at whole and fractional scale factors; and its colours under a dark palette.
#include "platform/ui/qt/ip_address_control.h"
#include "tests/support/ui/dark_palette.h"
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <cmath>
#include <optional>

namespace {

// '>' is the Right key, '<' is Backspace; every other character is typed as it is.
void typeKeys(const CWnd& dlg, const QString& keys)
{
    QWidget* top = qntest::widgetOf(dlg);
    for (QChar ch : keys) {
        // The target is looked up again for every key, because a key may move the focus: after the
        // dot in "10.1" the last digit belongs to the next field. Without a focus widget the key
        // goes to the window.
        QWidget* target = top->focusWidget() ? top->focusWidget() : top;
        if (ch == QLatin1Char('>'))
            QTest::keyClick(target, Qt::Key_Right);
        else if (ch == QLatin1Char('<'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, ch.toLatin1());
    }
}

QLineEdit* field(const CWnd& dlg, int index)
{
    // Finds the field by object name, "field0" to "field3". findChild() returns null when nothing
    // matches, and callers use the result unchecked.
    return qntest::control(dlg, IDC_T_ADDRESS)->findChild<QLineEdit*>(QStringLiteral("field%1").arg(index));
}

QLineEdit* focusedField(const CWnd& dlg)
{
    // Any line edit in the dialog qualifies, not just the address fields, so callers compare the
    // result with field(). It is null when the focus is elsewhere.
    return qobject_cast<QLineEdit*>(qntest::widgetOf(dlg)->focusWidget());
}

// How many frame pixels each side of a control shows, counted inward from the outermost device
// pixel that the control covers whole, at the middle of the side: left, top, right, bottom.
using EdgeProfile = std::array<int, 4>;

EdgeProfile edgeProfile(const QImage& image, const QRect& logical, qreal scale, QRgb window)
{
    // The rectangle is in logical pixels, the image in device pixels. Rounding inward skips pixels
    // the control covers only in part: with x = 11, width 121 and scale 1.5, the edges 16.5 and
    // 198 give left = 17 and right = 197.
    const int left = int(std::ceil(logical.x() * scale));
    const int top = int(std::ceil(logical.y() * scale));
    const int right = int(std::floor((logical.x() + logical.width()) * scale)) - 1;
    const int bottom = int(std::floor((logical.y() + logical.height()) * scale)) - 1;
    // Measuring at the middle of a side keeps clear of the corners, where the adjoining side would
    // be counted as well.
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    // A frame pixel is clearly darker than the dialog around it and the white inside.
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < qGray(window) - 40; };
    // Walks from the edge pixel in the direction dx, dy and counts dark pixels until the first
    // lighter one; a missing frame gives 0. The limit of 6 is tested before the pixel is read, so
    // a dark interior cannot lead the walk across the whole control.
    const auto run = [&](int x, int y, int dx, int dy) {
        int n = 0;
        while (n < 6 && dark(x + n * dx, y + n * dy))
            ++n;
        return n;
    };
    // Each walk goes inward, hence the negative steps from the right and the bottom. profileText()
    // relies on this order of the four sides.
    return {run(left, midY, 1, 0), run(midX, top, 0, 1), run(right, midY, -1, 0), run(midX, bottom, 0, -1)};
}

QString profileText(const EdgeProfile& p)
{
    return QStringLiteral("left %1, top %2, right %3, bottom %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

}  // namespace

class TestIpAddressControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<uint>("address");
        QTest::addColumn<int>("count");
        // The third digit of 192 already moves on, so the dot arrives in an empty field and is
        // ignored there. Without that rule it would skip a field and 168 would land in the third.
        QTest::addRow("full address with dots")
            << "192.168.0.1" << QStringList{"192", "168", "0", "1"} << 0xC0A80001u << 4;
        // The text keeps its leading zeros, "004", while the packed byte is 4.
        QTest::addRow("three digits move on by themselves")
            << "100200250004" << QStringList{"100", "200", "250", "004"} << 0x64C8FA04u << 4;
        QTest::addRow("two fields") << "10.1" << QStringList{"10", "1", "", ""} << 0x0A010000u << 2;
        QTest::addRow("first field only") << "7" << QStringList{"7", "", "", ""} << 0x07000000u << 1;
        // The three Right keys pass two blank fields. These add zero bytes to the address but do
        // not count, so the result is 2 and not 4.
        QTest::addRow("blank fields between read as zero")
            << "1>>>4" << QStringList{"1", "", "", "4"} << 0x01000004u << 2;
        QTest::addRow("a dot in an empty field stays") << "1..2" << QStringList{"1", "2", "", ""} << 0x01020000u << 2;
        // The digit that would take the value above 255 is dropped and the rest stays: "25" is
        // 0x19. The focus does not move on, as the field holds only two digits.
        QTest::addRow("256 cannot be entered") << "256" << QStringList{"25", "", "", ""} << 0x19000000u << 1;
        QTest::addRow("999 cannot be entered") << "999" << QStringList{"99", "", "", ""} << 0x63000000u << 1;
        QTest::addRow("255 is the top") << "255.255.255.255" << QStringList{"255", "255", "255", "255"}
                                        << 0xFFFFFFFFu << 4;
        QTest::addRow("letters and signs are refused") << "a1-b" << QStringList{"1", "", "", ""} << 0x01000000u << 1;
        // The dot moves to the second field, the first Backspace only moves back, and the second
        // erases the 2. The 3 then makes "13", or 0x0D. If moving back also erased or selected the
        // text, the result would be "3".
        QTest::addRow("backspace in an empty field moves back")
            << "12.<<3" << QStringList{"13", "", "", ""} << 0x0D000000u << 1;
        QTest::addRow("nothing typed") << "" << QStringList{"", "", "", ""} << 0u << 0;
        QTest::addRow("typed and erased") << "5<" << QStringList{"", "", "", ""} << 0u << 0;
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, fields);
        QFETCH(uint, address);
        QFETCH(int, count);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Focus given to the control as a whole has to arrive in its first field, since typeKeys()
        // sends the keys wherever the focus is.
        dlg.GetDlgItem(IDC_T_ADDRESS)->SetFocus();
        QCOMPARE(focusedField(dlg), field(dlg, 0));
        typeKeys(dlg, keys);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(field(dlg, i)->text(), fields[i]);

        // Starts from a value that no row expects, so a message that returns the right count but
        // never writes the address fails, even in the rows that expect 0.
        DWORD packed = 0xDEADBEEF;
        QCOMPARE(int(dlg.GetDlgItem(IDC_T_ADDRESS)->SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&packed))),
                 count);
        QCOMPARE(uint(packed), address);
        const bool blank = count == 0;
        QCOMPARE(dlg.GetDlgItem(IDC_T_ADDRESS)->SendMessage(IPM_ISBLANK) != 0, blank);
        QCOMPARE(dlg.m_address.IsBlank() != FALSE, blank);
        // The same state is read again through the m_address member, which must agree with the raw
        // messages on both count and address.
        DWORD viaWrapper = 0;
        QCOMPARE(dlg.m_address.GetAddress(viaWrapper), count);
        QCOMPARE(uint(viaWrapper), address);
    }

    void setAndClear_data()
    {
        QTest::addColumn<uint>("address");
        QTest::addColumn<QStringList>("fields");
        QTest::addRow("private address") << 0xC0A80001u << QStringList{"192", "168", "0", "1"};
        QTest::addRow("zero") << 0u << QStringList{"0", "0", "0", "0"};
        QTest::addRow("all ones") << 0xFFFFFFFFu << QStringList{"255", "255", "255", "255"};
    }

    void setAndClear()
    {
        QFETCH(uint, address);
        QFETCH(QStringList, fields);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Setting fills all four fields, so the count below is 4 for every row, zero bytes
        // included.
        dlg.m_address.SetAddress(address);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(field(dlg, i)->text(), fields[i]);
        DWORD packed = 0;
        QCOMPARE(dlg.m_address.GetAddress(packed), 4);
        QCOMPARE(uint(packed), address);
        QVERIFY(!dlg.m_address.IsBlank());  // a set zero address is four fields, not blank
        dlg.m_address.ClearAddress();
        QVERIFY(dlg.m_address.IsBlank());
        // packed still holds the address read before, so for a nonzero row the next comparison
        // shows that a blank control overwrites it with 0.
        QCOMPARE(dlg.m_address.GetAddress(packed), 0);
        QCOMPARE(packed, DWORD(0));
    }

    void disabledControlTakesNoFocusAndNoInput()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.GetDlgItem(IDC_T_ADDRESS)->EnableWindow(FALSE);
        QVERIFY(!dlg.GetDlgItem(IDC_T_ADDRESS)->IsWindowEnabled());
        // The request must leave the focus where it was, on the name field.
        dlg.GetDlgItem(IDC_T_ADDRESS)->SetFocus();
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_NAME);
        QTest::mouseClick(field(dlg, 0), Qt::LeftButton);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_NAME);
        // The digits go straight to the inner field, so it is the disabled state that has to
        // refuse them and not the lack of focus.
        QTest::keyClicks(field(dlg, 0), "12");
        QVERIFY(dlg.m_address.IsBlank());
        // The tab order is name, address, result; with the address disabled, one Tab goes from the
        // first to the last.
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_RESULT);
        // Enabled again, it is a stop again and keeps taking input.
        dlg.GetDlgItem(IDC_T_ADDRESS)->EnableWindow(TRUE);
        // The Tab above left the focus on the result field, so it is set back to test the same
        // step with the control enabled.
        dlg.GetDlgItem(IDC_T_NAME)->SetFocus();
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_ADDRESS);
        typeKeys(dlg, "12");
        QVERIFY(!dlg.m_address.IsBlank());
    }

    void tabEntersAndLeavesAsOneStop_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("fieldBeforeTab");
        QTest::addRow("from the first field") << "" << 0;
        QTest::addRow("from the second field") << "1." << 1;
        // Each dot moves one field on, so three of them end in the last field, which is still
        // empty.
        QTest::addRow("from the last field") << "1.2.3." << 3;
    }

    void tabEntersAndLeavesAsOneStop()
    {
        QFETCH(QString, typed);
        QFETCH(int, fieldBeforeTab);
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_NAME);
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(focusedField(dlg), field(dlg, 0));
        typeKeys(dlg, typed);
        QCOMPARE(focusedField(dlg), field(dlg, fieldBeforeTab));
        // One Tab leaves the control from whichever field has the focus and does not step through
        // the remaining fields.
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_RESULT);
        // Entering backwards also lands in the first field, not in the last one as a row of
        // separate edits would.
        qntest::pressKey(dlg, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedField(dlg), field(dlg, 0));
        dlg.GetDlgItem(IDC_T_ADDRESS)->SetFocus();
        // Typing the keys again moves from the first field to the row's field, so that Shift+Tab
        // too is tried from different fields.
        typeKeys(dlg, typed);
        qntest::pressKey(dlg, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(qntest::focusedControlId(dlg), IDC_T_NAME);
    }

    // Each side keeps its frame wherever the control's origin falls between device pixels; at whole
    // scales the frame is the one an edit box draws at the same place.
    void frameAtScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("origin");
        for (qreal scale : {1.0, 1.5, 2.0})
            for (int origin : {10, 11})
                QTest::addRow("scale %.1f, origin %d", scale, origin) << scale << origin;
    }

    void frameAtScale()
    {
        QFETCH(qreal, scale);
        QFETCH(int, origin);
        QWidget host;
        host.resize(160, 80);
        // The host owns both children and deletes them when it goes out of scope.
        auto* address = new platform::ui::IpAddressControl(&host);
        address->setGeometry(origin, origin, 121, 21);
        address->setAddress(0xC0A80001u);
        auto* edit = new QLineEdit(&host);
        // The offset of 40 is 60 device pixels at scale 1.5, a whole number, so the edit has the
        // same fractional position as the control and their frames can be compared.
        edit->setGeometry(origin, origin + 40, 121, 21);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // The image is sized in device pixels: a host of 160 x 80 at scale 1.5 needs 240 x 120.
        QImage image(QSize(int(std::ceil(host.width() * scale)), int(std::ceil(host.height() * scale))),
                     QImage::Format_ARGB32);
        // Has to be set before rendering, so that painting uses logical coordinates and is scaled
        // to the device pixels edgeProfile() reads.
        image.setDevicePixelRatio(scale);
        // A new QImage has uninitialised pixels; filling it makes the starting content the same on
        // every run.
        image.fill(Qt::magenta);
        host.render(&image);
        const QRgb window = host.palette().color(QPalette::Window).rgb();
        const EdgeProfile got = edgeProfile(image, address->geometry(), scale, window);
        const EdgeProfile edits = edgeProfile(image, edit->geometry(), scale, window);
        const QString both = "the control: " + profileText(got) + "; an edit: " + profileText(edits);
        for (int side = 0; side < 4; ++side)
            QVERIFY2(got[std::size_t(side)] >= 1, qPrintable("a side without its frame; " + both));
        // Between whole scales the style's antialiasing makes a line one pixel wider or narrower.
        if (scale == std::floor(scale))
            QVERIFY2(got == edits, qPrintable(both));
    }

    // Digits are drawn in the text colour of an edit, and digits and dots the same whether the
    // window is in front or behind: a desktop that dims a background window's text must not make
    // the control look disabled.
    void colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("enabled");
        for (bool dark : {false, true})
            for (bool enabled : {true, false})
                QTest::addRow("%s, %s", dark ? "dark" : "light", enabled ? "enabled" : "disabled") << dark << enabled;
    }

    void colours()
    {
        QFETCH(bool, dark);
        QFETCH(bool, enabled);
        // Declared before the dialog, so the dark desktop is in place when the dialog is created
        // and is destroyed only after it.
        std::optional<qntest::DarkDesktop> desktop;
        if (dark)
            desktop.emplace();
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.m_address.SetAddress(0xC0A80714u);
        dlg.GetDlgItem(IDC_T_ADDRESS)->EnableWindow(enabled);
        QWidget* window = qntest::widgetOf(dlg);
        QWidget* address = qntest::control(dlg, IDC_T_ADDRESS);
        // Both passes go through this one list, so a given index means the same dot in front and
        // behind.
        const QList<QLabel*> dots = address->findChildren<QLabel*>();
        QCOMPARE(dots.size(), 3);
        // The enabled colour comes from the Active group for both passes. Text drawn in a
        // differing Inactive colour while the window is behind therefore counts as a mismatch.
        const QColor expected =
            QApplication::palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);

        // The colour of each part, fields first, then dots.
        const auto inks = [&] {
            // Every call grabs the window afresh, so the result shows its state at that moment,
            // and all seven parts are read from the same image.
            const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QList<QColor> colours;
            for (int i = 0; i < 4; ++i)
                colours << qntest::inkOf(image, field(dlg, i));
            for (const QLabel* dot : dots)
                colours << qntest::inkOf(image, dot);
            return colours;
        };
        window->activateWindow();
        // Activation is asynchronous; without the wait the grab could still show the window as
        // inactive.
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QList<QColor> inFront = inks();
        QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("ip-address-in-front-") + QTest::currentDataTag()).isEmpty());
        // A second window takes the activation away, while the dialog stays visible and can still
        // be grabbed.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window->isActiveWindow());
        const QList<QColor> behind = inks();
        QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("ip-address-behind-") + QTest::currentDataTag()).isEmpty());

        // Mismatches are gathered and reported together, so one failure shows every part that is
        // off.
        QStringList found;
        for (int i = 0; i < 4; ++i)
            for (const QColor& ink : {inFront[i], behind[i]})
                if (qntest::colourDistance(ink, expected) > 40)
                    found << QStringLiteral("field %1 in %2, not %3").arg(i).arg(ink.name(), expected.name());
        // Indices 0 to 3 are fields and 4 to 6 dots. Dots are compared only with themselves, never
        // with the text colour. The limit is tighter than above, 12 against 40, because here the
        // same part is compared in two grabs.
        for (int i = 0; i < inFront.size(); ++i)
            if (qntest::colourDistance(inFront[i], behind[i]) > 12)
                found << QStringLiteral("part %1 in %2 in front, %3 behind").arg(i).arg(inFront[i].name(), behind[i].name());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
        dlg.DestroyWindow();
    }

    void enteringAFieldSelectsItsText()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        dlg.m_address.SetAddress(0x01020304);
        // Tab enters from the name field and selects the "1", so the 9 typed next replaces it
        // instead of being added to it.
        qntest::pressKey(dlg, Qt::Key_Tab);
        QCOMPARE(field(dlg, 0)->selectedText(), QString("1"));
        typeKeys(dlg, "9.");
        QCOMPARE(field(dlg, 0)->text(), QString("9"));
        QCOMPARE(focusedField(dlg), field(dlg, 1));
        QCOMPARE(field(dlg, 1)->selectedText(), QString("2"));
        typeKeys(dlg, "8");
        DWORD packed = 0;
        // The two fields that were never entered keep their 3 and 4, so only the upper two bytes
        // change, from 0x0102 to 0x0908.
        QCOMPARE(dlg.m_address.GetAddress(packed), 4);
        QCOMPARE(uint(packed), 0x09080304u);
    }
};

QTEST_MAIN(TestIpAddressControl)
#include "ip_address_test.moc"
