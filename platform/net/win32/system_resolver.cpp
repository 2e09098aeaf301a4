// The system resolver on Windows: Winsock's lookups, copied out of its record at once.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <cstring>

namespace ws {
namespace {

HostAnswer answerFrom(const ::hostent* entry)
{
    HostAnswer answer;
    if (entry == nullptr) {
        answer.error = ::WSAGetLastError();
        if (answer.error == 0)
            answer.error = WSANO_RECOVERY;
        return answer;
    }
    if (entry->h_name != nullptr)
        answer.name = entry->h_name;
    for (char** alias = entry->h_aliases; alias != nullptr && *alias != nullptr; ++alias)
        answer.aliases.emplace_back(*alias);
    if (entry->h_addrtype == AF_INET && entry->h_length == 4) {
        for (char** a = entry->h_addr_list; a != nullptr && *a != nullptr; ++a) {
            std::array<std::uint8_t, 4> address{};
            std::memcpy(address.data(), *a, address.size());
            answer.addresses.push_back(address);
        }
    }
    if (answer.addresses.empty())
        answer.error = WSANO_DATA;
    return answer;
}

class SystemResolver final : public Resolver {
public:
    HostAnswer byName(const std::string& name) override { return answerFrom(::gethostbyname(name.c_str())); }

    HostAnswer byAddress(const std::array<std::uint8_t, 4>& address) override
    {
        return answerFrom(::gethostbyaddr(reinterpret_cast<const char*>(address.data()),
                                          static_cast<int>(address.size()), AF_INET));
    }
};

}  // namespace

Resolver& systemResolver()
{
    static SystemResolver resolver;
    return resolver;
}

}  // namespace ws
