// A stand-in IP Helper module: the module's own table and adapter logic over a scripted route
// source, with statuses and missing parts scripted on top. It installs itself as the module
// loader while it lives and puts the system loader back when it ends.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/kept_rows.h"
#include "platform/rtnl/records.h"
#include "platform/net/module.h"
#include "platform/windef.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qntest {

class FakeIpHelper : public platform::ModuleLoader {
public:
    // What the route source holds: one neighbour, one link.
    using Row = platform::rtnl::Neighbour;
    using Adapter = platform::rtnl::Link;

    FakeIpHelper();
    ~FakeIpHelper() override;
    FakeIpHelper(const FakeIpHelper&) = delete;
    FakeIpHelper& operator=(const FakeIpHelper&) = delete;

    bool missingModule = false;           // LoadLibraryA("iphlpapi.dll") returns null
    bool missingGetIpNetTable = false;    // GetProcAddress returns null for it
    bool missingGetAdaptersInfo = false;

    // The neighbour table of the route source, in its order. The module's own GetIpNetTable
    // answers from it, kept rows included (kept by this fake, not by the process).
    std::vector<Row> rows;
    // Status forced on call i (0-based); nullopt or absent: the module answers. A forced status
    // is the whole call: the source is not read, buffer and size are left alone.
    std::vector<std::optional<DWORD>> ipNetStatus;
    std::vector<Row> growAfterFirstCall;  // appended to rows after call 0 returns
    // False as the system's library has it: no rows are kept from one call for the next.
    bool keepsRows = true;

    // The links of the route source, in its order. The module's own GetAdaptersInfo chooses,
    // orders and chains them.
    std::vector<Adapter> adapters;
    // Returned instead of the module's status, after the module has filled what it fills.
    std::optional<DWORD> adaptersStatus;
    // As the system's library does it: more adapters than fit give ERROR_BUFFER_OVERFLOW and the
    // size all need, and nothing is written.
    bool systemOverflow = false;
    std::vector<Adapter> adaptersAfterFirstCall;  // appended to adapters after call 0 returns

    // What happened.
    int loads = 0, frees = 0, badFrees = 0;  // badFrees: FreeLibrary of an unknown or freed handle
    int ipNetCalls = 0, adapterCalls = 0;
    std::vector<ULONG> ipNetSizesIn, adapterSizesIn;  // *size as each call received it (0 for a null size)
    std::vector<std::string> symbolsAsked;

    // A neighbour of address ipv4 with mac, the first physLen bytes of which the kernel
    // reports, in a state the module reports as type.
    static Row row(const char* ipv4, std::array<BYTE, 6> mac, DWORD index = 1, DWORD type = MIB_IPNET_TYPE_DYNAMIC,
                   DWORD physLen = 6);
    // An Ethernet link with the first length bytes of address as its hardware address.
    static Adapter adapter(std::array<BYTE, 8> address, UINT length = 6, DWORD index = 1, const char* name = "eth0");

    HMODULE load(const char* name) override;
    FARPROC symbol(HMODULE module, const char* name) override;
    BOOL release(HMODULE module) override;

    // The entry points are plain functions; they reach the live fake through this.
    static FakeIpHelper* live();
    DWORD getIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order);
    DWORD getAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length);

private:
    int openCount_ = 0;
    platform::iphlpapi::KeptRows kept_;
};

}  // namespace qntest
