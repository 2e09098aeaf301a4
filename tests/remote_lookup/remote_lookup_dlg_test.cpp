// Quistral's dialog under the offscreen platform: opening state, the Find, modes, keys and ends.
#include "remote_lookup/remote_lookup_dlg.h"

#include "platform/net/message_text.h"
#include "platform/ui/qt/qt_window.h"
#include "res/quistral/quistral_resource.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/dark_palette.h"
#include "tests/support/net/fake_resolver.h"
#include "tests/support/ui/ui_support.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

using Addr = std::array<std::uint8_t, 4>;

// The note as the dialog opens, down to the run of blanks inside it, since the checks compare the
// whole text. Tests that expect a Find not to start look for this text afterwards: finding it
// there shows that the note was left alone.
constexpr const char* kNote =
    "Note: \n     -Remote machine must be ON while trying to find it's MAC         address!\n"
    "     -ARP must NOT be disabled.";
// The note while the resolver and the neighbour table are being asked. A test sees it from inside
// a lookup or from inside a message box, because the Find has replaced it by the time the click
// returns.
constexpr const char* kSearching = "Searching, Please wait...";
constexpr const char* kNoMatch = "Sorry!,No matches found.\nPlease check your input information and try again.";
constexpr const char* kFound = "Congratulations! I found something :)";
constexpr const char* kNoMac =
    "No MAC address found.\nThe host has not talked to this machine lately, or it is behind a router.";
constexpr const char* kOwnAddress =
    "No MAC address: 127.0.0.1 is this machine itself.\nNembrin lists the MAC addresses of this machine's adapters.";
constexpr const char* kUnableToLink = "Unable to link to module";
constexpr const char* kNotSupported =
    "This function is not supported on the operating system in use on the local system.";
constexpr const char* kCannotWrite = "unable to write to memory.";
constexpr const char* kHostNotFound = "Host not found...";
// This text arrives as the result in the MAC field and not in a box. find() also uses it as a
// marker: a row that expects it must leave the module unloaded.
constexpr const char* kRefusal =
    "Can't return local MAC address! Use 'Nembrin' from 'quistral-nembrin' instead.";

// Octets stand in reading order, first octet first. The hosts have different addresses, so the IP
// field a Find leaves behind tells which host was resolved.
const Addr kAlpha = {10, 0, 0, 5};
const Addr kBeta = {10, 0, 0, 6};
const Addr kDelta = {10, 0, 0, 7};
const Addr kMultiFirst = {10, 0, 0, 8};
const Addr kFar = {10, 9, 9, 9};
const Addr kPhantom = {10, 0, 0, 10};
const Addr kLoopback = {127, 0, 0, 1};
const Addr kSilent = {10, 0, 0, 11};

// What the IP Helper module does in a Find, beyond answering from its rows.
enum class Module { Answers, Missing, NoEntryPoint, ProbeNotSupported, ProbeInvalidParameter, FetchNotSupported,
                    FetchInvalidParameter, FetchFails, ProbeFailsWithoutText };

// Prepares the fake module for one Find and must run before the click. In ipNetStatus the entries
// go by call: the first is for the probe that learns the size, the second for the fetch. A nullopt
// entry forces nothing, so that call answers from the rows.
void script(qntest::FakeIpHelper& module, Module how)
{
    switch (how) {
    case Module::Answers:
        break;
    case Module::Missing:
        module.missingModule = true;
        break;
    case Module::NoEntryPoint:
        module.missingGetIpNetTable = true;
        break;
    case Module::ProbeNotSupported:
        // Both calls need the status, because a failed probe does not stop the fetch. With the
        // probe alone forced, the size would stay 0 and the second box would show the text of
        // ERROR_INSUFFICIENT_BUFFER instead of the same message again.
        module.ipNetStatus = {ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED};
        break;
    case Module::ProbeInvalidParameter:
        module.ipNetStatus = {ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER};
        break;
    case Module::FetchNotSupported:
        module.ipNetStatus = {std::nullopt, ERROR_NOT_SUPPORTED};
        break;
    case Module::FetchInvalidParameter:
        module.ipNetStatus = {std::nullopt, ERROR_INVALID_PARAMETER};
        break;
    case Module::FetchFails:
        // This status is neither ERROR_NOT_SUPPORTED nor ERROR_INVALID_PARAMETER, which have fixed
        // messages of the program, so the box shows the system's own text for it.
        module.ipNetStatus = {std::nullopt, ERROR_NETLINK_IO};
        break;
    case Module::ProbeFailsWithoutText:
        // One entry is enough here: when the system has no text for the probe's status, the query
        // ends after that first call, without a box and without a fetch.
        module.ipNetStatus = {DWORD(0x2000FFFF)};
        break;
    }
}

// The system's text for a status, as the lookup's box shows it.
QString systemText(DWORD code)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text itself and stores its
    // address here, which is why a pointer to the pointer is passed, cast to LPSTR. The caller
    // owns the block and gives it back with LocalFree.
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The text is copied before the block is freed. A status without a text gives n == 0 and so an
    // empty string.
    const QString s = n != 0 && text != nullptr ? QString::fromUtf8(text) : QString();
    if (text != nullptr)
        LocalFree(text);
    return s;
}

// Turns dotted text from a data row into four octets. Parts that are missing stay 0, so "10.0"
// gives {10, 0, 0, 0}, and parts after the fourth are ignored. A part that is no number also
// becomes 0, and one above 255 is cut to its low byte, so the rows have to hold proper addresses.
Addr parseAddress(const QString& text)
{
    Addr a{};
    const QStringList parts = text.split('.');
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        a[std::size_t(i)] = std::uint8_t(parts[i].toUInt());
    return a;
}

// A resolver whose lookups block while the test looks at the screen: the dialog gets no event
// processing meanwhile, as with a name server that does not answer.
class BlockingResolver : public qntest::FakeResolver {
public:
    // Runs at the start of each lookup, on the dialog's own call stack, before the answer is
    // given. Left empty, the resolver behaves like its base class.
    std::function<void()> whileBlocked;

    // Calls the hook first and then answers from the inherited tables, so what the test sees in
    // the hook is the state during the wait, before the dialog knows the outcome.
    ws::HostAnswer byName(const std::string& name) override
    {
        block();
        return FakeResolver::byName(name);
    }
    ws::HostAnswer byAddress(const Addr& address) override
    {
        block();
        return FakeResolver::byAddress(address);
    }

private:
    void block()
    {
        if (whileBlocked)
            whileBlocked();
    }
};

// What the screen shows of a window in the area of one of its children.
QImage onScreen(QWidget* window, const QWidget* child)
{
    // Widget geometry is in logical pixels while the grabbed image is in device pixels. At a ratio
    // of 2, a child at (10, 20) of size 100 x 30 is cut out at (20, 40) with size 200 x 60.
    const QRect area(child->mapTo(window, QPoint(0, 0)), child->size());
    // grabWindow reads what has already been painted and asks no widget to paint. A text that was
    // set but not yet drawn is therefore missing from this image, which is the difference the test
    // looks for.
    const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
    const qreal scale = screen.devicePixelRatio();
    const QRect device(QPoint(int(area.x() * scale), int(area.y() * scale)), area.size() * scale);
    // Both helpers convert to the same format, because QImage counts images of different formats
    // as unequal even when they look the same.
    return screen.copy(device).convertToFormat(QImage::Format_RGB32);
}

// The same area as the window draws it now, from its widgets' present state.
QImage asDrawnNow(QWidget* window, const QWidget* child)
{
    // grab() makes the widgets render themselves into an image, whatever the screen shows.
    // Equality with onScreen() then means that the pending paint has reached the screen.
    const QImage drawn = window->grab().toImage();
    const qreal scale = drawn.devicePixelRatio();
    const QRect area(child->mapTo(window, QPoint(0, 0)), child->size());
    const QRect device(QPoint(int(area.x() * scale), int(area.y() * scale)), area.size() * scale);
    return drawn.copy(device).convertToFormat(QImage::Format_RGB32);
}

// Brings recorded texts to the type of the expected lists, so that QCOMPARE can compare them as a
// whole: number, order and wording of the boxes together.
QStringList toStringList(const std::vector<std::string>& v)
{
    QStringList list;
    for (const std::string& s : v)
        list << QString::fromStdString(s);
    return list;
}

}  // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data fills the table
// for the slot of the same name, and init() and cleanup() run around each row of it, so each row
// meets a new dialog and fresh fakes.
class tst_RemoteLookupDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingState();
    void emptyInputStopsTheFind_data();
    void emptyInputStopsTheFind();
    void blankHostNameReachesResolver();
    void find_data();
    void find();
    void searchingNoteIsOnScreenDuringTheLookup_data();
    void searchingNoteIsOnScreenDuringTheLookup();
    void partlyFilledAddressIsLookedUp();
    void failedFindAfterSuccessKeepsFields();
    void boxesAreOwnedByTheDialog();
    void enterInHostNameEditStartsFind();
    void idokCommandChangesNothing();
    void ends_data();
    void ends();
    void modeSwitchesKeepInputsAndMoveFocus();
    void checkedButtonAgainMovesFocusBack();
    void resultEditsAreFocusableSelectableReadOnly();
    void aLongResultShowsItsStartAndTabShowsItsEnd();
    void theFocusOnTheDefaultButtonShows();
    void controlsFollowTheTemplate();
    void notesFitTheNoteArea_data();
    void readsUnderADarkPaletteBehindAnotherWindow();
    void notesFitTheNoteArea();

private:
    CString text(int id) const;
    void setText(int id, const char* s);
    QWidget* control(int id) const { return qntest::control(*dlg, id); }
    void click(int id);
    void setAddress(const Addr& a);
    CWnd* focused() const;

    // Declared in the order init() creates them: fakes first, the dialog last. Members are
    // destroyed in reverse, so the fakes outlive the dialog that calls into them even where
    // cleanup() has not run.
    std::unique_ptr<qntest::RecordingPresenter> boxes;
    std::unique_ptr<qntest::FakeResolver> resolver;
    std::unique_ptr<qntest::FakeIpHelper> module;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CRemoteLookupDlg> dlg;
};

void tst_RemoteLookupDlg::initTestCase()
{
    // Done once, before any dialog exists. Control sizes come from the font's base units, and the
    // geometry and image checks need these to stay the same from test to test.
    qntest::pinFontAndLocale();
}

// Builds the fakes, the application object and the dialog, then waits for the window to be active.
// Qt Test calls it before each row, and the dark palette test calls it by hand to build the dialog
// a second time. When a check in here fails, Qt Test does not run the test itself.
void tst_RemoteLookupDlg::init()
{
    boxes = std::make_unique<qntest::RecordingPresenter>();
    resolver = std::make_unique<qntest::FakeResolver>();
    module = std::make_unique<qntest::FakeIpHelper>();

    // A small world: names, their reverse entries and the neighbours that answered.
    resolver->names["alpha"] = qntest::FakeResolver::host("alpha", {kAlpha});
    // The reverse name differs from the name asked for, so the host field shows which of the two
    // answers the Find displayed.
    resolver->addresses[kAlpha] = qntest::FakeResolver::host("alpha.example.lan", {kAlpha});
    resolver->names["beta"] = qntest::FakeResolver::host("beta", {kBeta});
    // Error code 11002, which is neither success nor "host not found", so the box shows the bare
    // number: "Error #11002". The reverse entry of delta does the same with 11003.
    resolver->names["gamma"] = qntest::FakeResolver::failure(ws::WSATRY_AGAIN);
    resolver->names["delta"] = qntest::FakeResolver::host("delta", {kDelta});
    resolver->addresses[kDelta] = qntest::FakeResolver::failure(ws::WSANO_RECOVERY);
    // The second address is alpha's. A Find that took it instead of the first would show alpha's
    // name and MAC, and the row for "multi" would fail.
    resolver->names["multi"] = qntest::FakeResolver::host("multi", {kMultiFirst, kAlpha});
    resolver->addresses[kMultiFirst] = qntest::FakeResolver::host("multi-first.example.lan", {kMultiFirst});
    resolver->addHost("far", kFar);
    resolver->addHost("localhost", kLoopback);
    // An answer with neither a record nor an error code. It is given to the forward lookup of
    // ghost and to the reverse lookup of phantom, and in both places the dialog is expected to
    // treat it as a host that was not found.
    ws::HostAnswer none;
    none.noRecord = true;
    resolver->names["ghost"] = none;
    resolver->names["phantom"] = qntest::FakeResolver::host("phantom", {kPhantom});
    resolver->addresses[kPhantom] = none;
    // A record that exists but lists no address. It leads to the case where the Find has nothing
    // new for the IP field and goes on with the address already shown there.
    resolver->names["noaddress"] = qntest::FakeResolver::host("noaddress", {});
    resolver->addHost("silent", kSilent);

    module->rows = {
        qntest::FakeIpHelper::row("10.0.0.1", {0x02, 0, 0, 0, 0, 0x01}),
        qntest::FakeIpHelper::row("10.0.0.5", {0x00, 0x1b, 0x21, 0x0a, 0x9f, 0xa0}),
        qntest::FakeIpHelper::row("10.0.0.6", {0x00, 0x1b, 0x21, 0x0a, 0x9f, 0xa6}),
        qntest::FakeIpHelper::row("10.0.0.8", {0xde, 0xad, 0xbe, 0xef, 0x00, 0x08}),
        // A neighbour that was asked for and never answered.
        qntest::FakeIpHelper::row("10.0.0.11", {0, 0, 0, 0, 0, 0}, 1, MIB_IPNET_TYPE_INVALID, 0),
    };

    app = std::make_unique<CWinApp>();
    dlg = std::make_unique<CRemoteLookupDlg>();
    // The application object holds a plain pointer; the dialog is owned by the unique_ptr.
    // cleanup() has to clear this pointer before it frees the dialog.
    app->m_pMainWnd = dlg.get();
    QVERIFY(dlg->Create());
    QWidget* w = qntest::widgetOf(*dlg);
    QVERIFY(w != nullptr);
    w->activateWindow();
    // Focus and key presses depend on the window being active, and activation arrives as an event.
    // Without the wait, the focus checks could run too early.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Takes everything down in the reverse order of init(): window, dialog, application, then the
// fakes. It runs even when init() stopped half way, for example at a failed Create() that leaves a
// dialog object without a window, hence the tests before each step.
void tst_RemoteLookupDlg::cleanup()
{
    if (dlg && dlg->GetSafeHwnd() != nullptr)
        dlg->DestroyWindow();
    if (app)
        app->m_pMainWnd = nullptr;
    dlg.reset();
    app.reset();
    module.reset();
    resolver.reset();
    boxes.reset();
    // Comes last, when all owners are gone, so that any window still there was really left behind.
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

// Reads the text through the dialog's own window interface. The id must belong to a control of the
// dialog, because the result of GetDlgItem is used directly.
CString tst_RemoteLookupDlg::text(int id) const
{
    CString s;
    dlg->GetDlgItem(id)->GetWindowText(s);
    return s;
}

void tst_RemoteLookupDlg::setText(int id, const char* s)
{
    dlg->GetDlgItem(id)->SetWindowText(s);
}

void tst_RemoteLookupDlg::click(int id)
{
    QWidget* w = control(id);
    QVERIFY(w != nullptr);
    // The point lies 4 pixels from the left edge at half height. On a radio button that is the
    // indicator, which reacts to the click even if the label is shorter than the control.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
}

void tst_RemoteLookupDlg::setAddress(const Addr& a)
{
    dlg->GetDlgItem(IDC_IPADDRESS)->SendMessage(IPM_SETADDRESS, 0, MAKEIPADDRESS(a[0], a[1], a[2], a[3]));
}

CWnd* tst_RemoteLookupDlg::focused() const
{
    return CWnd::GetFocus();
}

void tst_RemoteLookupDlg::openingState()
{
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_HOSTNAME), UINT(BST_CHECKED));
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_IP), UINT(BST_UNCHECKED));
    QVERIFY(dlg->GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled());
    QVERIFY(!dlg->GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
    QVERIFY(dlg->GetDlgItem(IDC_FIND_NOW)->IsWindowEnabled());
    for (int id : {IDC_HOSTNAME_EDIT, IDC_MAC_EDIT, IDC_HOST_EDIT, IDC_IP_EDIT})
        QCOMPARE(text(id).str(), std::string());
    QCOMPARE(text(IDC_NOTE).str(), std::string(kNote));
    QVERIFY(dlg->GetDlgItem(IDC_IPADDRESS)->SendMessage(IPM_ISBLANK) != 0);
    // The first tab stop has the focus, so typing goes straight into the host-name edit.
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_HOSTNAME_EDIT));

    // The frame's part: the About entry last in the system menu, one icon for every use.
    CMenu* menu = dlg->GetSystemMenu(FALSE);
    QVERIFY(menu != nullptr);
    const UINT items = menu->GetMenuItemCount();
    QVERIFY(items >= 2);
    // The About entry is the last item, so the one before it is at items - 2, and a separator has
    // the id 0. The check above for at least two items keeps that position from becoming negative.
    QCOMPARE(menu->GetMenuItemID(int(items) - 2), 0u);
    CString about;
    menu->GetMenuString(IDM_ABOUTBOX, about, MF_BYCOMMAND);
    QCOMPARE(about.str(), std::string("&About Quistral..."));
    const HICON icon = dlg->GetIcon(TRUE);
    QVERIFY(icon != nullptr);
    QCOMPARE(dlg->GetIcon(FALSE), icon);
    QCOMPARE(dlg->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(icon));

    // Typing goes straight into the host-name edit.
    qntest::typeText(*dlg, "abc");
    QCOMPARE(text(IDC_HOSTNAME_EDIT).str(), std::string("abc"));
    QVERIFY(boxes->boxes.empty());
    // -1 means that the dialog has not been ended. The same check after a Find shows that neither
    // the button nor Enter closes the window; ends() expects IDCANCEL here instead.
    QCOMPARE(dlg->ModalResult(), -1);
}

void tst_RemoteLookupDlg::emptyInputStopsTheFind_data()
{
    QTest::addColumn<bool>("ipMode");
    QTest::addColumn<QString>("message");
    QTest::addRow("host name") << false << "Please fill in name field with remote computers Host name.";
    QTest::addRow("ip") << true << "Please fill in IP field with remote computers IP.";
}

void tst_RemoteLookupDlg::emptyInputStopsTheFind()
{
    QFETCH(bool, ipMode);
    QFETCH(QString, message);
    if (ipMode)
        click(IDC_BY_IP);
    // A text that no lookup could produce. If it is still there after the click, the refused Find
    // did not clear or overwrite the results.
    setText(IDC_MAC_EDIT, "earlier mac");

    click(IDC_FIND_NOW);

    QCOMPARE(toStringList(boxes->texts()), QStringList{message});
    QCOMPARE(text(IDC_NOTE).str(), std::string(kNote));
    QVERIFY(resolver->namesAsked.empty());
    QVERIFY(resolver->addressesAsked.empty());
    QCOMPARE(module->loads, 0);
    QCOMPARE(text(IDC_MAC_EDIT).str(), std::string("earlier mac"));
    QCOMPARE(dlg->ModalResult(), -1);
}

// Only an empty name is refused. Three blanks count as input and reach the resolver unchanged,
// neither trimmed nor rejected, and then fail like any unknown name.
void tst_RemoteLookupDlg::blankHostNameReachesResolver()
{
    setText(IDC_HOSTNAME_EDIT, "   ");
    click(IDC_FIND_NOW);
    QCOMPARE(resolver->namesAsked, std::vector<std::string>{"   "});
    QCOMPARE(toStringList(boxes->texts()), QStringList{kHostNotFound});
    QCOMPARE(text(IDC_NOTE).str(), std::string(kNoMatch));
}

// Each row gives the mode, the input, the state before the Find, and then all that is expected:
// boxes in order, the note and the three result fields. The module's behaviour travels as an int
// and is cast back in find(), so the enum need not be known to the meta-type system.
void tst_RemoteLookupDlg::find_data()
{
    QTest::addColumn<bool>("ipMode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("ipBefore");  // what the IP result field shows before the Find
    QTest::addColumn<int>("moduleDoes");    // a Module
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");

    const QString mac5 = "00 - 1b - 21 - 0a - 9f - a0";
    const QStringList none;
    const int answers = int(Module::Answers);
    QTest::addRow("forward then reverse: reverse name shown")
        << false << "alpha" << "" << answers << none << kFound << "alpha.example.lan" << "10.0.0.5" << mac5;
    QTest::addRow("several addresses: the first is reversed")
        << false << "multi" << "" << answers << none << kFound << "multi-first.example.lan" << "10.0.0.8"
        << "de - ad - be - ef - 00 - 08";
    QTest::addRow("reverse not found after forward success")
        << false << "beta" << "" << answers << QStringList{kHostNotFound} << kNoMatch << "" << "" << "";
    QTest::addRow("forward not found")
        << false << "nosuchhost" << "" << answers << QStringList{kHostNotFound} << kNoMatch << "" << "" << "";
    QTest::addRow("forward other error")
        << false << "gamma" << "" << answers << QStringList{"Error #11002"} << kNoMatch << "" << "" << "";
    QTest::addRow("reverse other error")
        << false << "delta" << "" << answers << QStringList{"Error #11003"} << kNoMatch << "" << "" << "";
    QTest::addRow("forward gives no record and no error")
        << false << "ghost" << "" << answers << QStringList{kHostNotFound} << kNoMatch << "" << "" << "";
    QTest::addRow("reverse gives no record and no error")
        << false << "phantom" << "" << answers << QStringList{kHostNotFound} << kNoMatch << "" << "" << "";
    QTest::addRow("record without address keeps the shown ip")
        << false << "noaddress" << "10.0.0.5" << answers << none << kFound << "noaddress" << "10.0.0.5" << mac5;
    QTest::addRow("ip mode success")
        << true << "10.0.0.5" << "" << answers << none << kFound << "alpha.example.lan" << "10.0.0.5" << mac5;
    QTest::addRow("ip mode not found")
        << true << "10.0.0.6" << "" << answers << QStringList{kHostNotFound} << kNoMatch << "" << "" << "";
    QTest::addRow("ip mode other error")
        << true << "10.0.0.7" << "" << answers << QStringList{"Error #11003"} << kNoMatch << "" << "" << "";

    // The name resolved but no MAC came back: the note says so, whatever the reason.
    QTest::addRow("no neighbour row")
        << false << "far" << "" << answers << none << kNoMac << "far" << "10.9.9.9" << "";
    QTest::addRow("ip mode no neighbour row")
        << true << "10.9.9.9" << "" << answers << none << kNoMac << "far" << "10.9.9.9" << "";
    QTest::addRow("row without an address")
        << false << "silent" << "" << answers << none << kNoMac << "silent" << "10.0.0.11" << "";
    // Ways for the MAC lookup to fail after the name was resolved. They differ in their boxes, but
    // end alike: host and IP are filled in, the MAC is empty and the note is kNoMac. The list is
    // built when the test runs, so systemText() can already be used.
    const struct {
        const char* tag;
        Module does;
        QStringList messages;
    } failures[] = {
        {"module missing", Module::Missing, {kUnableToLink}},
        {"entry point missing", Module::NoEntryPoint, {kUnableToLink}},
        {"not supported", Module::ProbeNotSupported, {kNotSupported, kNotSupported}},
        {"invalid parameter", Module::ProbeInvalidParameter, {kCannotWrite, kCannotWrite}},
        {"fetch not supported", Module::FetchNotSupported, {kNotSupported}},
        {"fetch invalid parameter", Module::FetchInvalidParameter, {kCannotWrite}},
        {"fetch fails", Module::FetchFails, {systemText(ERROR_NETLINK_IO)}},
        {"probe fails without a text", Module::ProbeFailsWithoutText, {}},
    };
    for (const auto& f : failures)
        QTest::addRow("%s: its boxes, then no mac", f.tag)
            << false << "alpha" << "" << int(f.does) << f.messages << kNoMac << "alpha.example.lan" << "10.0.0.5"
            << "";

    QTest::addRow("loopback name")
        << false << "localhost" << "" << answers << none << kOwnAddress << "localhost" << "127.0.0.1" << kRefusal;
    QTest::addRow("ip mode loopback")
        << true << "127.0.0.1" << "" << answers << none << kOwnAddress << "localhost" << "127.0.0.1" << kRefusal;
}

// Runs one row: the module is scripted, the old IP and the input are put in, and one click does
// the whole Find before it returns. All results can thus be read straight after the click.
void tst_RemoteLookupDlg::find()
{
    QFETCH(bool, ipMode);
    QFETCH(QString, input);
    QFETCH(QString, ipBefore);
    QFETCH(int, moduleDoes);
    QFETCH(QStringList, messages);
    QFETCH(QString, note);
    QFETCH(QString, host);
    QFETCH(QString, ip);
    QFETCH(QString, mac);

    script(*module, Module(moduleDoes));
    setText(IDC_IP_EDIT, ipBefore.toUtf8().constData());
    if (ipMode) {
        click(IDC_BY_IP);
        setAddress(parseAddress(input));
    } else {
        setText(IDC_HOSTNAME_EDIT, input.toUtf8().constData());
    }

    // The note reads "Searching" while the lookups run.
    std::vector<std::string> notesDuringLookup;
    // The handler runs while the box is up, in the middle of the Find, and so catches the note at
    // that moment. It refers to a local vector and is valid only until this function returns; the
    // next row gets a new presenter from init().
    boxes->onShow = [&](const qntest::RecordingPresenter::Box&) { notesDuringLookup.push_back(text(IDC_NOTE).str()); };

    click(IDC_FIND_NOW);

    QCOMPARE(toStringList(boxes->texts()), messages);
    for (const std::string& n : notesDuringLookup)
        QCOMPARE(n, std::string(kSearching));
    QCOMPARE(QString::fromStdString(text(IDC_NOTE).str()), note);
    QCOMPARE(QString::fromStdString(text(IDC_HOST_EDIT).str()), host);
    // An empty expected IP stands for "unchanged": the field must still show what it held before
    // the Find.
    QCOMPARE(QString::fromStdString(text(IDC_IP_EDIT).str()), ip.isEmpty() ? ipBefore : ip);
    QCOMPARE(QString::fromStdString(text(IDC_MAC_EDIT).str()), mac);
    if (!ipMode)
        QCOMPARE(QString::fromStdString(text(IDC_HOSTNAME_EDIT).str()), input);
    // Each load needs its release, whichever way the lookup ended. Where the module is missing, or
    // for the loopback address, both counts are 0.
    QCOMPARE(module->frees, module->loads);
    QCOMPARE(module->badFrees, 0);
    if (mac == kRefusal)
        QCOMPARE(module->loads, 0);
    QCOMPARE(dlg->ModalResult(), -1);
    QVERIFY(!qntest::saveScreenshot(*dlg, QStringLiteral("quistral-find-") + QTest::currentDataTag()).isEmpty());
}

void tst_RemoteLookupDlg::searchingNoteIsOnScreenDuringTheLookup_data()
{
    QTest::addColumn<bool>("ipMode");
    QTest::addColumn<QString>("note");
    QTest::addRow("host name found") << false << kFound;
    QTest::addRow("host name not found") << false << kNoMatch;
    QTest::addRow("address found") << true << kFound;
}

// The note is painted the moment its text is set, although the Find then blocks in the resolver.
void tst_RemoteLookupDlg::searchingNoteIsOnScreenDuringTheLookup()
{
    QFETCH(bool, ipMode);
    QFETCH(QString, note);
    // Takes over the tables of the resolver made by init(), so the same names give the same
    // answers. The count of lookups at the end confirms that the Find really went through this
    // one.
    BlockingResolver blocking;
    blocking.names = resolver->names;
    blocking.addresses = resolver->addresses;
    if (ipMode) {
        click(IDC_BY_IP);
        setAddress(kAlpha);
    } else {
        // "beta" resolves forward and fails in reverse, so this row also passes through the
        // resolver before it ends with kNoMatch.
        setText(IDC_HOSTNAME_EDIT, note == kFound ? "alpha" : "beta");
    }
    QWidget* window = qntest::widgetOf(*dlg);
    QWidget* noteArea = control(IDC_NOTE);
    QTest::qWait(50);  // let the opening state reach the screen
    const QImage before = onScreen(window, noteArea);

    int lookups = 0;
    // A failed check in here leaves just the lambda; the Find carries on and the failure is still
    // recorded. Two comparisons are needed: the first shows that the picture changed at all, the
    // second that it is the complete new text and not, say, an erased area.
    blocking.whileBlocked = [&] {
        ++lookups;
        QCOMPARE(text(IDC_NOTE).str(), std::string(kSearching));
        const QImage shown = onScreen(window, noteArea);
        QVERIFY2(shown != before, "the screen still shows the note as it was before the Find");
        QVERIFY2(shown == asDrawnNow(window, noteArea), "the screen does not show the note's new text");
    };
    click(IDC_FIND_NOW);

    // Without this, a Find that asked no resolver would pass with none of the checks above having
    // run.
    QVERIFY(lookups >= 1);
    QCOMPARE(QString::fromStdString(text(IDC_NOTE).str()), note);
}

void tst_RemoteLookupDlg::partlyFilledAddressIsLookedUp()
{
    click(IDC_BY_IP);
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_IPADDRESS));
    // The dot moves on to the next field, so two fields are filled and two stay blank. The control
    // no longer counts as blank, and the blank fields are read as 0: the address asked for is
    // 10.0.0.0.
    qntest::typeText(*dlg, "10.0");
    QVERIFY(dlg->GetDlgItem(IDC_IPADDRESS)->SendMessage(IPM_ISBLANK) == 0);

    click(IDC_FIND_NOW);

    QCOMPARE(resolver->addressesAsked, (std::vector<Addr>{{10, 0, 0, 0}}));
    QCOMPARE(toStringList(boxes->texts()), QStringList{kHostNotFound});
}

// After a failed Find the results of the last good one stay, and the note alone tells of the
// failure. "beta" has a neighbour row of its own, so a Find that went on too far would replace the
// MAC.
void tst_RemoteLookupDlg::failedFindAfterSuccessKeepsFields()
{
    setText(IDC_HOSTNAME_EDIT, "alpha");
    click(IDC_FIND_NOW);
    QCOMPARE(text(IDC_NOTE).str(), std::string(kFound));
    const std::string host = text(IDC_HOST_EDIT).str();
    const std::string ip = text(IDC_IP_EDIT).str();
    const std::string mac = text(IDC_MAC_EDIT).str();
    QCOMPARE(host, std::string("alpha.example.lan"));

    setText(IDC_HOSTNAME_EDIT, "beta");
    click(IDC_FIND_NOW);

    QCOMPARE(toStringList(boxes->texts()), QStringList{kHostNotFound});
    QCOMPARE(text(IDC_NOTE).str(), std::string(kNoMatch));
    QCOMPARE(text(IDC_HOST_EDIT).str(), host);
    QCOMPARE(text(IDC_IP_EDIT).str(), ip);
    QCOMPARE(text(IDC_MAC_EDIT).str(), mac);
    QCOMPARE(text(IDC_HOSTNAME_EDIT).str(), std::string("beta"));
}

void tst_RemoteLookupDlg::boxesAreOwnedByTheDialog()
{
    setText(IDC_HOSTNAME_EDIT, "beta");
    click(IDC_FIND_NOW);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    const qntest::RecordingPresenter::Box& box = boxes->boxes.front();
    QCOMPARE(box.owner, dlg->GetSafeHwnd());
    // The owner is disabled while the box is up, which makes the box modal to the dialog; the last
    // check makes sure that it is enabled again afterwards.
    QVERIFY(box.ownerDisabled);
    // The type holds several values in one number, so each is cut out with its mask. MB_OK is 0
    // and could not be tested as a bit.
    QCOMPARE(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    QCOMPARE(box.type & MB_TYPEMASK, MB_OK);
    QVERIFY(dlg->IsWindowEnabled());
}

// Enter in the edit presses the default button, which is "Find Now!". It must start the search and
// leave the dialog open.
void tst_RemoteLookupDlg::enterInHostNameEditStartsFind()
{
    setText(IDC_HOSTNAME_EDIT, "alpha");
    QCOMPARE(qntest::focusedControlId(*dlg), IDC_HOSTNAME_EDIT);
    qntest::pressKey(*dlg, Qt::Key_Return);

    QCOMPARE(resolver->namesAsked, std::vector<std::string>{"alpha"});
    QCOMPARE(text(IDC_NOTE).str(), std::string(kFound));
    QCOMPARE(text(IDC_HOST_EDIT).str(), std::string("alpha.example.lan"));
    QCOMPARE(dlg->ModalResult(), -1);
    QVERIFY(dlg->IsWindowVisible());
}

void tst_RemoteLookupDlg::idokCommandChangesNothing()
{
    setText(IDC_HOSTNAME_EDIT, "alpha");
    setText(IDC_MAC_EDIT, "shown mac");
    // Sends IDOK straight to the dialog, past any button. The standard handling of this command in
    // a dialog is to close it with IDOK, so the checks make sure that it neither ends the dialog
    // nor starts a Find.
    dlg->SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);

    QCOMPARE(dlg->ModalResult(), -1);
    QVERIFY(dlg->IsWindowVisible());
    QVERIFY(boxes->boxes.empty());
    QVERIFY(resolver->namesAsked.empty());
    QCOMPARE(text(IDC_NOTE).str(), std::string(kNote));
    QCOMPARE(text(IDC_MAC_EDIT).str(), std::string("shown mac"));
    QCOMPARE(text(IDC_HOSTNAME_EDIT).str(), std::string("alpha"));
}

// Five ways to close, each on a fresh dialog and after a Find, which makes ten rows. The second
// set shows that a finished lookup does not change how the dialog ends.
void tst_RemoteLookupDlg::ends_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("afterLookup");
    for (const char* how : {"escape", "exit", "close box", "alt f4", "system menu close"}) {
        QTest::addRow("%s", how) << QString(how) << false;
        QTest::addRow("%s after a lookup", how) << QString(how) << true;
    }
}

void tst_RemoteLookupDlg::ends()
{
    QFETCH(QString, how);
    QFETCH(bool, afterLookup);
    if (afterLookup) {
        setText(IDC_HOSTNAME_EDIT, "alpha");
        click(IDC_FIND_NOW);
        QCOMPARE(text(IDC_NOTE).str(), std::string(kFound));
    }

    if (how == "escape") {
        qntest::pressKey(*dlg, Qt::Key_Escape);
    } else if (how == "exit") {
        click(IDCANCEL);
    } else if (how == "close box") {
        qntest::widgetOf(*dlg)->close();
    } else if (how == "alt f4") {
        qntest::pressKey(*dlg, Qt::Key_F4, Qt::AltModifier);
    } else {
        dlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    // All the ways give the same result. Ending hides the window while the dialog object lives on,
    // so its state can still be read here; cleanup() destroys it.
    QCOMPARE(dlg->ModalResult(), IDCANCEL);
    QVERIFY(!dlg->IsWindowVisible());
}

void tst_RemoteLookupDlg::modeSwitchesKeepInputsAndMoveFocus()
{
    setText(IDC_HOSTNAME_EDIT, "alpha");

    click(IDC_BY_IP);
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_IP), UINT(BST_CHECKED));
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_HOSTNAME), UINT(BST_UNCHECKED));
    QVERIFY(!dlg->GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled());
    QVERIFY(dlg->GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_IPADDRESS));
    QCOMPARE(text(IDC_HOSTNAME_EDIT).str(), std::string("alpha"));
    // An address with a failing reverse entry is left in the disabled control on purpose: if the
    // Find below used it, a different address would be asked for.
    setAddress(kDelta);

    click(IDC_BY_HOSTNAME);
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_HOSTNAME), UINT(BST_CHECKED));
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_IP), UINT(BST_UNCHECKED));
    QVERIFY(dlg->GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled());
    QVERIFY(!dlg->GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_HOSTNAME_EDIT));
    QCOMPARE(text(IDC_HOSTNAME_EDIT).str(), std::string("alpha"));
    DWORD address = 0;
    // The control writes the packed address through the pointer passed in the LPARAM, so the local
    // variable must be a DWORD that outlives the call.
    dlg->GetDlgItem(IDC_IPADDRESS)->SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    QCOMPARE(address, DWORD(MAKEIPADDRESS(10, 0, 0, 7)));

    // The mode decides the lookup: the host name now, not the address.
    click(IDC_FIND_NOW);
    QCOMPARE(resolver->namesAsked, std::vector<std::string>{"alpha"});
    QVERIFY(resolver->addressesAsked.size() == 1 && resolver->addressesAsked[0] == kAlpha);
}

// Clicking a radio button that is already checked changes no state, yet the focus has to return to
// its input. The focus is first moved to "Find Now!" so that its return can be seen.
void tst_RemoteLookupDlg::checkedButtonAgainMovesFocusBack()
{
    click(IDC_BY_IP);
    dlg->GetDlgItem(IDC_FIND_NOW)->SetFocus();
    click(IDC_BY_IP);
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_IPADDRESS));
    QCOMPARE(dlg->IsDlgButtonChecked(IDC_BY_IP), UINT(BST_CHECKED));

    click(IDC_BY_HOSTNAME);
    dlg->GetDlgItem(IDC_FIND_NOW)->SetFocus();
    click(IDC_BY_HOSTNAME);
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_HOSTNAME_EDIT));
    QVERIFY(!dlg->GetDlgItem(IDC_IPADDRESS)->IsWindowEnabled());
}

void tst_RemoteLookupDlg::resultEditsAreFocusableSelectableReadOnly()
{
    setText(IDC_HOSTNAME_EDIT, "alpha");
    click(IDC_FIND_NOW);
    dlg->GetDlgItem(IDC_FIND_NOW)->SetFocus();

    // Tab from "Find Now!" passes the three result edits in template order, then "Exit".
    for (int id : {IDC_MAC_EDIT, IDC_HOST_EDIT, IDC_IP_EDIT, int(IDCANCEL)}) {
        qntest::pressKey(*dlg, Qt::Key_Tab);
        QCOMPARE(qntest::focusedControlId(*dlg), id);
        // "Exit" is in the list to prove where Tab goes after the last edit. It is a button, so
        // the edit checks below do not apply to it.
        if (id == IDCANCEL)
            break;
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(edit != nullptr);
        QVERIFY(edit->isReadOnly());
        const std::string before = text(id).str();
        QVERIFY(!before.empty());
        // With all of the text selected, the first key typed into a writable edit would replace
        // everything. The text surviving both the letters and Backspace is thus a strong check
        // that the field is read-only.
        edit->selectAll();
        QCOMPARE(edit->selectedText().toStdString(), before);
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(text(id).str(), before);
    }
}

void tst_RemoteLookupDlg::aLongResultShowsItsStartAndTabShowsItsEnd()
{
    setText(IDC_HOSTNAME_EDIT, "localhost");
    click(IDC_FIND_NOW);
    auto* mac = qobject_cast<QLineEdit*>(qntest::control(*dlg, IDC_MAC_EDIT));
    QVERIFY(mac != nullptr);
    const QString refusal = QString::fromUtf8(kRefusal);
    QCOMPARE(mac->text(), refusal);
    // The test rests on this: a text that fitted whole would have its start and its end in view at
    // the same time, and the caret checks would prove nothing.
    QVERIFY(mac->fontMetrics().horizontalAdvance(refusal) > mac->width());  // it cannot show whole
    const int length = int(refusal.size());
    const QRect inside = mac->rect();
    const auto caret = [mac] { return mac->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };

    // Its text set, the edit shows its start: the caret at the first character, in view.
    mac->grab();  // lays out the text as painting does
    QCOMPARE(mac->cursorPosition(), 0);
    QVERIFY(!mac->hasSelectedText());
    // The caret must be in the first quarter of the edit. In a field 120 pixels wide that is left
    // of pixel 30.
    QVERIFY2(caret().left() < inside.left() + inside.width() / 4, "the start is out of view");

    // Tab selects it all, which brings its end into view.
    dlg->GetDlgItem(IDC_FIND_NOW)->SetFocus();
    qntest::pressKey(*dlg, Qt::Key_Tab);
    QCOMPARE(qntest::focusedControlId(*dlg), IDC_MAC_EDIT);
    QCOMPARE(mac->selectedText(), refusal);
    QCOMPARE(mac->cursorPosition(), length);
    mac->grab();
    // Now the caret must be in the right half and still inside the edit. QRect::right() is left +
    // width - 1, so the + 1 allows the caret to end one pixel past the last column.
    QVERIFY2(caret().right() > inside.left() + inside.width() / 2 && caret().right() <= inside.right() + 1,
             "the end is out of view");
    QVERIFY(!qntest::saveScreenshot(*dlg, QStringLiteral("quistral-long-result-tabbed")).isEmpty());
}

// "Find Now!" looks the default button whether the focus is in the host name or on it; on it, a
// focus frame is drawn as well, so the two looks differ.
void tst_RemoteLookupDlg::theFocusOnTheDefaultButtonShows()
{
    auto* find = qobject_cast<QPushButton*>(qntest::control(*dlg, IDC_FIND_NOW));
    QVERIFY(find != nullptr);
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_HOSTNAME_EDIT));
    QVERIFY(find->isDefault());
    const QImage unfocused = find->grab().toImage();

    qntest::pressKey(*dlg, Qt::Key_Tab);  // the address control is disabled in host name mode
    QCOMPARE(focused(), dlg->GetDlgItem(IDC_FIND_NOW));
    // The button is the default one before and after the Tab, so the difference between the two
    // images cannot come from that and must come from the focus.
    QVERIFY(find->isDefault());
    QVERIFY(find->hasFocus());
    const QImage focusedLook = find->grab().toImage();
    QVERIFY2(focusedLook != unfocused, "the focus on the default button cannot be seen");
    QVERIFY(!qntest::saveScreenshot(*dlg, QStringLiteral("quistral-focus-on-find-now")).isEmpty());
}

void tst_RemoteLookupDlg::controlsFollowTheTemplate()
{
    const DialogTemplate* tpl = AfxFindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(tpl != nullptr);
    int baseX = 0, baseY = 0;
    platform::ui::dialogBaseUnits(platform::ui::dialogFont(tpl->font), baseX, baseY);
    QVERIFY(baseX > 0 && baseY > 0);

    QWidget* top = qntest::widgetOf(*dlg);
    QCOMPARE(top->windowTitle(), QString("Quistral"));
    // The template measures in dialog units: a quarter of the base width across, an eighth of the
    // base height down. With base units of 8 x 16 pixels, 258 x 188 units make 516 x 376 pixels.
    QCOMPARE(top->size(), qntest::dialogRectToPixels(QRect(0, 0, 258, 188), baseX, baseY).size());

    int staticSeen = 0;
    for (const DialogControl& c : tpl->controls) {
        QWidget* w = nullptr;
        if (c.id != IDC_STATIC) {
            w = control(c.id);
        } else {
            // The static controls share the id -1 and cannot be told apart by it. They are matched
            // by order instead: the n-th static in the template belongs to the n-th direct child
            // with that name, so both have to keep the same order.
            const QList<QWidget*> statics = top->findChildren<QWidget*>("-1", Qt::FindDirectChildrenOnly);
            QVERIFY(staticSeen < statics.size());
            w = statics[staticSeen++];
        }
        QVERIFY2(w != nullptr, c.text);
        const QRect expected = qntest::dialogRectToPixels(QRect(c.x, c.y, c.cx, c.cy), baseX, baseY);
        QCOMPARE(w->geometry(), expected);
        if (c.id != IDC_STATIC && c.id != IDC_IPADDRESS) {
            CWnd* wnd = dlg->GetDlgItem(c.id);
            // The styles are the template's, tab stops too: checking a radio adds none.
            QCOMPARE(wnd->GetStyle() & ~WS_DISABLED, c.style);
            QCOMPARE(wnd->GetExStyle(), c.exStyle);
            // The note and the edits are left out: their text is what the dialog or the user puts
            // in, not the caption of the template.
            if (c.id != IDC_NOTE && std::strcmp(c.windowClass, WC_EDIT) != 0)
                QCOMPARE(text(c.id).str(), std::string(c.text));
        }
    }
    QCOMPARE(dlg->GetDlgItem(IDC_IPADDRESS)->GetStyle() & ~WS_DISABLED, DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
}

void tst_RemoteLookupDlg::notesFitTheNoteArea_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // With three font families and six sizes these five notes make 90 rows. The first 20
    // characters are enough to keep the tags apart: "No MAC address found" and "No MAC address:
    // 127." differ in time.
    const char* const notes[] = {kSearching, kNoMatch, kFound, kNoMac, kOwnAddress};
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"})
        for (int points : {6, 8, 10, 12, 16, 24})
            for (const char* note : notes)
                QTest::addRow("%s %d pt: %.20s", family, points, note) << QString(note) << family << points;
}

// Dialog units follow the font, so a text that fits at one size should fit at all; rounding
// and hinting decide the rest, so each size is measured as the note draws it.
void tst_RemoteLookupDlg::notesFitTheNoteArea()
{
    QFETCH(QString, note);
    QFETCH(QString, family);
    QFETCH(int, points);
    const DialogTemplate* tpl = AfxFindDialogTemplate(IDD_MAIN_DIALOG);
    QVERIFY(tpl != nullptr);
    QFont font = platform::ui::dialogFont(tpl->font);
    // The family and size are changed before the base units are taken, so the note area grows
    // along with the text that has to fit into it.
    font.setFamily(family);
    font.setPointSize(points);
    int baseX = 0, baseY = 0;
    platform::ui::dialogBaseUnits(font, baseX, baseY);

    const auto noteControl = std::find_if(tpl->controls.begin(), tpl->controls.end(),
                                           [](const DialogControl& c) { return c.id == IDC_NOTE; });
    QVERIFY(noteControl != tpl->controls.end());
    // Inside the static edge, one pixel each side.
    const QRect area = qntest::dialogRectToPixels(QRect(0, 0, noteControl->cx, noteControl->cy), baseX, baseY)
                           .adjusted(1, 1, -1, -1);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // The text is wrapped at the width of the area, but the result may be taller than the area or,
    // with a long word, wider. It is then not contained, and the message gives both sizes.
    const QRect needed = QFontMetrics(font).boundingRect(area, flags, note);
    QVERIFY2(area.contains(needed), qPrintable(QStringLiteral("needs %1 x %2 of %3 x %4 pixels")
                                                   .arg(needed.width())
                                                   .arg(needed.height())
                                                   .arg(area.width())
                                                   .arg(area.height())));
}

// Under a dark desktop palette, with the dialog behind another window, every text reads in the
// active colours, as the platform's dialogs draw them in front or behind.
void tst_RemoteLookupDlg::readsUnderADarkPaletteBehindAnotherWindow()
{
    // Qt Test has already run init() under the normal palette. That dialog is taken down and a new
    // one built after the palette has changed, so that its controls are created under the dark
    // colours.
    cleanup();
    qntest::DarkDesktop desktop;
    init();
    setText(IDC_HOSTNAME_EDIT, "alpha");
    click(IDC_FIND_NOW);
    QCOMPARE(text(IDC_NOTE).str(), std::string(kFound));
    // In address mode the four address fields are enabled, so they are expected in the normal text
    // colour and not in that of a disabled control.
    click(IDC_BY_IP);
    setAddress(kAlpha);
    // Takes the activation away from the dialog. As a local it is gone before cleanup() looks for
    // leftover windows.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QWidget* window = qntest::widgetOf(*dlg);
    QVERIFY(!window->isActiveWindow());

    const QPalette palette = QApplication::palette();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const struct {
        int id;
        QPalette::ColorRole role;
    } parts[] = {{IDC_NOTE, QPalette::WindowText}, {IDC_HOST_EDIT, QPalette::Text}, {IDC_IP_EDIT, QPalette::Text},
                 {IDC_MAC_EDIT, QPalette::Text}};
    for (const auto& part : parts) {
        const QColor ink = qntest::inkOf(image, control(part.id));
        // The expected colour comes from the Active group although the window is inactive at this
        // point; that is what the test is about. The ink is measured from the image, so a distance
        // of up to 40 is accepted instead of an exact match.
        const QColor expected = palette.color(QPalette::Active, part.role);
        QVERIFY2(qntest::colourDistance(ink, expected) <= 40,
                 qPrintable(QStringLiteral("control %1 is drawn in %2, not %3").arg(part.id).arg(ink.name(), expected.name())));
    }
    for (int i = 0; i < 4; ++i) {
        // The address control is made of four child widgets, field0 to field3, one for each octet.
        // Each is checked by itself, as each draws its own text.
        QWidget* field = control(IDC_IPADDRESS)->findChild<QWidget*>(QStringLiteral("field%1").arg(i));
        QVERIFY(field != nullptr);
        const QColor ink = qntest::inkOf(image, field);
        QVERIFY2(qntest::colourDistance(ink, palette.color(QPalette::Active, QPalette::Text)) <= 40,
                 qPrintable(QStringLiteral("address field %1 is drawn in %2").arg(i).arg(ink.name())));
    }
    QVERIFY(!qntest::saveScreenshot(*dlg, QStringLiteral("quistral-dark-palette-behind")).isEmpty());
}

// Supplies main() with the application object and runs the slots. The class with Q_OBJECT is
// defined in a source file, so the generated moc code has to be included at the end, where the
// class is already known.
QTEST_MAIN(tst_RemoteLookupDlg)
#include "remote_lookup_dlg_test.moc"
