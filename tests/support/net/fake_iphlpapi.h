// A stand-in IP Helper module with scripted statuses and records; it installs itself as the
// module loader while it lives and puts the system loader back when it ends.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"
#include "platform/windef.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qntest {

class FakeIpHelper : public platform::ModuleLoader {
public:
    FakeIpHelper();
    ~FakeIpHelper() override;
    FakeIpHelper(const FakeIpHelper&) = delete;
    FakeIpHelper& operator=(const FakeIpHelper&) = delete;

    bool missingModule = false;           // LoadLibraryA("iphlpapi.dll") returns null
    bool missingGetIpNetTable = false;    // GetProcAddress returns null for it
    bool missingGetAdaptersInfo = false;

    // Neighbour table. Default behaviour as the real function: null size -> 87; *size below
    // 4 + 24*rows -> 122 with *size set to that; else the rows copied, *size untouched, 0.
    std::vector<MIB_IPNETROW> rows;
    // Status forced on call i (0-based); nullopt or absent: default. Forced 122 also sets *size
    // to the size needed; forced 0 copies only the rows that fit in *size; any other forced
    // status leaves buffer and size alone.
    std::vector<std::optional<DWORD>> ipNetStatus;
    std::vector<MIB_IPNETROW> growAfterFirstCall;  // appended to rows after call 0 returns

    // Adapters. Default as the real function: records that fit in *len are filled and chained
    // from the buffer's start (Next null on the last), 111 with *len = what all need when they
    // do not all fit, 232 when there are none, 87 for a null length (and for a null buffer
    // with room for a record).
    std::vector<IP_ADAPTER_INFO> adapters;  // Next is ignored; the fake chains
    std::optional<DWORD> adaptersStatus;    // forced status (records still filled as far as they fit)

    // What happened.
    int loads = 0, frees = 0, badFrees = 0;  // badFrees: FreeLibrary of an unknown or freed handle
    int ipNetCalls = 0, adapterCalls = 0;
    std::vector<ULONG> ipNetSizesIn, adapterSizesIn;  // *size as each call received it (0 for a null size)
    std::vector<std::string> symbolsAsked;

    static MIB_IPNETROW row(const char* ipv4, std::array<BYTE, 6> mac, DWORD index = 1,
                            DWORD type = MIB_IPNET_TYPE_DYNAMIC, DWORD physLen = 6);
    static IP_ADAPTER_INFO adapter(std::array<BYTE, 8> address, UINT length = 6, DWORD index = 1,
                                   const char* name = "eth0");

    HMODULE load(const char* name) override;
    FARPROC symbol(HMODULE module, const char* name) override;
    BOOL release(HMODULE module) override;

    // The entry points are plain functions; they reach the live fake through this.
    static FakeIpHelper* live();
    DWORD getIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order);
    DWORD getAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length);

private:
    int openCount_ = 0;
};

}  // namespace qntest
