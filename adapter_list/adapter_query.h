// The adapter query behind ListAdapterMacs: one MAC line per adapter and what to tell the user.
#pragma once

#include <string>
#include <vector>

namespace adapter_list {

// The buffer's fixed capacity: the program lists at most this many adapters.
inline constexpr int kMaxAdapters = 16;
inline constexpr const char* kOnlySixteen =
    "This machine has more than 16 network adapters; only the first 16 are shown.";

struct AdapterQuery {
    std::vector<std::string> lines;    // MAC texts in the order of the module's chain
    std::vector<std::string> reports;  // messages for the user, in the order they arose
};

// Binds the IP Helper module, asks once for up to kMaxAdapters records and walks their chain;
// the module is released before it returns.
[[nodiscard]] AdapterQuery QueryAdapterMacs();

}  // namespace adapter_list
