// The raw sockets a run may use, opened first thing, while the process still holds CAP_NET_RAW and
// before it reads any file, environment variable or packet; the caller then drops every capability
// (dropCapabilities), so that nothing read later can make use of them.
//
// How the watch gets its packet socket: the watch is a program of its own, which quistral-cli execs
// for -w, and an exec passes no file capability on (and a dropped root's none). So quistral-cli
// opens the watch's sockets as well, drops its capabilities, and hands the sockets over across the
// exec (handOverRawSockets) as systemd's socket activation passes sockets: descriptors from 3 on,
// counted and named by LISTEN_FDS, LISTEN_PID and LISTEN_FDNAMES ("packet", "icmp6"). The watch
// takes them at its start (takeOverRawSockets, through libsystemd's sd_listen_fds_with_names), which
// keeps only sockets of the kind their names say; the watch run by itself is handed none and
// watches without them.
#pragma once

#include "platform/fd/unique_fd.h"
#include "platform/packet/packet_error.h"
#include "platform/packet/packet_socket.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::packet {

struct RawSockets {
    // Unbound: its user attaches the filter and picks the interface (PacketSocket::attach).
    PacketSocket packet;
    // A raw ICMPv6 socket (IPPROTO_ICMPV6) with every type blocked by ICMP6_FILTER, so that nothing
    // queues up before its user sets the filter it wants.
    UniqueFd icmp6;
    bool capable = false;               // CAP_NET_RAW was effective
    std::vector<PacketError> problems;  // capable, yet a socket wanted could not be opened
};

struct RawWants {
    bool packet = false;
    bool icmp6 = false;
};

// Opens what wants names when CAP_NET_RAW is effective, and nothing otherwise.
[[nodiscard]] RawSockets openRawSockets(RawWants wants);

// Moves the open sockets of sockets to descriptors 3 on, open across an exec, and names them in the
// environment for the program about to be run in place of this one. keep, a descriptor that must
// stay open until the exec (the program's file), is moved above them and updated. Descriptors 3 on
// that were open before are closed.
[[nodiscard]] std::optional<PacketError> handOverRawSockets(RawSockets& sockets, UniqueFd& keep);

// The sockets this program was handed at its exec (none when it was run by itself), taken once:
// the variables are cleared.
[[nodiscard]] RawSockets takeOverRawSockets();

}  // namespace platform::packet
