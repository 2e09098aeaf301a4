// Taking the sockets handed over at an exec; a file of its own, so that only the programs that take
// sockets load libsystemd.
#include "platform/packet/raw_sockets.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <string_view>

namespace platform::packet {
namespace {

bool hasProtocol(int fd, int protocol)
{
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &value, &length) == 0 && value == protocol;
}

}  // namespace

RawSockets takeOverRawSockets()
{
    RawSockets sockets;
    char** names = nullptr;
    const int count = sd_listen_fds_with_names(1, &names);
    for (int i = 0; i < count; ++i) {
        const int fd = SD_LISTEN_FDS_START + i;
        const std::string_view name = names != nullptr && names[i] != nullptr ? names[i] : "";
        UniqueFd owned(fd);
        // Ours from now on, and not for any program this one runs.
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (name == "packet" && sd_is_socket(fd, AF_PACKET, SOCK_RAW, -1) > 0 && !sockets.packet.isOpen())
            sockets.packet = PacketSocket(std::move(owned));
        else if (name == "icmp6" && sd_is_socket(fd, AF_INET6, SOCK_RAW, -1) > 0 && hasProtocol(fd, IPPROTO_ICMPV6)
                 && !sockets.icmp6)
            sockets.icmp6 = std::move(owned);
        // Anything else was not meant for this program: owned closes it.
    }
    if (names != nullptr) {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }
    sockets.capable = sockets.packet.isOpen() || sockets.icmp6.valid();
    return sockets;
}

}  // namespace platform::packet
