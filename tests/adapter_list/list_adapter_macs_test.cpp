// The adapter query and walk over a scripted IP Helper module: the lines, the messages, the binding.
#include "adapter_list/adapter_query.h"
#include "platform/net/message_text.h"
#include "platform/net/module.h"
#include "res/nembrin/nembrin_resource.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/ui_support.h"
#include "walk_dlg.h"

#include <QRegularExpression>
#include <QtTest>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using qntest::WalkDlg;

namespace {

using Address = std::array<BYTE, 8>;
using Adapter = qntest::FakeIpHelper::Adapter;

struct Script {
    std::vector<Adapter> adapters;
    std::optional<DWORD> status;  // forced status; records are still filled as far as they fit
    bool missingModule = false;
    bool missingEntry = false;
    bool systemOverflow = false;       // too many adapters: 111 and nothing written, as Windows has it
    std::vector<Adapter> grown;        // adapters that appear after the first call
};

Adapter adapter(Address address, UINT length = 6)
{
    return qntest::FakeIpHelper::adapter(address, length);
}

// Adapter i carries 02-4e-00-00-hi-lo, so every line tells which record it came from.
std::vector<Adapter> numbered(int count)
{
    std::vector<Adapter> adapters;
    for (int i = 0; i < count; ++i)
        adapters.push_back(adapter({0x02, 0x4E, 0x00, 0x00, BYTE(i >> 8), BYTE(i & 0xFF), 0x00, 0x00}));
    return adapters;
}

// The expected line of numbered(…)[i], written the way the other program formats a MAC.
QString numberedLine(int i)
{
    return QString::asprintf("02 - 4e - 00 - 00 - %02x - %02x", (i >> 8) & 0xFF, i & 0xFF);
}

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << numberedLine(i);
    return lines;
}

Script listed(std::vector<Adapter> adapters)
{
    Script script;
    script.adapters = std::move(adapters);
    return script;
}

Script forced(std::vector<Adapter> adapters, DWORD status)
{
    Script script = listed(std::move(adapters));
    script.status = status;
    return script;
}

// The system's library: more than fit gives 111 and no records; grown appear after the first call.
Script systemLibrary(std::vector<Adapter> adapters, std::vector<Adapter> grown = {})
{
    Script script = listed(std::move(adapters));
    script.systemOverflow = true;
    script.grown = std::move(grown);
    return script;
}

// Adapters the walk would list if it wrongly queried anyway.
Script unbound(bool missingModule, bool missingEntry)
{
    Script script = listed(numbered(3));
    script.missingModule = missingModule;
    script.missingEntry = missingEntry;
    return script;
}

// The system text our message table holds for a status, empty when it has none.
QString systemText(DWORD status)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                       nullptr, status, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                       nullptr);
    const QString result = length != 0 && text != nullptr ? QString::fromUtf8(text) : QString();
    LocalFree(text);
    return result;
}

const QString kUnableToLink = QStringLiteral("Unable to link to module");
const QString kOnlySixteen =
    QStringLiteral("This machine has more than 16 network adapters; only the first 16 are shown.");

constexpr ULONG kBufferBytes = 16 * sizeof(IP_ADAPTER_INFO);

}  // namespace

Q_DECLARE_METATYPE(Script)

class tst_ListAdapterMacs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void walk_data();
    void walk();
    void query_data() { walk_data(); }
    void query();
    void statusWithoutTextNamesTheCode();
    void walkStaysInsideTheBuffer_data();
    void walkStaysInsideTheBuffer();
};

void tst_ListAdapterMacs::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_ListAdapterMacs::cleanup()
{
    QN_VERIFY_NO_LEFTOVER_WINDOWS();
}

void tst_ListAdapterMacs::walk_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("boxes");

    const QString invalidParameter = systemText(ERROR_INVALID_PARAMETER);
    const QString netlinkSocket = systemText(ERROR_NETLINK_SOCKET);
    const QString bufferOverflow = systemText(ERROR_BUFFER_OVERFLOW);
    QVERIFY2(!invalidParameter.isEmpty() && !netlinkSocket.isEmpty() && !bufferOverflow.isEmpty(),
             "the message table lost a text");

    // Bytes that need a leading zero, that are zero, and that carry letters.
    QTest::addRow("0a 00 ff give two lowercase digits each")
        << listed({adapter({0x0A, 0x00, 0xFF, 0x1B, 0xC0, 0x07, 0, 0})})
        << QStringList{"0a - 00 - ff - 1b - c0 - 07"} << QStringList{};
    QTest::addRow("letters a to f stay lowercase")
        << listed({adapter({0xAB, 0xCD, 0xEF, 0xFA, 0xBC, 0xDE, 0, 0})})
        << QStringList{"ab - cd - ef - fa - bc - de"} << QStringList{};
    QTest::addRow("single digits 1 to 9")
        << listed({adapter({0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0, 0})})
        << QStringList{"01 - 02 - 03 - 04 - 05 - 09"} << QStringList{};

    // AddressLength is not read: every record gives six bytes, zeros past a short address.
    QTest::addRow("address length 4 still gives six bytes")
        << listed({adapter({0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0}, 4)})
        << QStringList{"02 - 11 - 22 - 33 - 00 - 00"} << QStringList{};
    QTest::addRow("address length 8 gives its first six bytes")
        << listed({adapter({0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, 8)})
        << QStringList{"02 - 11 - 22 - 33 - 44 - 55"} << QStringList{};

    QTest::addRow("equal records give equal lines in chain order")
        << listed({adapter({0x02, 0, 0, 0, 0, 0x01, 0, 0}), adapter({0x02, 0, 0, 0, 0, 0x02, 0, 0}),
                   adapter({0x02, 0, 0, 0, 0, 0x01, 0, 0})})
        << QStringList{"02 - 00 - 00 - 00 - 00 - 01", "02 - 00 - 00 - 00 - 00 - 02", "02 - 00 - 00 - 00 - 00 - 01"}
        << QStringList{};
    QTest::addRow("one adapter") << listed(numbered(1)) << numberedLines(1) << QStringList{};
    QTest::addRow("exactly 16 adapters") << listed(numbered(16)) << numberedLines(16) << QStringList{};

    QTest::addRow("17 adapters: the first 16 and one message")
        << listed(numbered(17)) << numberedLines(16) << QStringList{kOnlySixteen};
    QTest::addRow("300 adapters: the first 16 and one message")
        << listed(numbered(300)) << numberedLines(16) << QStringList{kOnlySixteen};

    // The system's library writes nothing with 111: the records are asked for again with the room
    // it asked for, and a list that grew again in between is a failed fetch, never stale records.
    QTest::addRow("system library, 16 adapters: one call")
        << systemLibrary(numbered(16)) << numberedLines(16) << QStringList{};
    QTest::addRow("system library, 17 adapters: asked again, the first 16 and one message")
        << systemLibrary(numbered(17)) << numberedLines(16) << QStringList{kOnlySixteen};
    QTest::addRow("system library, 300 adapters: asked again, the first 16 and one message")
        << systemLibrary(numbered(300)) << numberedLines(16) << QStringList{kOnlySixteen};
    QTest::addRow("system library, 17 adapters and one more before the second call: its system text")
        << systemLibrary(numbered(17), numbered(1)) << QStringList{} << QStringList{bufferOverflow};

    QTest::addRow("no adapters: empty, no message") << listed({}) << QStringList{} << QStringList{};
    QTest::addRow("no data with records left in the buffer: empty, no message")
        << forced(numbered(2), ERROR_NO_DATA) << QStringList{} << QStringList{};
    QTest::addRow("invalid parameter: its system text, nothing listed")
        << forced(numbered(3), ERROR_INVALID_PARAMETER) << QStringList{} << QStringList{invalidParameter};
    QTest::addRow("netlink socket failure: its system text, nothing listed")
        << forced(numbered(3), ERROR_NETLINK_SOCKET) << QStringList{} << QStringList{netlinkSocket};

    QTest::addRow("module missing") << unbound(true, false) << QStringList{}
                                    << QStringList{kUnableToLink};
    QTest::addRow("entry point missing") << unbound(false, true) << QStringList{}
                                         << QStringList{kUnableToLink};
}

void tst_ListAdapterMacs::walk()
{
    QFETCH(Script, script);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, boxes);

    qntest::FakeIpHelper fake;
    fake.adapters = script.adapters;
    fake.adaptersStatus = script.status;
    fake.missingModule = script.missingModule;
    fake.missingGetAdaptersInfo = script.missingEntry;
    fake.systemOverflow = script.systemOverflow;
    fake.adaptersAfterFirstCall = script.grown;
    qntest::RecordingPresenter presenter;

    WalkDlg dlg;
    QVERIFY(dlg.Create());
    QCOMPARE(dlg.m_lstAdapters.GetCount(), 0);

    const CString result = dlg.ListAdapterMacs();

    QVERIFY2(result.IsEmpty(), result.GetString());
    const QStringList shown = qntest::linesOf(dlg.m_lstAdapters);
    QCOMPARE(shown, lines);
    static const QRegularExpression mac("^[0-9a-f]{2}( - [0-9a-f]{2}){5}$");
    for (const QString& line : shown) {
        QCOMPARE(line.size(), 27);
        QVERIFY2(mac.match(line).hasMatch(), qPrintable(line));
    }

    QStringList texts;
    for (const auto& box : presenter.boxes) {
        texts << QString::fromStdString(box.text);
        QCOMPARE(box.type, MB_OK | MB_ICONEXCLAMATION);
    }
    QCOMPARE(texts, boxes);

    // The module is released on every path after it loaded, and never when it did not.
    const int expectedLoads = script.missingModule ? 0 : 1;
    QCOMPARE(fake.loads, expectedLoads);
    QCOMPARE(fake.frees, expectedLoads);
    QCOMPARE(fake.badFrees, 0);

    // The module is asked for the one entry point, by its platform name.
    QCOMPARE(fake.symbolsAsked,
             script.missingModule ? std::vector<std::string>{} : std::vector<std::string>{"GetAdaptersInfo"});

    // More adapters than fit are asked for again, in room for all of them.
    const bool queried = !script.missingModule && !script.missingEntry;
    const bool again = queried && !script.status && script.adapters.size() > 16;
    QCOMPARE(fake.adapterCalls, queried ? (again ? 2 : 1) : 0);
    if (queried)
        QCOMPARE(fake.adapterSizesIn.front(), kBufferBytes);
    if (again)
        QVERIFY(fake.adapterSizesIn.back() >= script.adapters.size() * sizeof(IP_ADAPTER_INFO));
    dlg.DestroyWindow();
}

// The query alone, without a dialog: the lines and the reports it returns, and no box shown.
void tst_ListAdapterMacs::query()
{
    QFETCH(Script, script);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, boxes);

    qntest::FakeIpHelper fake;
    fake.adapters = script.adapters;
    fake.adaptersStatus = script.status;
    fake.missingModule = script.missingModule;
    fake.missingGetAdaptersInfo = script.missingEntry;
    fake.systemOverflow = script.systemOverflow;
    fake.adaptersAfterFirstCall = script.grown;
    qntest::RecordingPresenter presenter;

    const adapter_list::AdapterQuery result = adapter_list::QueryAdapterMacs();

    QStringList got;
    for (const std::string& line : result.lines)
        got << QString::fromStdString(line);
    QCOMPARE(got, lines);
    QStringList reports;
    for (const std::string& report : result.reports)
        reports << QString::fromStdString(report);
    QCOMPARE(reports, boxes);
    QVERIFY(presenter.boxes.empty());
    const int expectedLoads = script.missingModule ? 0 : 1;
    QCOMPARE(fake.loads, expectedLoads);
    QCOMPARE(fake.frees, expectedLoads);
    QCOMPARE(fake.badFrees, 0);
}

// A status that the message table has no text for still reaches the user, by its number.
void tst_ListAdapterMacs::statusWithoutTextNamesTheCode()
{
    const DWORD status = 1359;
    QVERIFY2(systemText(status).isEmpty(), "pick a status without a text");

    qntest::FakeIpHelper fake;
    fake.adapters = numbered(2);
    fake.adaptersStatus = status;
    qntest::RecordingPresenter presenter;
    WalkDlg dlg;
    QVERIFY(dlg.Create());

    QVERIFY(dlg.ListAdapterMacs().IsEmpty());

    QCOMPARE(dlg.m_lstAdapters.GetCount(), 0);
    QCOMPARE(int(presenter.boxes.size()), 1);
    QCOMPARE(QString::fromStdString(presenter.boxes.front().text), QString("Error #1359"));
    QCOMPARE(fake.frees, 1);
    dlg.DestroyWindow();
}

namespace {

// A module whose adapter query fills and links its records as the test says, so that a broken
// chain, or records that another platform fills, can be offered to the walk.
constexpr int kNull = -1;      // Next null
constexpr int kOutside = -2;   // Next past the caller's buffer
constexpr int kMisaligned = -3;  // Next into the middle of the buffer's second record

struct ChainScript {
    std::vector<int> next;  // per record: the index Next names, or one of the marks above
    UINT addressLength = 6;  // of every record; the six address bytes are filled whatever it says
    int frees = 0;
};
ChainScript* g_chain = nullptr;
char g_chainTag;
IP_ADAPTER_INFO g_beyond{};

DWORD chainedGetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length)
{
    const std::size_t count = g_chain->next.size();
    if (length == nullptr || *length < count * sizeof(IP_ADAPTER_INFO))
        return ERROR_INVALID_PARAMETER;
    for (std::size_t i = 0; i < count; ++i) {
        info[i] = IP_ADAPTER_INFO{};
        const BYTE address[6] = {0x02, 0x4E, 0x00, 0x00, 0x00, BYTE(i)};
        std::memcpy(info[i].Address, address, sizeof address);
        info[i].AddressLength = g_chain->addressLength;
        info[i].Index = DWORD(i + 1);
        info[i].Type = MIB_IF_TYPE_ETHERNET;
        const int n = g_chain->next[i];
        if (n == kNull)
            info[i].Next = nullptr;
        else if (n == kOutside)
            info[i].Next = &g_beyond;
        else if (n == kMisaligned)
            info[i].Next = reinterpret_cast<PIP_ADAPTER_INFO>(reinterpret_cast<char*>(&info[1]) + 8);
        else
            info[i].Next = &info[n];
    }
    return NO_ERROR;
}

class ChainLoader : public platform::ModuleLoader {
public:
    explicit ChainLoader(ChainScript& script)
    {
        g_chain = &script;
        platform::setModuleLoader(this);
    }
    ~ChainLoader() override
    {
        platform::setModuleLoader(nullptr);
        g_chain = nullptr;
    }
    HMODULE load(const char*) override { return reinterpret_cast<HMODULE>(&g_chainTag); }
    FARPROC symbol(HMODULE, const char*) override { return reinterpret_cast<FARPROC>(&chainedGetAdaptersInfo); }
    BOOL release(HMODULE) override
    {
        ++g_chain->frees;
        return TRUE;
    }
};

}  // namespace

void tst_ListAdapterMacs::walkStaysInsideTheBuffer_data()
{
    QTest::addColumn<QList<int>>("next");
    QTest::addColumn<UINT>("addressLength");
    QTest::addColumn<QStringList>("lines");

    QTest::addRow("forward chain") << QList<int>{1, 2, kNull} << 6u << numberedLines(3);
    QTest::addRow("chain that skips a record") << QList<int>{2, kNull, kNull} << 6u
                                               << QStringList{numberedLine(0), numberedLine(2)};
    QTest::addRow("Next back to the first record ends the walk") << QList<int>{1, 0} << 6u << numberedLines(2);
    QTest::addRow("Next to the record itself ends the walk") << QList<int>{0} << 6u << numberedLines(1);
    QTest::addRow("Next outside the buffer ends the walk") << QList<int>{1, kOutside} << 6u << numberedLines(2);
    QTest::addRow("Next into the middle of a record ends the walk") << QList<int>{kMisaligned, kNull} << 6u
                                                                    << numberedLines(1);
    QList<int> full;
    for (int i = 1; i < 16; ++i)
        full << i;
    full << kNull;
    QTest::addRow("sixteen chained records") << full << 6u << numberedLines(16);
    // AddressLength is not read: six bytes as the platform filled them.
    QTest::addRow("address length 0 still gives six bytes") << QList<int>{1, kNull} << 0u << numberedLines(2);
    QTest::addRow("address length 4 still gives six bytes") << QList<int>{1, kNull} << 4u << numberedLines(2);
}

void tst_ListAdapterMacs::walkStaysInsideTheBuffer()
{
    QFETCH(QList<int>, next);
    QFETCH(UINT, addressLength);
    QFETCH(QStringList, lines);

    ChainScript script{std::vector<int>(next.begin(), next.end()), addressLength};
    ChainLoader loader(script);
    qntest::RecordingPresenter presenter;
    WalkDlg dlg;
    QVERIFY(dlg.Create());

    QVERIFY(dlg.ListAdapterMacs().IsEmpty());

    QCOMPARE(qntest::linesOf(dlg.m_lstAdapters), lines);
    QVERIFY(presenter.boxes.empty());
    QCOMPARE(script.frees, 1);
    dlg.DestroyWindow();
}

QTEST_MAIN(tst_ListAdapterMacs)
#include "list_adapter_macs_test.moc"
