// A failed system call of the packet layer: what was being done and the errno it left.
#pragma once

#include <string>

namespace platform::packet {

struct PacketError {
    const char* doing = "";  // "cannot open a packet socket"
    int error = 0;           // errno
};

// "cannot open a packet socket: Operation not permitted"
[[nodiscard]] std::string describe(const PacketError& error);

}  // namespace platform::packet
