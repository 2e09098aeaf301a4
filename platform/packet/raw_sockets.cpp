// Opening the raw sockets while the capability is held, and handing them to an exec'd program.
#include "platform/packet/raw_sockets.h"

#include "platform/packet/capabilities.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::packet {
namespace {

// Opens raw sockets for a process that holds CAP_NET_RAW, then places them where a program run by
// exec will find them. openRawSockets fills a RawSockets, which handOverRawSockets empties into
// consecutive descriptors starting here, described by three environment variables. The handover
// has to come last before the exec, because it replaces whatever is open at those numbers.
constexpr int kFirstHanded = 3;  // SD_LISTEN_FDS_START

std::optional<PacketError> openIcmp6(UniqueFd& icmp6)
{
    UniqueFd fd(::socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6));
    if (!fd)
        return PacketError{"cannot open a raw ICMPv6 socket", errno};
    // Block every type before the socket leaves this function; a raw ICMPv6 socket starts queuing
    // messages as soon as it exists.
    icmp6_filter none;
    ICMP6_FILTER_SETBLOCKALL(&none);
    if (::setsockopt(fd.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &none, sizeof none) != 0)
        return PacketError{"cannot filter a raw ICMPv6 socket", errno};
    icmp6 = std::move(fd);
    return std::nullopt;
}

}  // namespace

RawSockets openRawSockets(RawWants wants)
{
    RawSockets sockets;
    sockets.capable = hasEffectiveCapability(CAP_NET_RAW);
    // Without the capability problems stays empty, so capable alone tells this case from a failed
    // open.
    if (!sockets.capable)
        return sockets;
    if (wants.packet) {
        if (std::optional<PacketError> error = sockets.packet.open())
            sockets.problems.push_back(*error);
    }
    if (wants.icmp6) {
        if (std::optional<PacketError> error = openIcmp6(sockets.icmp6))
            sockets.problems.push_back(*error);
    }
    return sockets;
}

std::optional<PacketError> handOverRawSockets(RawSockets& sockets, UniqueFd& keep)
{
    std::vector<std::pair<UniqueFd, const char*>> handed;
    if (sockets.packet.isOpen())
        handed.emplace_back(sockets.packet.release(), "packet");
    if (sockets.icmp6)
        handed.emplace_back(std::move(sockets.icmp6), "icmp6");
    if (handed.empty())
        return std::nullopt;
    // Everything moves above the places first, so that no dup2 closes a descriptor still wanted.
    const int above = kFirstHanded + static_cast<int>(handed.size());
    // With two sockets above is 5: both get copies at 5 or higher, leaving 3 and 4 free as
    // targets. Source and target therefore never coincide, a case in which dup2 would do nothing
    // and leave close-on-exec set.
    for (auto& [fd, name] : handed) {
        UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, above));
        if (!moved)
            return PacketError{"cannot hand a socket over", errno};
        fd = std::move(moved);
    }
    if (keep.get() >= kFirstHanded && keep.get() < above) {
        UniqueFd moved(::fcntl(keep.get(), F_DUPFD_CLOEXEC, above));
        if (!moved)
            return PacketError{"cannot hand a socket over", errno};
        keep = std::move(moved);
    }
    std::string names;
    for (std::size_t i = 0; i < handed.size(); ++i) {
        // dup2 leaves the new descriptor open across the exec.
        if (::dup2(handed[i].first.get(), kFirstHanded + static_cast<int>(i)) < 0)
            return PacketError{"cannot hand a socket over", errno};
        // The order of the names must match the descriptors: "packet:icmp6" means 3 is packet and
        // 4 is icmp6.
        names += (i == 0 ? "" : ":") + std::string(handed[i].second);
    }
    // An exec keeps the process ID, so our own is the one the new program compares with
    // LISTEN_PID.
    if (::setenv("LISTEN_FDS", std::to_string(handed.size()).c_str(), 1) != 0
        || ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1) != 0
        || ::setenv("LISTEN_FDNAMES", names.c_str(), 1) != 0)
        return PacketError{"cannot hand a socket over", errno};
    return std::nullopt;
}

}  // namespace platform::packet
