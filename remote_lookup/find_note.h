// The note a successful Find leaves: success only when the MAC field holds a MAC.
#pragma once

#include <string>

namespace remote_lookup {

inline constexpr const char* kFound = "Congratulations! I found something :)";
inline constexpr const char* kNoMacFound =
    "No MAC address found.\nThe host has not talked to this machine lately, or it is behind a router.";
inline constexpr const char* kOwnAddress =
    "No MAC address: 127.0.0.1 is this machine itself.\nNembrin lists the MAC addresses of this machine's adapters.";

// The note for what the MAC field holds once the name has resolved.
[[nodiscard]] const char* NoteAfterFind(const std::string& strMac);

}  // namespace remote_lookup
