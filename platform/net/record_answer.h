// A system host record copied into a resolver's answer, for either face's own record type
// (glibc's hostent or Winsock's): the name, the aliases and the 4-byte addresses.
#pragma once

#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <cstring>

namespace ws {

// WSANO_DATA when the record holds no 4-byte address.
template <typename Record>
HostAnswer answerFromRecord(const Record& entry)
{
    HostAnswer answer;
    if (entry.h_name != nullptr)
        answer.name = entry.h_name;
    for (char** alias = entry.h_aliases; alias != nullptr && *alias != nullptr; ++alias)
        answer.aliases.emplace_back(*alias);
    if (entry.h_addrtype == AF_INET && entry.h_length == 4) {
        for (char** a = entry.h_addr_list; a != nullptr && *a != nullptr; ++a) {
            std::array<std::uint8_t, 4> address{};
            std::memcpy(address.data(), *a, address.size());
            answer.addresses.push_back(address);
        }
    }
    if (answer.addresses.empty())
        answer.error = WSANO_DATA;
    return answer;
}

}  // namespace ws
