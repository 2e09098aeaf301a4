// Records and entry points of our IP Helper module.
#pragma once

#if defined(_WIN32)
#include "platform/iphlpapi/win32/iphlpapi.h"
#else

#include "platform/windef.h"

inline constexpr DWORD MAXLEN_PHYSADDR = 8;
inline constexpr DWORD MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr DWORD MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr DWORD MAX_ADAPTER_ADDRESS_LENGTH = 8;

// Row types.
inline constexpr DWORD MIB_IPNET_TYPE_OTHER = 1;
inline constexpr DWORD MIB_IPNET_TYPE_INVALID = 2;
inline constexpr DWORD MIB_IPNET_TYPE_DYNAMIC = 3;
inline constexpr DWORD MIB_IPNET_TYPE_STATIC = 4;

struct MIB_IPNETROW {
    DWORD dwIndex;                    // interface index
    DWORD dwPhysAddrLen;              // link-layer address length, 0 when the kernel has none
    BYTE bPhysAddr[MAXLEN_PHYSADDR];  // first 8 bytes, the rest zero
    DWORD dwAddr;                     // IPv4 address, network order
    DWORD dwType;                     // MIB_IPNET_TYPE_*
};
static_assert(sizeof(MIB_IPNETROW) == 24);

struct MIB_IPNETTABLE {
    DWORD dwNumEntries;
    MIB_IPNETROW table[1];  // dwNumEntries rows follow
};
using PMIB_IPNETTABLE = MIB_IPNETTABLE*;
inline constexpr DWORD kIpNetTableHeaderSize = sizeof(DWORD);
static_assert(sizeof(MIB_IPNETTABLE) == 28);

// Interface types.
inline constexpr UINT MIB_IF_TYPE_OTHER = 1;
inline constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
inline constexpr UINT IF_TYPE_IEEE80211 = 71;

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];  // interface name
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;  // interface index
    UINT Type;    // MIB_IF_TYPE_*
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

extern "C" {
// Null pSize: ERROR_INVALID_PARAMETER. *pSize too small: ERROR_INSUFFICIENT_BUFFER with
// *pSize set to the size needed; the rows read are then kept for the calling thread, and its
// next call within 100 ms with room for them is answered from them. bOrder TRUE sorts rows by
// address.
DWORD GetIpNetTable(PMIB_IPNETTABLE pIpNetTable, PULONG pSize, BOOL bOrder);
// Chains records from the buffer's start. More adapters than fit: the records that fit,
// ERROR_BUFFER_OVERFLOW and *pOutBufLen set to what all need; a null pAdapterInfo has room for
// none. None: ERROR_NO_DATA.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);
}

using PFNGETIPNETTABLE = DWORD (*)(PMIB_IPNETTABLE, PULONG, BOOL);
using PFNGETADAPTERSINFO = DWORD (*)(PIP_ADAPTER_INFO, PULONG);

#endif  // _WIN32
