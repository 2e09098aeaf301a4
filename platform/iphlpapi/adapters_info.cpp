// The adapter list as the IP Helper call hands it out: choice, order, chaining.
#include "platform/iphlpapi/adapters_info.h"
#include "platform/iphlpapi/failure_note.h"
#include "platform/rtnl/adapter_links.h"

#include <linux/if_arp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::iphlpapi {

// Builds the adapter list in the caller's buffer from the links a RouteSource reports.
// getAdaptersInfo reads the links, drops those that are not adapters, sorts the rest and turns as
// many as fit into records. Each record comes from adapterRecord, which asks adapterType for the
// type and derives the label from it.
UINT adapterType(const rtnl::Link& link)
{
    switch (link.type) {
    case ARPHRD_ETHER:
        return link.wireless ? IF_TYPE_IEEE80211 : MIB_IF_TYPE_ETHERNET;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return IF_TYPE_IEEE80211;
    default:
        return MIB_IF_TYPE_OTHER;
    }
}

IP_ADAPTER_INFO adapterRecord(const rtnl::Link& link)
{
    IP_ADAPTER_INFO record;
    // Zeroing leaves Next null and the address bytes past AddressLength at 0.
    std::memset(&record, 0, sizeof record);
    std::snprintf(record.AdapterName, sizeof record.AdapterName, "%s", link.name.c_str());
    const UINT type = adapterType(link);
    // Wireless is tested first, so a wireless link that also has a kind is still labelled
    // "Wireless".
    const char* label = type == IF_TYPE_IEEE80211 ? "Wireless"
                        : !link.kind.empty()      ? link.kind.c_str()
                        : type == MIB_IF_TYPE_ETHERNET ? "Ethernet"
                                                       : "Network";
    std::snprintf(record.Description, sizeof record.Description, "%s adapter %s", label, link.name.c_str());
    const auto address = link.address.bytes();
    // A longer hardware address, such as InfiniBand's 20 bytes, is cut so that the copy stays
    // inside record.Address.
    record.AddressLength = static_cast<UINT>(std::min<std::size_t>(address.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    std::memcpy(record.Address, address.data(), record.AddressLength);
    record.Index = link.index;
    record.Type = type;
    return record;
}

DWORD getAdaptersInfo(RouteSource& source, PIP_ADAPTER_INFO buffer, PULONG size)
{
    // Cleared before any return, so a failure noted by an earlier call is not taken for this
    // one's.
    clearFailure();
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;

    std::vector<rtnl::Link> links;
    if (auto error = source.links(links)) {
        noteFailure(*error);
        return toStatus(*error);
    }
    std::erase_if(links, [](const rtnl::Link& link) { return !rtnl::isAdapter(link); });
    if (links.empty())
        return ERROR_NO_DATA;
    // Sorting before the cut means a short buffer receives the adapters with the lowest indexes.
    std::stable_sort(links.begin(), links.end(),
                     [](const rtnl::Link& a, const rtnl::Link& b) { return a.index < b.index; });

    // No buffer is no room, whatever the size claims: the call then only sizes the list.
    const std::size_t room = buffer != nullptr ? *size / sizeof(IP_ADAPTER_INFO) : 0;
    // With room for 2 records and 3 adapters, two are written, the second ends the chain, and
    // *size becomes the size of three.
    const std::size_t filled = std::min(room, links.size());
    for (std::size_t i = 0; i < filled; ++i) {
        // This must precede adapterRecord, which reads the flag for both type and label.
        links[i].wireless = source.isWireless(links[i]);
        buffer[i] = adapterRecord(links[i]);
        buffer[i].Next = i + 1 < filled ? &buffer[i + 1] : nullptr;
    }
    // Only this path writes *size; on success it keeps the caller's value.
    if (filled < links.size()) {
        *size = static_cast<ULONG>(links.size() * sizeof(IP_ADAPTER_INFO));
        return ERROR_BUFFER_OVERFLOW;
    }
    return NO_ERROR;
}

}  // namespace platform::iphlpapi
