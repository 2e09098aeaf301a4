// The calling thread's one host record. Its storage lives beside it, so the record's
// pointers stay valid until the next lookup on the same thread rewrites both.
#include "platform/net/host_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ws::detail {
namespace {

struct HostRecord {
    hostent entry{};
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::array<std::uint8_t, 4>> addresses;
    std::vector<char*> aliasList;
    std::vector<char*> addressList;
};

thread_local HostRecord t_record;

}  // namespace

hostent* fillHostRecord(const HostAnswer& answer)
{
    HostRecord& r = t_record;
    r.name = answer.name;
    r.aliases = answer.aliases;
    r.addresses = answer.addresses;

    r.aliasList.clear();
    for (std::string& alias : r.aliases)
        r.aliasList.push_back(alias.data());
    r.aliasList.push_back(nullptr);

    r.addressList.clear();
    for (auto& address : r.addresses)
        r.addressList.push_back(reinterpret_cast<char*>(address.data()));
    r.addressList.push_back(nullptr);

    r.entry.h_name = r.name.data();
    r.entry.h_aliases = r.aliasList.data();
    r.entry.h_addrtype = AF_INET;
    r.entry.h_length = 4;
    r.entry.h_addr_list = r.addressList.data();
    return &r.entry;
}

}  // namespace ws::detail
