// The system resolver, called directly: the command-line tools have no socket-layer seam.
#include "cli/common/host_resolver.h"

#include "cli/common/host_literal.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace cli {
namespace {

using platform::rtnl::IpAddress;

// unique_ptr does not call its deleter for a null pointer, so a failed lookup that leaves no list
// frees nothing.
struct AddrinfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

std::optional<HostAddress> fromSockaddr(const sockaddr* address)
{
    HostAddress host;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        // s_addr is passed on in network byte order, as the resolver gives it.
        host.address = IpAddress::v4(v4->sin_addr.s_addr);
        return host;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::optional<IpAddress> bytes = IpAddress::fromBytes(
            AF_INET6, std::span<const std::uint8_t>(v6->sin6_addr.s6_addr, sizeof v6->sin6_addr.s6_addr));
        if (!bytes)
            return std::nullopt;
        host.address = *bytes;
        host.scope = v6->sin6_scope_id;
        return host;
    }
    // Other families are not an error; resolveHost() skips such entries.
    return std::nullopt;
}

std::string resolverError(int status, int err)
{
    // EAI_SYSTEM only says that the reason is in errno, so the text must come from there. The
    // other codes have texts of their own.
    if (status == EAI_SYSTEM)
        return std::strerror(err);
    return gai_strerror(status);
}

std::unique_ptr<addrinfo, AddrinfoFree> lookUp(const std::string& host, int family, int& status, int& err)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_family = family;
    addrinfo* found = nullptr;
    status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    err = errno;
    return std::unique_ptr<addrinfo, AddrinfoFree>(status == 0 ? found : nullptr);
}

}  // namespace

Resolution resolveHost(const std::string& host, int family)
{
    Resolution resolution;
    // A literal never reaches the resolver, which would read its configuration for nothing.
    const HostLiteral literal = parseHostLiteral(host);
    if (literal.kind == HostLiteral::Kind::Refused) {
        resolution.error = literal.error;
        return resolution;
    }
    if (literal.kind == HostLiteral::Kind::Address) {
        if (family != AF_UNSPEC && literal.address.address.family != family)
            resolution.error = family == AF_INET ? "is an IPv6 address, but -4 asks for IPv4 only"
                                                 : "is an IPv4 address, but -6 asks for IPv6 only";
        else
            resolution.addresses.push_back(literal.address);
        return resolution;
    }
    int err = 0;
    int status = 0;
    std::unique_ptr<addrinfo, AddrinfoFree> list = lookUp(host, family, status, err);
    if (status != 0 && family != AF_UNSPEC) {
        // The name may have addresses of the other family only, which the sources do not all say
        // the same way (a hosts file's miss goes on to DNS, whose failure is all that comes back).
        int otherStatus = 0;
        int otherErr = 0;
        const std::unique_ptr<addrinfo, AddrinfoFree> any = lookUp(host, AF_UNSPEC, otherStatus, otherErr);
        bool asked = false;
        for (const addrinfo* entry = any.get(); entry != nullptr; entry = entry->ai_next)
            asked = asked || entry->ai_family == family;
        if (any && !asked) {
            resolution.error = family == AF_INET ? "has only IPv6 addresses, but -4 asks for IPv4 only"
                                                 : "has only IPv4 addresses, but -6 asks for IPv6 only";
            return resolution;
        }
    }
    if (status != 0) {
        resolution.error = status == EAI_NONAME || status == EAI_NODATA || status == EAI_ADDRFAMILY
                               ? "host not found"
                               : "cannot resolve the name: " + resolverError(status, err);
        return resolution;
    }
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        std::optional<HostAddress> address = fromSockaddr(entry->ai_addr);
        if (!address)
            continue;
        const bool seen = std::any_of(resolution.addresses.begin(), resolution.addresses.end(),
                                      [&](const HostAddress& other) {
                                          return other.address == address->address && other.scope == address->scope;
                                      });
        if (!seen)
            resolution.addresses.push_back(*address);
    }
    if (resolution.addresses.empty())
        resolution.error = "host not found";
    return resolution;
}

std::optional<std::string> reverseName(const HostAddress& host)
{
    // Zeroed, so the port and the IPv6 flow label are 0. The length passed on is that of the
    // family's own structure, not of the whole storage.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (host.address.family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = host.address.v4NetworkOrder();
        length = sizeof *v4;
    } else if (host.address.family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        std::memcpy(v6->sin6_addr.s6_addr, host.address.bytes.data(), 16);
        v6->sin6_scope_id = host.scope;
        length = sizeof *v6;
    } else {
        return std::nullopt;
    }
    char name[NI_MAXHOST];
    // Without NI_NAMEREQD an address that has no name would come back as its own digits, looking
    // like a name. Any failure, a resolver that does not answer included, ends as nullopt.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(name);
}

}  // namespace cli
