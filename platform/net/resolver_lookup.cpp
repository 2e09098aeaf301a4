// A lookup over a resolver's answer: input checks, and the per-thread record and last error
// that every lookup sets. Both faces use it for a substituted resolver, Linux for its own too.
#include "platform/net/resolver_lookup.h"

#include "platform/net/host_record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace ws::detail {
namespace {

// Longest name we pass on: a DNS name is at most 255 bytes on the wire.
constexpr std::size_t kMaxNameLength = 255;

std::atomic<Resolver*> g_resolver{nullptr};

bool hasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// 0 when the name may go to the resolver, else the code the lookup fails with.
int checkName(const char* name)
{
    if (name == nullptr)
        return WSAEFAULT;
    // Bounded scan: a name longer than we accept is refused without reading all of it.
    const std::size_t length = strnlen(name, kMaxNameLength + 1);
    if (length == 0)
        return WSAHOST_NOT_FOUND;
    if (length > kMaxNameLength)
        return WSAEINVAL;
    if (hasControlCharacter({name, length}))
        return WSAHOST_NOT_FOUND;
    return 0;
}

hostent* finish(const HostAnswer& answer)
{
    if (answer.error != 0) {
        WSASetLastError(answer.error);
        return nullptr;
    }
    WSASetLastError(0);
    if (answer.noRecord)
        return nullptr;
    return fillHostRecord(answer);
}

hostent* fail(int error)
{
    WSASetLastError(error);
    return nullptr;
}

}  // namespace

Resolver* substituteResolver() { return g_resolver.load(); }

hostent* lookUpByName(Resolver& resolver, const char* name)
{
    if (const int error = checkName(name); error != 0)
        return fail(error);
    return finish(resolver.byName(name));
}

hostent* lookUpByAddress(Resolver& resolver, const char* addr, int len, int type)
{
    if (addr == nullptr || len != 4)
        return fail(WSAEFAULT);
    if (type != AF_INET)
        return fail(WSAEAFNOSUPPORT);
    std::array<std::uint8_t, 4> address{};
    std::memcpy(address.data(), addr, address.size());
    return finish(resolver.byAddress(address));
}

}  // namespace ws::detail

namespace ws {

void setResolver(Resolver* resolver) { detail::g_resolver = resolver; }

}  // namespace ws
