// Neighbour members in JSON, with iproute2's key names and its capitalised state names.
#include "cli/common/neighbour_json.h"

#include "platform/rtnl/neighbour_monitor.h"

#include <sys/socket.h>

#include <array>
#include <optional>

namespace cli {

const char* familyName(const platform::rtnl::IpAddress& address)
{
    return address.family == AF_INET6 ? "inet6" : "inet";
}

const std::vector<std::string_view>& stateNames(std::uint16_t state)
{
    // Every NUD_* bit is in the low byte; the rest have no names.
    static std::array<std::optional<std::vector<std::string_view>>, 256> known;
    auto& names = known[state & 0xff];
    if (!names)
        names = platform::rtnl::neighbourStateNames(state & 0xff);
    return *names;
}

void writeStateMember(JsonWriter& writer, std::uint16_t state)
{
    writeKey(writer, "state");
    writer.StartArray();
    const auto& names = stateNames(state);
    if (names.empty())
        writer.plainString("NONE");
    for (std::string_view name : names)
        writer.plainString(name);
    writer.EndArray();
}

void writeLinkAddressMembers(JsonWriter& writer, const platform::rtnl::MacAddress& address,
                             const VendorAnswer& vendor, const char* addressKey)
{
    writeKey(writer, addressKey);
    writeString(writer, address.colonText());
    writeKey(writer, "local_admin");
    writer.Bool(address.locallyAdministered());
    if (vendor.status == VendorStatus::Found) {
        writeKey(writer, "vendor");
        writeString(writer, vendor.name);
    }
}

}  // namespace cli
