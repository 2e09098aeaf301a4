// Nembrin's main dialog under the offscreen platform: opening, ending, the list, the system
// menu and the template as built.
#include "adapter_list/adapter_list_dlg.h"

#include "tests/support/ui/dark_palette.h"
#include "tests/support/ui/first_show.h"
#include "platform/ui/qt/qt_window.h"
#include "res/nembrin/nembrin_resource.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/ui_support.h"
#include "walk_dlg.h"
#include "tests/support/ui/when_shown.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Adapter i differs from the others only in its sixth address byte: numbered(3) gives addresses
// that end in 00, 01 and 02. The index is narrowed to one byte, so the addresses stay distinct up
// to 256 adapters. A count of 0 gives an empty vector.
std::vector<qntest::FakeIpHelper::Adapter> numbered(int count)
{
    std::vector<qntest::FakeIpHelper::Adapter> adapters;
    for (int i = 0; i < count; ++i)
        adapters.push_back(qntest::FakeIpHelper::adapter({0x02, 0x4E, 0x00, 0x00, 0x00, BYTE(i), 0x00, 0x00}));
    return adapters;
}

// Looks the widget up by object name, which is the control's id in decimal. The result is null
// when no such list exists, so callers check it before use.
QListWidget* listOf(QWidget* dialog)
{
    return dialog->findChild<QListWidget*>(QString::number(IDC_ADAPTER_LIST));
}

// Creates the dialog and waits until it is the active window, so that keys reach its focus.
QWidget* openDialog(CDialog& dlg)
{
    if (!dlg.Create())
        return nullptr;
    QWidget* window = qntest::widgetOf(dlg);
    // Both failures come back as null because QVERIFY returns without a value and cannot stand in
    // a function that has one. The caller's QVERIFY(window) then fails the test.
    if (window == nullptr || !QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// Gives a readable text instead of a null dereference when nothing has the focus, so a failed
// QCOMPARE prints where the focus really was.
QString focusedName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(no focus)");
}

// Asks through the list box message and not through the Qt widget, so the count is the one that
// program code sees. A missing control gives -1, which cannot pass for an empty list.
int lineCount(HWND dialog)
{
    CWnd* list = CWnd::FromHandle(dialog)->GetDlgItem(IDC_ADAPTER_LIST);
    return list ? int(list->SendMessage(LB_GETCOUNT)) : -1;
}

// Each value needs a row in ends_data() and a case in the switch of ends(), which turns it into
// real key, mouse or message input.
enum class End { EnterAtOnce, TabThenEnter, TabToListThenEnter, OkButton, Escape, CancelButton, CloseBox, SystemClose, AltF4 };
// Used the same way by linesDoNothing_data() and the switch in linesDoNothing().
enum class Touch { Click, DoubleClick, ArrowDown, Space };

}  // namespace

// QtTest keeps column values in a QVariant, so both enums must be known to the meta-type system
// before addColumn and QFETCH use them. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(End)
Q_DECLARE_METATYPE(Touch)

class tst_AdapterListDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs the slots by name: it calls the one ending in _data first, then runs the other
    // once for each row. Renaming one without the other breaks the pair.
    void opensWithListFilled_data();
    void opensWithListFilled();
    void ends_data();
    void ends();
    void linesDoNothing_data();
    void linesDoNothing();
    void verticalScrollBar_data();
    void verticalScrollBar();
    void horizontalScrollBarTakesItsHeightFromTheLines();
    void systemMenuOpensAboutBox();
    void controlsFollowTemplate_data();
    void controlsFollowTemplate();
    void dialogFollowsTemplate();
    void linesInTheTextColourUnderADarkPalette_data();
    void linesInTheTextColourUnderADarkPalette();

private:
    // Made anew for each row, so its call, load and free counters start afresh. Tests change its
    // adapters before they open the dialog.
    std::unique_ptr<qntest::FakeIpHelper> m_fake;
    // Collects the message boxes in its boxes list, where tests count them.
    std::unique_ptr<qntest::RecordingPresenter> m_presenter;
    std::unique_ptr<CWinApp> m_app;
};

void tst_AdapterListDlg::initTestCase()
{
    // Sets the default locale for the whole run, so results do not depend on the settings of the
    // machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// QtTest calls this before every test function and every data row, so no row sees the counters or
// boxes of another.
void tst_AdapterListDlg::init()
{
    m_app = std::make_unique<CWinApp>();
    m_fake = std::make_unique<qntest::FakeIpHelper>();
    // Tests that set no adapters of their own rely on these three: they expect three lines in the
    // list.
    m_fake->adapters = numbered(3);
    m_presenter = std::make_unique<qntest::RecordingPresenter>();
}

// Runs after each row and releases the objects in the reverse order of init().
void tst_AdapterListDlg::cleanup()
{
    m_presenter.reset();
    m_fake.reset();
    m_app.reset();
    // Comes last, when the row's dialog and the helpers are gone, so a window still found here was
    // left behind by the row.
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

// "lines" never exceeds 16 and "boxes" counts the messages: 20 adapters give 16 lines and one
// message, a missing module gives no line and one message.
void tst_AdapterListDlg::opensWithListFilled_data()
{
    QTest::addColumn<int>("adapters");
    QTest::addColumn<bool>("missingModule");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("boxes");

    QTest::addRow("three adapters") << 3 << false << 3 << 0;
    QTest::addRow("sixteen adapters") << 16 << false << 16 << 0;
    QTest::addRow("twenty adapters: one message first") << 20 << false << 16 << 1;
    QTest::addRow("module missing: one message first") << 3 << true << 0 << 1;
}

void tst_AdapterListDlg::opensWithListFilled()
{
    QFETCH(int, adapters);
    QFETCH(bool, missingModule);
    QFETCH(int, lines);
    QFETCH(int, boxes);
    m_fake->adapters = numbered(adapters);
    m_fake->missingModule = missingModule;

    // Starts at -1, so a callback that never ran cannot be taken for an empty list or for zero
    // calls.
    int linesAtShow = -1, callsAtShow = -1;
    bool visibleAtShow = false;
    // Must exist before the dialog is opened: it records the state at the moment of the first
    // show, which cannot be recovered later.
    qntest::FirstShow watch("Nembrin", [&](QWidget* window) {
        linesAtShow = lineCount(platform::ui::hwndOf(window));
        callsAtShow = m_fake->adapterCalls;
        visibleAtShow = window->isVisible();
    });
    // Gets one entry per message box: the number of top-level windows visible when that box came
    // up.
    QList<int> windowsUnderBox;
    m_presenter->onShow = [&](const qntest::RecordingPresenter::Box&) {
        windowsUnderBox << int(qntest::visibleTopLevels().size());
    };

    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);

    QVERIFY2(watch.fired(), "the dialog was never shown");
    QVERIFY(visibleAtShow);
    QCOMPARE(linesAtShow, lines);
    // More adapters than fit are asked for once more, before the window shows too.
    QCOMPARE(callsAtShow, missingModule ? 0 : (adapters > 16 ? 2 : 1));
    // Counted again after opening, so lines added or lost after the first show are noticed too.
    QCOMPARE(lineCount(dlg.GetSafeHwnd()), lines);
    QCOMPARE(int(m_presenter->boxes.size()), boxes);
    // Every message came up while no window of the program was on the screen yet.
    QCOMPARE(windowsUnderBox, QList<int>(boxes, 0));

    auto* ok = window->findChild<QPushButton*>(QString::number(IDOK));
    QVERIFY(ok);
    QVERIFY(ok->isDefault());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
    // The same focus is checked again through CWnd, since program code asks there and not in Qt.
    CWnd* focus = CWnd::GetFocus();
    QVERIFY(focus);
    QCOMPARE(focus->GetDlgCtrlID(), IDOK);
    QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("nembrin-") + QTest::currentDataTag()).isEmpty());
    dlg.DestroyWindow();
}

// Builds all eight combinations of palette, window position and focus, and names each row after
// its values.
void tst_AdapterListDlg::linesInTheTextColourUnderADarkPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<bool>("focusInList");
    for (bool dark : {false, true})
        for (bool inFront : {true, false})
            for (bool focusInList : {false, true})
                QTest::addRow("%s, %s, focus %s", dark ? "dark" : "light", inFront ? "in front" : "behind",
                              focusInList ? "in the list" : "on Ok")
                    << dark << inFront << focusInList;
}

// The lines are drawn in the palette's text colour, as an enabled list's are in front or behind:
// the pixel of a line farthest from the base is the text colour, not a dimmed or disabled grey.
void tst_AdapterListDlg::linesInTheTextColourUnderADarkPalette()
{
    QFETCH(bool, dark);
    QFETCH(bool, inFront);
    QFETCH(bool, focusInList);
    // Declared ahead of the dialog, so the palette is in place when the dialog is built and goes
    // away only after it. In the light rows it stays empty.
    std::optional<qntest::DarkDesktop> desktop;
    if (dark)
        desktop.emplace();
    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    QListWidget* list = listOf(window);
    QVERIFY(list && list->count() == 3);
    if (focusInList)
        list->setFocus();
    // In the "behind" rows this second window takes the activation away. In the other rows it is
    // never shown.
    QWidget other;
    if (!inFront) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window->isActiveWindow());
    }

    // The expected colours come from the Active group in every row, also when the dialog is
    // behind.
    const QPalette palette = QApplication::palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grabbed image is in device pixels while item rectangles are in logical ones. At a ratio
    // of 2, a line whose top is at 19 starts at image row 38.
    const qreal scale = image.devicePixelRatio();
    // Sum of the differences in red, green and blue: 0 for equal colours, 765 between black and
    // white.
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Line 1: neither the current line nor a selected one.
    const QRect row = list->visualItemRect(list->item(1)).adjusted(2, 1, -2, -1);
    // Starts at the base colour and moves only to a pixel farther away. A line with nothing drawn
    // in it leaves the base here, and the closeness check below then fails.
    QColor farthest = base;
    for (int y = int(row.top() * scale); y <= int(row.bottom() * scale); ++y)
        for (int x = int(row.left() * scale); x <= int(row.right() * scale); ++x)
            if (distance(QColor(image.pixel(x, y)), base) > distance(farthest, base))
                farthest = QColor(image.pixel(x, y));
    // A group whose text colour equals the active one is skipped: its two distances would be
    // equal, and the strict comparison could never hold.
    for (QPalette::ColorGroup other : {QPalette::Inactive, QPalette::Disabled}) {
        const QColor wrong = palette.color(other, QPalette::Text);
        if (wrong != text)
            QVERIFY2(distance(farthest, text) < distance(farthest, wrong),
                     qPrintable(QStringLiteral("a line is drawn in %1; text is %2, not %3")
                                    .arg(farthest.name(), text.name(), wrong.name())));
    }
    // Leaves room for glyph edges blended with the base: 13 off in each channel makes 39 and
    // passes, 14 makes 42 and fails.
    QVERIFY2(distance(farthest, text) <= 40,
             qPrintable(QStringLiteral("a line is drawn in %1, not in %2").arg(farthest.name(), text.name())));
    QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("nembrin-") + QTest::currentDataTag()).isEmpty());
    dlg.DestroyWindow();
}

// Enter gives IDCANCEL only when the focus is on Cancel. From the list, which is no button, it
// falls to the default button and gives IDOK.
void tst_AdapterListDlg::ends_data()
{
    QTest::addColumn<End>("how");
    QTest::addColumn<int>("result");

    QTest::addRow("Enter right after opening") << End::EnterAtOnce << IDOK;
    QTest::addRow("Tab to Cancel, then Enter") << End::TabThenEnter << IDCANCEL;
    QTest::addRow("Tab to the list, then Enter") << End::TabToListThenEnter << IDOK;
    QTest::addRow("Ok button") << End::OkButton << IDOK;
    QTest::addRow("Escape") << End::Escape << IDCANCEL;
    QTest::addRow("Cancel button") << End::CancelButton << IDCANCEL;
    QTest::addRow("close box") << End::CloseBox << IDCANCEL;
    QTest::addRow("Close of the system menu") << End::SystemClose << IDCANCEL;
    QTest::addRow("Alt+F4") << End::AltF4 << IDCANCEL;
}

void tst_AdapterListDlg::ends()
{
    QFETCH(End, how);
    QFETCH(int, result);

    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    // -1 means the dialog has not ended. Checking it first ties the later result to the action
    // under test.
    QCOMPARE(dlg.ModalResult(), -1);

    // Looks the focus up at each press, so a key that follows a Tab goes to the control the Tab
    // reached.
    auto pressOnFocus = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    };
    switch (how) {
    case End::EnterAtOnce:
        pressOnFocus(Qt::Key_Return);
        break;
    case End::TabThenEnter:
        pressOnFocus(Qt::Key_Tab);
        // Confirms where the Tab landed before Enter is pressed. The order is Ok, Cancel, list;
        // the label and the note take no focus.
        QCOMPARE(focusedName(), QString::number(IDCANCEL));
        pressOnFocus(Qt::Key_Return);
        break;
    case End::TabToListThenEnter:
        pressOnFocus(Qt::Key_Tab);
        pressOnFocus(Qt::Key_Tab);
        QCOMPARE(focusedName(), QString::number(IDC_ADAPTER_LIST));
        pressOnFocus(Qt::Key_Return);
        break;
    case End::OkButton:
        QTest::mouseClick(window->findChild<QWidget*>(QString::number(IDOK)), Qt::LeftButton);
        break;
    case End::Escape:
        pressOnFocus(Qt::Key_Escape);
        break;
    case End::CancelButton:
        QTest::mouseClick(window->findChild<QWidget*>(QString::number(IDCANCEL)), Qt::LeftButton);
        break;
    case End::CloseBox:
        window->close();
        break;
    case End::SystemClose:
        // Sends the command straight to the dialog, without opening the system menu.
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case End::AltF4:
        pressOnFocus(Qt::Key_F4, Qt::AltModifier);
        break;
    }
    // Read without waiting, so the result must be set by the time the input call returns.
    QCOMPARE(dlg.ModalResult(), result);
    // The window may disappear a little later than the result is set, so this check is retried for
    // a while.
    QTRY_VERIFY2(!window->isVisible(), "the dialog stayed on the screen after it ended");
    QVERIFY(m_presenter->boxes.empty());
    dlg.DestroyWindow();
}

// "selected" is the current row expected after the touch: Down moves from row 0 to 1, while Space
// stays on row 0.
void tst_AdapterListDlg::linesDoNothing_data()
{
    QTest::addColumn<Touch>("touch");
    QTest::addColumn<int>("selected");

    QTest::addRow("click a line") << Touch::Click << 1;
    QTest::addRow("double-click a line") << Touch::DoubleClick << 2;
    QTest::addRow("arrow down in the list") << Touch::ArrowDown << 1;
    QTest::addRow("space in the list") << Touch::Space << 0;
}

void tst_AdapterListDlg::linesDoNothing()
{
    QFETCH(Touch, touch);
    QFETCH(int, selected);

    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    QListWidget* list = listOf(window);
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QStringList before;
    for (int i = 0; i < list->count(); ++i)
        before << list->item(i)->text();

    // visualItemRect gives viewport coordinates, which is why the clicks are sent to the viewport
    // and not to the list itself.
    auto pointOf = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
    switch (touch) {
    case Touch::Click:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointOf(1));
        break;
    case Touch::DoubleClick:
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pointOf(2));
        break;
    case Touch::ArrowDown:
        list->setFocus(Qt::TabFocusReason);
        // Gives the key a known starting row, so the expected row does not depend on what was
        // current after opening.
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        break;
    case Touch::Space:
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Space);
        break;
    }

    // The touch reached the list, and nothing else happened.
    QCOMPARE(list->currentRow(), selected);
    QCOMPARE(dlg.ModalResult(), -1);
    QVERIFY(window->isVisible());
    QVERIFY(m_presenter->boxes.empty());
    QStringList after;
    for (int i = 0; i < list->count(); ++i)
        after << list->item(i)->text();
    QCOMPARE(after, before);
    // The one call was made when the dialog opened, so the touch started no new query. The single
    // load and free below show the same for the module.
    QCOMPARE(m_fake->adapterCalls, 1);
    QCOMPARE(m_fake->loads, 1);
    QCOMPARE(m_fake->frees, 1);
    dlg.DestroyWindow();
}

// Adapters alone give at most 16 lines, so the scrolling row adds 24 by hand and ends with 40.
void tst_AdapterListDlg::verticalScrollBar_data()
{
    QTest::addColumn<int>("adapters");
    QTest::addColumn<int>("extraLines");
    QTest::addColumn<bool>("scrolls");

    QTest::addRow("no line") << 0 << 0 << false;
    QTest::addRow("three lines fit") << 3 << 0 << false;
    QTest::addRow("sixteen adapters and more lines than fit") << 16 << 24 << true;
}

void tst_AdapterListDlg::verticalScrollBar()
{
    QFETCH(int, adapters);
    QFETCH(int, extraLines);
    QFETCH(bool, scrolls);
    m_fake->adapters = numbered(adapters);

    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    QListWidget* list = listOf(window);
    QVERIFY(list);
    // Taken before any line is added, to be compared with the height afterwards.
    const int height = list->height();
    CWnd* wrapper = dlg.GetDlgItem(IDC_ADAPTER_LIST);
    QVERIFY(wrapper);
    for (int i = 0; i < extraLines; ++i)
        wrapper->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("02 - 00 - 00 - 00 - 00 - 00"));
    // Lets pending layout work run, so that the scroll bar reflects the new lines when it is read.
    QCoreApplication::processEvents();
    QCOMPARE(list->count(), qMin(adapters, 16) + extraLines);

    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar);
    // The bar must be present in every row, even with an empty list. Only its enabled state
    // depends on whether the lines fit.
    QVERIFY2(bar->isVisibleTo(window), "the vertical scroll bar is hidden");
    QCOMPARE(bar->isEnabled(), scrolls);
    // The list keeps its template height whatever it holds.
    QCOMPARE(list->height(), height);
    if (scrolls) {
        QCOMPARE(bar->value(), 0);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_End);
        // Without this check, a bar whose range is empty would pass the next comparison as 0 equal
        // to 0.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }
    dlg.DestroyWindow();
}

// WS_HSCROLL with LBS_DISABLENOSCROLL: the horizontal bar is there, disabled (the lines never scroll
// sideways), inside the border under the lines, so the lines that fit are those of the list's client
// area less the bar's height.
void tst_AdapterListDlg::horizontalScrollBarTakesItsHeightFromTheLines()
{
    // One line is needed so that sizeHintForRow(0) below has a row to measure.
    m_fake->adapters = numbered(1);
    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    QListWidget* list = listOf(window);
    QVERIFY(list);
    QScrollBar* across = list->horizontalScrollBar();
    QScrollBar* down = list->verticalScrollBar();
    QVERIFY2(across->isVisibleTo(window), "the horizontal scroll bar is hidden");
    QVERIFY(!across->isEnabled());
    const int frame = list->frameWidth();
    // With a list 200 high, a frame of 2 and a bar of 16, the viewport must be 180 high and the
    // bar must start at 182.
    QCOMPARE(list->viewport()->height(), list->height() - 2 * frame - across->height());
    QCOMPARE(across->mapTo(list, QPoint(0, 0)).y(), frame + list->viewport()->height());
    QCOMPARE(across->width(), list->viewport()->width());

    const int rowHeight = list->sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    // Whole division, so a partly visible line does not count: 180 over a row height of 13 gives
    // 13 lines.
    const int fit = list->viewport()->height() / rowHeight;
    CWnd* wrapper = dlg.GetDlgItem(IDC_ADAPTER_LIST);
    // Fills the list to exactly the number that fits. The vertical bar must still be disabled
    // then, and one more line must enable it.
    while (list->count() < fit)
        wrapper->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("02 - 00 - 00 - 00 - 00 - 00"));
    QCoreApplication::processEvents();
    QVERIFY2(!down->isEnabled(), qPrintable(QString("%1 lines fit above the horizontal bar").arg(fit)));
    wrapper->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("02 - 00 - 00 - 00 - 00 - 01"));
    QCoreApplication::processEvents();
    QVERIFY2(down->isEnabled(), qPrintable(QString("%1 lines scroll").arg(fit + 1)));
    QVERIFY(!across->isEnabled());
    qInfo("%d lines of %d pixels fit in a client area of %d less a bar of %d", fit, rowHeight,
          list->height() - 2 * frame, across->height());
    QVERIFY(!qntest::saveScreenshot(dlg, QStringLiteral("nembrin-list-full")).isEmpty());
    dlg.DestroyWindow();
}

void tst_AdapterListDlg::systemMenuOpensAboutBox()
{
    CAdapterListDlg dlg;
    // As the application has it: the main dialog owns the About box.
    m_app->m_pMainWnd = &dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);

    // FALSE asks for the window's own menu as it stands; TRUE would reset it to the default.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    QVERIFY(menu);
    const int count = int(menu->GetMenuItemCount());
    // Guards the positions count - 2 and count - 1 used below.
    QVERIFY(count >= 2);
    QVERIFY(menu->GetMenuState(UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
    QCOMPARE(menu->GetMenuItemID(count - 2), 0u);
    QCOMPARE(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
    CString text;
    menu->GetMenuString(UINT(count - 1), text, MF_BYPOSITION);
    QCOMPARE(QString(text), QString("&About Nembrin..."));

    // Choose the entry from the menu as a user does: Alt+Space, then the last item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(popup, "Alt+Space opened no system menu");
    const QList<QAction*> actions = popup->actions();
    QVERIFY(actions.size() >= 2);
    QVERIFY(actions[actions.size() - 2]->isSeparator());
    QCOMPARE(actions.last()->text(), QString("&About Nembrin..."));

    QString versionLine;
    // Starts as true, so the check after the box passes only if the callback ran and found the
    // main dialog disabled.
    bool mainEnabled = true;
    // Set up before Enter is pressed, because the box appears during that input. The callback
    // reads the box and closes it with Escape, which lets the test go on.
    qntest::WhenShown about("About Nembrin", [&](QWidget* box) {
        mainEnabled = window->isEnabled();
        if (HWND hwnd = platform::ui::hwndOf(box)) {
            // Searches the texts of all children for the version line, so no control id is needed.
            for (const auto& child : hwnd->children) {
                const QString text = QString::fromStdString(platform::ui::windowText(child.get()));
                if (text.contains("Version"))
                    versionLine = text;
            }
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    popup->setActiveAction(actions.last());
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(about.fired());
    QVERIFY(!about.forced());
    QCOMPARE(versionLine, QString("Nembrin Version 1.0"));
    QVERIFY(!mainEnabled);

    // The main dialog carries on.
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    QCOMPARE(dlg.ModalResult(), -1);
    QVERIFY(m_presenter->boxes.empty());
    dlg.DestroyWindow();
    // The dialog is a local that ends with this function, while m_app lives until cleanup(), so
    // the pointer is cleared first.
    m_app->m_pMainWnd = nullptr;
}

// "index" is the control's position in the template and "units" is its rectangle in dialog units,
// not pixels.
void tst_AdapterListDlg::controlsFollowTemplate_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("style");
    QTest::addColumn<uint>("exStyle");
    QTest::addColumn<QRect>("units");

    QTest::addRow("Ok") << 0 << IDOK << "Button" << "Ok" << 0x50010001u << 0u << QRect(166, 37, 50, 14);
    QTest::addRow("Cancel") << 1 << IDCANCEL << "Button" << "Cancel" << 0x50010000u << 0u << QRect(166, 53, 50, 14);
    QTest::addRow("label") << 2 << IDC_STATIC << "Static" << "MAC addresses of NIC(s) of this machine are:"
                           << 0x50020000u << 0u << QRect(7, 36, 149, 8);
    QTest::addRow("note") << 3 << IDC_STATIC << "Static" << "Noe:This app will find up to 16 NIC cards."
                          << 0x50020201u << 0x200u << QRect(7, 7, 210, 24);
    QTest::addRow("list") << 4 << IDC_ADAPTER_LIST << "ListBox" << "" << 0x50B11101u << 0u << QRect(7, 51, 150, 143);
}

// Checks each control twice against the same row: first as the template describes it, then as the
// window built from it.
void tst_AdapterListDlg::controlsFollowTemplate()
{
    QFETCH(int, index);
    QFETCH(int, id);
    QFETCH(QString, windowClass);
    QFETCH(QString, text);
    QFETCH(uint, style);
    QFETCH(uint, exStyle);
    QFETCH(QRect, units);

    // The template as compiled into the program.
    const DialogTemplate* tpl = AfxFindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(tpl);
    // Comes before the indexing below, which is valid only for positions 0 to 4. The children of
    // the built dialog get the same check.
    QCOMPARE(int(tpl->controls.size()), 5);
    const DialogControl& control = tpl->controls[std::size_t(index)];
    QCOMPARE(control.id, id);
    QCOMPARE(QString(control.windowClass), windowClass);
    QCOMPARE(QString(control.text), text);
    QCOMPARE(uint(control.style), style);
    QCOMPARE(uint(control.exStyle), exStyle);
    QCOMPARE(QRect(control.x, control.y, control.cx, control.cy), units);

    // The control as built from it.
    CAdapterListDlg dlg;
    QVERIFY(dlg.Create());
    HWND hwnd = dlg.GetSafeHwnd();
    QCOMPARE(int(hwnd->children.size()), 5);
    // The same index serves here, so the children must also be created in template order.
    HWND child = hwnd->children[std::size_t(index)].get();
    QCOMPARE(child->id, id);
    QCOMPARE(QString::fromStdString(child->windowClass), windowClass);
    QCOMPARE(uint(CWnd::FromHandle(child)->GetStyle()), style);
    QCOMPARE(uint(CWnd::FromHandle(child)->GetExStyle()), exStyle);
    if (windowClass != "ListBox") {
        CString shown;
        CWnd::FromHandle(child)->GetWindowText(shown);
        QCOMPARE(QString(shown), text);
    }

    int baseX = 0, baseY = 0;
    // The base units come from the template's font, so the expected pixels follow the font really
    // in use and no pixel sizes are fixed here.
    platform::ui::dialogBaseUnits(platform::ui::dialogFont(tpl->font), baseX, baseY);
    QVERIFY(baseX > 0 && baseY > 0);
    // A dialog unit is a quarter of the horizontal and an eighth of the vertical base unit. With
    // base units of 8 and 16, a 50 by 14 button is 100 by 28 pixels.
    const QRect pixels = qntest::dialogRectToPixels(units, baseX, baseY);
    QWidget* widget = platform::ui::widgetOf(child);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->geometry(), pixels);
    dlg.DestroyWindow();
}

// Does for the dialog itself what controlsFollowTemplate() does for its controls: the template
// values first, then the window made from them.
void tst_AdapterListDlg::dialogFollowsTemplate()
{
    const DialogTemplate* tpl = AfxFindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(tpl);
    QCOMPARE(tpl->id, 102u);
    QCOMPARE(tpl->language, WORD(0x0409));
    QCOMPARE(uint(tpl->style), 0x90C800C0u);
    QCOMPARE(uint(tpl->exStyle), 0x00040000u);
    QCOMPARE(QRect(tpl->x, tpl->y, tpl->cx, tpl->cy), QRect(0, 0, 224, 201));
    QCOMPARE(QString(tpl->caption), QString("Nembrin"));
    QCOMPARE(QString(tpl->font.face), QString("MS Sans Serif"));
    QCOMPARE(tpl->font.pointSize, WORD(8));
    QCOMPARE(tpl->font.weight, WORD(0));
    QCOMPARE(tpl->font.italic, BYTE(0));
    QCOMPARE(tpl->font.charset, BYTE(1));

    CAdapterListDlg dlg;
    QWidget* window = openDialog(dlg);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Nembrin"));
    QCOMPARE(uint(dlg.GetStyle()), 0x90C800C0u);
    QCOMPARE(uint(dlg.GetExStyle()), 0x00040000u);

    int baseX = 0, baseY = 0;
    platform::ui::dialogBaseUnits(platform::ui::dialogFont(tpl->font), baseX, baseY);
    RECT client{};
    dlg.GetClientRect(&client);
    // The template size is that of the client area, without caption and frame. With base units of
    // 8 and 16, 224 by 201 gives 448 by 402 pixels.
    const QSize size = qntest::dialogRectToPixels(QRect(0, 0, 224, 201), baseX, baseY).size();
    QCOMPARE(int(client.right - client.left), size.width());
    QCOMPARE(int(client.bottom - client.top), size.height());

    // Fixed size: no minimize or maximize box, and the window cannot be resized.
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    dlg.DestroyWindow();
}

// Supplies main(), which creates the application object and runs the slots. The class is declared
// in a source file, so the moc output has to be included after it.
QTEST_MAIN(tst_AdapterListDlg)
#include "adapter_list_dlg_test.moc"
