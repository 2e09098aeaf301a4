// A stand-in IP Helper module: the module's own logic over a scripted route source.
#include "tests/support/net/fake_iphlpapi.h"

#include "platform/iphlpapi/adapters_info.h"
#include "platform/iphlpapi/ip_net_table.h"
#include "platform/net/winsock.h"
#include "tests/support/net/fake_route_source.h"

#include <linux/if_arp.h>
#include <linux/if.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <strings.h>

namespace qntest {
namespace {

FakeIpHelper* g_live = nullptr;
// Only the address of this byte matters. It serves as a non-null module handle that no other
// object in the process can share.
char g_moduleTag;

HMODULE fakeHandle() { return reinterpret_cast<HMODULE>(&g_moduleTag); }

// The entry points are plain functions without an object, so a call that outlives the fake has
// nothing to answer from. Aborting with a message shows that at once, where a made-up status could
// pass for a real answer.
FakeIpHelper& liveOrDie()
{
    if (g_live == nullptr) {
        std::fprintf(stderr, "FakeIpHelper: entry point called with no fake alive\n");
        std::abort();
    }
    return *g_live;
}

DWORD fakeGetIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    return liveOrDie().getIpNetTable(table, size, order);
}

DWORD fakeGetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length)
{
    return liveOrDie().getAdaptersInfo(info, length);
}

}  // namespace

FakeIpHelper::FakeIpHelper()
{
    g_live = this;
    platform::setModuleLoader(this);
}

FakeIpHelper::~FakeIpHelper()
{
    platform::setModuleLoader(nullptr);
    if (g_live == this)
        g_live = nullptr;
}

FakeIpHelper* FakeIpHelper::live() { return g_live; }

// Builds a table row first and passes it through neighbourOf, so the kernel state that stands for
// a type is chosen in one place.
FakeIpHelper::Row FakeIpHelper::row(const char* ipv4, std::array<BYTE, 6> mac, DWORD index, DWORD type,
                                    DWORD physLen)
{
    MIB_IPNETROW r{};
    r.dwIndex = index;
    // Capped at the six bytes of mac: a physLen of 8 gives 6, while 0 gives a neighbour with an
    // empty link-layer address.
    r.dwPhysAddrLen = std::min<DWORD>(physLen, static_cast<DWORD>(mac.size()));
    std::copy(mac.begin(), mac.end(), r.bPhysAddr);
    // inet_addr already returns the address in network byte order, which is how dwAddr holds it,
    // so no swap belongs here.
    r.dwAddr = static_cast<DWORD>(ws::inet_addr(ipv4));
    r.dwType = type;
    return neighbourOf(r);
}

FakeIpHelper::Adapter FakeIpHelper::adapter(std::array<BYTE, 8> address, UINT length, DWORD index, const char* name)
{
    Adapter link;
    link.index = index;
    link.name = name;
    link.type = ARPHRD_ETHER;
    link.flags = IFF_UP | IFF_BROADCAST | IFF_MULTICAST;
    link.hasAddress = true;
    // The span takes at most the eight bytes that address has: a length of 6 uses the first six, a
    // length of 10 uses eight.
    link.address = platform::rtnl::MacAddress(
        std::span<const std::uint8_t>(address.data(), std::min<std::size_t>(length, address.size())));
    return link;
}

HMODULE FakeIpHelper::load(const char* name)
{
    // Module names match without regard to case, as on Windows. A refused load changes neither
    // counter.
    if (missingModule || name == nullptr || ::strcasecmp(name, "iphlpapi.dll") != 0)
        return nullptr;
    ++loads;
    // Counts the loads not yet released. Two loads need two releases, and symbol answers until the
    // second one.
    ++openCount_;
    return fakeHandle();
}

FARPROC FakeIpHelper::symbol(HMODULE module, const char* name)
{
    // Recorded before any check, so refused look-ups show up too; a null name is logged as an
    // empty string.
    symbolsAsked.emplace_back(name != nullptr ? name : "");
    if (module != fakeHandle() || openCount_ == 0 || name == nullptr)
        return nullptr;
    if (std::strcmp(name, "GetIpNetTable") == 0 && !missingGetIpNetTable)
        return reinterpret_cast<FARPROC>(&fakeGetIpNetTable);
    if (std::strcmp(name, "GetAdaptersInfo") == 0 && !missingGetAdaptersInfo)
        return reinterpret_cast<FARPROC>(&fakeGetAdaptersInfo);
    return nullptr;
}

BOOL FakeIpHelper::release(HMODULE module)
{
    if (module != fakeHandle() || openCount_ == 0) {
        ++badFrees;
        return FALSE;
    }
    ++frees;
    --openCount_;
    return TRUE;
}

DWORD FakeIpHelper::getIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    // The index is taken before the counter moves on, so the first call is 0. With ipNetStatus
    // holding nullopt and then an error, call 0 is answered by the module, call 1 gets the error,
    // and call 2 is past the end and goes to the module again.
    const std::size_t call = static_cast<std::size_t>(ipNetCalls++);
    ipNetSizesIn.push_back(size != nullptr ? *size : 0);
    const std::optional<DWORD> forced = call < ipNetStatus.size() ? ipNetStatus[call] : std::nullopt;

    DWORD status;
    if (forced) {
        status = *forced;
    } else {
        FakeRouteSource source;
        source.rows = rows;
        // With keepsRows off, the module gets this empty store, which is gone when the call ends,
        // so nothing carries over.
        platform::iphlpapi::KeptRows none;
        status = platform::iphlpapi::getIpNetTable(source, keepsRows ? kept_ : none, table, size, order);
    }
    // Growing after the answer lets a test play a table that gets bigger between the call that
    // asks for the size and the call that fills the buffer. It happens after a forced status as
    // well.
    if (call == 0)
        rows.insert(rows.end(), growAfterFirstCall.begin(), growAfterFirstCall.end());
    return status;
}

DWORD FakeIpHelper::getAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length)
{
    adapterSizesIn.push_back(length != nullptr ? *length : 0);
    FakeRouteSource source;
    source.linkRecords = adapters;
    // The source already holds its own copy of the list, so call 0 still answers without the new
    // adapters although they are appended before the module runs.
    if (adapterCalls++ == 0)
        adapters.insert(adapters.end(), adaptersAfterFirstCall.begin(), adaptersAfterFirstCall.end());
    if (systemOverflow && length != nullptr) {
        // The module's own answer for a buffer with room for none gives the size all need.
        ULONG needed = 0;
        // A null buffer of size 0 makes the module work out the full size. A caller with a buffer
        // of at least that size goes on to the ordinary call below, as does any status other than
        // overflow.
        if (platform::iphlpapi::getAdaptersInfo(source, nullptr, &needed) == ERROR_BUFFER_OVERFLOW &&
            (info == nullptr || *length < needed)) {
            *length = needed;
            return adaptersStatus ? *adaptersStatus : ERROR_BUFFER_OVERFLOW;
        }
    }
    // The module runs even when a status is scripted, so the buffer and length are filled before
    // the status is replaced.
    const DWORD status = platform::iphlpapi::getAdaptersInfo(source, info, length);
    return adaptersStatus ? *adaptersStatus : status;
}

}  // namespace qntest
