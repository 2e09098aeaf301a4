// Painting and icons: WM_PAINT through the map, the paint context, the minimized dialog, window icons.
#include "tests/support/ui/ui_support.h"
#include "tests/ui/test_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTest>

using platform::ui::PaintOp;

namespace {

// Paints its icon in the middle of the client area while minimized, the way main dialogs do.
class CPaintingDlg : public CTestDlg {
public:
    CPaintingDlg() : m_hIcon(AfxLoadIcon(IDI_TEST)) {}
    HICON m_hIcon;
    // Counts each run of OnPaint, minimized or not, so tests can tell that WM_PAINT came through
    // the map.
    int paints = 0;

protected:
    // A restored dialog leaves everything to the base class and returns before the CPaintDC below,
    // so that only one paint context is opened for each message. The minimized branch does its own
    // painting within that context.
    void OnPaint()
    {
        ++paints;
        if (!IsIconic()) {
            CDialog::OnPaint();
            return;
        }
        // Begins painting here and ends it when it goes out of scope, which puts EndPaint after
        // the icon is drawn.
        CPaintDC dc(this);
        // Has to come before DrawIcon, or the erased background would cover the icon. The handler
        // gets the device context through wParam, so it paints into the same one.
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT rect;
        GetClientRect(&rect);
        // The added 1 rounds an odd margin up: with a 32 pixel icon, a width of 37 gives (37 - 32
        // + 1) / 2 = 3, while 36 still gives 2. A width of 20 gives -11 / 2, which C++ cuts to -5,
        // so the icon sticks out on both sides.
        const int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    }
    // Answers WM_QUERYDRAGICON through the map and so takes the place of the default, which
    // reports the window's icon.
    HCURSOR OnQueryDragIcon() { return m_hIcon; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingDlg, CTestDlg)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

std::vector<PaintOp::Kind> kinds(const std::vector<PaintOp>& ops)
{
    std::vector<PaintOp::Kind> result;
    for (const PaintOp& op : ops)
        result.push_back(op.kind);
    return result;
}

}  // namespace

// Checks painting by the operations it issues instead of by pixels. A test creates its dialog
// first, then puts a RecordingPaint in scope, triggers a paint and compares the kinds, order and
// arguments of what was recorded. The icon tests work on messages and handles, relying on equal
// identifiers giving equal handles.
class TestPainting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qntest::pinFontAndLocale(); }
    void cleanup() { QN_VERIFY_NO_LEFTOVER_WINDOWS(); }

    // The icon size of 32 is also what the expected positions in the minimized dialog's rows are
    // worked out from.
    void systemMetrics_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addRow("icon width") << SM_CXICON << 32;
        QTest::addRow("icon height") << SM_CYICON << 32;
        QTest::addRow("small icon width") << SM_CXSMICON << 16;
        QTest::addRow("small icon height") << SM_CYSMICON << 16;
    }

    void systemMetrics()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QCOMPARE(GetSystemMetrics(index), value);
    }

    void iconsAreSharedAndMissingOnesAreNull()
    {
        HICON icon = AfxLoadIcon(IDI_TEST);
        QVERIFY(icon);
        // Loading the same identifier again gives the same handle, which is why other tests can
        // compare icons by handle.
        QCOMPARE(AfxLoadIcon(IDI_TEST), icon);
        QVERIFY(!AfxLoadIcon(IDI_TEST + 1));
    }

    void minimizedDialogDrawsItsIconInTheMiddle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The first two rows reach the minimized state by different routes and must paint alike.
        // The height of 41 in the last row gives (41 - 32 + 1) / 2 = 5.
        QTest::addRow("36 x 36 by ShowWindow") << "show" << 36 << 36 << 2 << 2;
        QTest::addRow("36 x 36 by SC_MINIMIZE") << "syscommand" << 36 << 36 << 2 << 2;
        QTest::addRow("narrower than the icon") << "show" << 20 << 36 << -5 << 2;
        QTest::addRow("odd sizes round up") << "show" << 37 << 41 << 3 << 5;
    }

    void minimizedDialogDrawsItsIconInTheMiddle()
    {
        QFETCH(QString, how);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, x);
        QFETCH(int, y);
        CPaintingDlg dlg;
        QVERIFY(dlg.Create());
        if (how == "show")
            dlg.ShowWindow(SW_MINIMIZE);
        else
            dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        QVERIFY(dlg.IsIconic());
        // Sized after minimizing, so that OnPaint finds the row's measures in the client area.
        dlg.MoveWindow(0, 0, width, height);
        // Starts recording only now, so paints caused by creating, minimizing or moving the dialog
        // stay out of the comparison.
        qntest::RecordingPaint paint;
        dlg.SendMessage(WM_PAINT);
        QCOMPARE(kinds(paint.ops), (std::vector<PaintOp::Kind>{PaintOp::Kind::BeginPaint,
                                                               PaintOp::Kind::EraseIconBackground,
                                                               PaintOp::Kind::DrawIcon, PaintOp::Kind::EndPaint}));
        for (const PaintOp& op : paint.ops) {
            QCOMPARE(op.hwnd, dlg.m_hWnd);
            QCOMPARE(op.hdc, paint.ops.front().hdc);  // one paint context throughout
        }
        QVERIFY(paint.ops.front().hdc);
        // Index 2 is the DrawIcon operation, as the comparison of kinds above has established.
        QCOMPARE(paint.ops[2].x, x);
        QCOMPARE(paint.ops[2].y, y);
        QCOMPARE(paint.ops[2].icon, dlg.m_hIcon);
    }

    void restoredDialogGetsTheDefaultPainting()
    {
        CPaintingDlg dlg;
        QVERIFY(dlg.Create());
        QVERIFY(!dlg.IsIconic());
        qntest::RecordingPaint paint;
        dlg.SendMessage(WM_PAINT);
        // No erase and no icon: the base class opens and closes a single paint context.
        QCOMPARE(kinds(paint.ops), (std::vector<PaintOp::Kind>{PaintOp::Kind::BeginPaint, PaintOp::Kind::EndPaint}));
        QCOMPARE(dlg.paints, 1);
    }

    void qtPaintingReachesTheMap()
    {
        CPaintingDlg dlg;
        QVERIFY(dlg.Create());
        // Creating the dialog may already have painted it, so the count is compared with its value
        // at this point.
        const int before = dlg.paints;
        qntest::RecordingPaint paint;
        qntest::widgetOf(dlg)->grab();  // renders through paintEvent
        QCOMPARE(dlg.paints, before + 1);
        QVERIFY(!paint.ops.empty());
        QCOMPARE(paint.ops.front().kind, PaintOp::Kind::BeginPaint);
    }

    void nothingIsRecordedWithoutARecorder()
    {
        CPaintingDlg dlg;
        QVERIFY(dlg.Create());
        {
            // Shows first that this dialog does record two operations, so the empty list at the
            // end can't come from a paint that does nothing.
            qntest::RecordingPaint paint;
            dlg.SendMessage(WM_PAINT);
            QCOMPARE(paint.ops.size(), 2u);
        }
        qntest::RecordingPaint later;
        // Takes out the recorder that was installed by the line above, so the next paint runs with
        // none and must leave the list empty.
        platform::ui::setPaintRecorder(nullptr);
        dlg.SendMessage(WM_PAINT);
        QVERIFY(later.ops.empty());
    }

    void eraseIconBackgroundDefaultErases()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        qntest::RecordingPaint paint;
        // An arbitrary value that has to turn up unchanged in the record, proving that the default
        // handler takes its device context from wParam.
        HDC marker = reinterpret_cast<HDC>(0x1234);
        QCOMPARE(dlg.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(marker), 0), LRESULT(1));
        QCOMPARE(paint.ops.size(), 1u);
        QCOMPARE(paint.ops[0].kind, PaintOp::Kind::EraseIconBackground);
        QCOMPARE(paint.ops[0].hdc, marker);
    }

    void setIconReturnsThePreviousIcon()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        HICON icon = AfxLoadIcon(IDI_TEST);
        // No big icon has been set yet, so the first message returns 0. The second returns the
        // icon the first one stored.
        QCOMPARE(dlg.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), LRESULT(0));
        QCOMPARE(dlg.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), reinterpret_cast<LRESULT>(icon));
        QCOMPARE(dlg.GetIcon(TRUE), icon);
        // The big and small icons are kept apart: setting the big one leaves the small one null,
        // until SetIcon with FALSE fills it.
        QVERIFY(!dlg.GetIcon(FALSE));
        QCOMPARE(dlg.SetIcon(icon, FALSE), HICON(nullptr));
        QCOMPARE(dlg.GetIcon(FALSE), icon);
        const QList<QSize> sizes = qntest::widgetOf(dlg)->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(16, 16)));
    }

    void dragIconDefaultIsTheWindowIcon()
    {
        CTestDlg dlg;
        QVERIFY(dlg.Create());
        // Three answers in turn: 0 while the window has no icon, then the icon set as the big one,
        // and last the handler of CPaintingDlg, which returns its own member although the test
        // sets no window icon there.
        QCOMPARE(dlg.SendMessage(WM_QUERYDRAGICON), LRESULT(0));
        HICON icon = AfxLoadIcon(IDI_TEST);
        dlg.SetIcon(icon, TRUE);
        QCOMPARE(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(icon));
        CPaintingDlg painting;
        QVERIFY(painting.Create());
        QCOMPARE(painting.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(painting.m_hIcon));
    }
};

QTEST_MAIN(TestPainting)
#include "paint_test.moc"
