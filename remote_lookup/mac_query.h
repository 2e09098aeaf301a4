// The neighbour-table query behind GetMacAddress: what it found and what to tell the user.
#pragma once

#include <string>
#include <vector>

namespace remote_lookup {

inline constexpr const char* kLoopbackAddress = "127.0.0.1";
inline constexpr const char* kLoopbackRefusal =
    "Can't return local MAC address! Use 'Nembrin' from 'quistral-nembrin' instead.";
inline constexpr const char* kNotSupported =
    "This function is not supported on the operating system in use on the local system.";
inline constexpr const char* kInvalidParameter = "unable to write to memory.";

struct MacQuery {
    std::string mac;                   // the MAC text, the loopback refusal, or empty
    std::vector<std::string> reports;  // messages for the user, in the order they arose
};

// Binds the IP Helper module, asks for the neighbour table (size probe, then fetch) and takes
// the first answered row for the dotted IPv4 text; the module is released before it returns.
[[nodiscard]] MacQuery QueryMacAddress(const std::string& strIP);

}  // namespace remote_lookup
