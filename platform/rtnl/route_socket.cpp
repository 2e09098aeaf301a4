// The NETLINK_ROUTE socket over libmnl, and the dumps and gets this project asks of it.
#include "platform/rtnl/route_socket.h"

#include "platform/rtnl/parsers.h"
#include "platform/rtnl/read_ahead.h"
#include "platform/rtnl/wireless_lookup.h"

#include <libmnl/libmnl.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace platform::rtnl {
namespace {

// What a dump's first receive offers; iproute2 offers at least this much too. The kernel sizes each
// dump batch by the largest buffer the reader has offered (up to 32 KiB).
constexpr std::size_t kDumpReceiveBufferSize = 32 * 1024;

// What a subscribed socket asks for; the kernel doubles it for its own accounting.
constexpr int kBurstRoom = 1 << 20;
constexpr int kMostRoom = 32 << 20;

// A get's one reply needs only its own length, which the receive loop's peek gives; the room for
// dumps is made (and zeroed) only when one is asked, so that a process asking about one host never
// touches it.
void makeRoomFor(const Request& request, std::vector<std::uint8_t>& buffer)
{
    if (request.isDump() && buffer.size() < kDumpReceiveBufferSize)
        buffer.resize(kDumpReceiveBufferSize);
}

NetlinkError notOpen()
{
    return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
}

NetlinkError malformedReply(std::string_view reason)
{
    return NetlinkError{NetlinkFailure::Reply, EPROTO, reason};
}

// A sink that parses each message into a record and hands it on; messages the parser says are
// not its own (another family) are passed over, malformed ones fail the reply.
template <typename Record, std::optional<Record> (*parse)(Bytes, std::string_view*), typename Take,
          typename Restart>
class ParsingSink final : public MessageSink {
public:
    ParsingSink(Take take, Restart restart) : take_(std::move(take)), restart_(std::move(restart)) {}
    void restart() override { restart_(); }
    std::optional<NetlinkError> take(Bytes message) override
    {
        // The reason separates the two kinds of nullopt: still empty, the message is skipped and
        // the reply goes on; filled in, it becomes an EPROTO failure that ends the reply.
        std::string_view malformed;
        if (auto record = parse(message, &malformed))
            take_(std::move(*record));
        else if (!malformed.empty())
            return malformedReply(malformed);
        return std::nullopt;
    }

private:
    Take take_;
    Restart restart_;
};

// Lets the compiler deduce the lambda types Take and Restart, which a caller cannot spell, while
// Record and parse are still given by hand.
template <typename Record, std::optional<Record> (*parse)(Bytes, std::string_view*), typename Take,
          typename Restart>
ParsingSink<Record, parse, Take, Restart> parsingSink(Take take, Restart restart)
{
    return ParsingSink<Record, parse, Take, Restart>(std::move(take), std::move(restart));
}

// The sink refers to the caller's vector, which must outlive it. The restart after each send
// empties the vector, so earlier contents are replaced, not added to.
template <typename Record, std::optional<Record> (*parse)(Bytes, std::string_view*)>
auto collectingSink(std::vector<Record>& records)
{
    return parsingSink<Record, parse>([&records](Record&& record) { records.push_back(std::move(record)); },
                                      [&records] { records.clear(); });
}

// A later record would overwrite an earlier one, but a get ends at its first. When the kernel has
// no such entry, result stays empty and no error is returned.
template <typename Record, std::optional<Record> (*parse)(Bytes, std::string_view*)>
auto singleSink(std::optional<Record>& result)
{
    return parsingSink<Record, parse>([&result](Record&& record) { result = std::move(record); },
                                      [&result] { result.reset(); });
}

}  // namespace

void RouteSocket::Closer::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

// The clock only supplies a starting point, cut to 32 bits; runRequest advances it before use.
// Sequence numbers are compared for equality alone, so wrapping past the maximum does no harm.
RouteSocket::RouteSocket()
    : sequence_(static_cast<std::uint32_t>(std::time(nullptr)))
{
}

RouteSocket::~RouteSocket() = default;

std::optional<NetlinkError> RouteSocket::open()
{
    socket_.reset(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC));
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, errno, "cannot open netlink socket"};
    if (mnl_socket_bind(socket_.get(), 0, MNL_SOCKET_AUTOPID) < 0) {
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot bind netlink socket"};
    }
    // Strict checking makes the kernel refuse a request it would otherwise half-understand;
    // kernels before 4.20 lack it and check less, which is no reason to fail.
    int on = 1;
    (void)mnl_socket_setsockopt(socket_.get(), NETLINK_GET_STRICT_CHK, &on, sizeof on);
    portId_ = mnl_socket_get_portid(socket_.get());
    return std::nullopt;
}

std::optional<NetlinkError> RouteSocket::subscribe(unsigned group, Room roomAsked)
{
    if (!socket_)
        return notOpen();
    // A socket that cannot take the notifications is closed, so that nobody waits on it.
    const auto failed = [this](std::string_view what) {
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, what};
    };
    const int fd = mnl_socket_get_fd(socket_.get());
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return failed("cannot make netlink socket non-blocking");
    // Queued rather than lost and read again; bounded, for a machine whose rmem_max is set very high.
    int room = roomAsked == Room::Most ? kMostRoom : kBurstRoom;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    if (mnl_socket_setsockopt(socket_.get(), NETLINK_ADD_MEMBERSHIP, &group, sizeof group) < 0)
        return failed("cannot subscribe to netlink notifications");
    return std::nullopt;
}

int RouteSocket::receiveRoom() const
{
    int room = 0;
    socklen_t length = sizeof room;
    if (!socket_ || getsockopt(mnl_socket_get_fd(socket_.get()), SOL_SOCKET, SO_RCVBUF, &room, &length) != 0)
        return 0;
    return room;
}

int RouteSocket::fd() const
{
    return socket_ ? mnl_socket_get_fd(socket_.get()) : -1;
}

std::optional<NetlinkError> RouteSocket::send(std::span<const std::uint8_t> message)
{
    if (!socket_)
        return notOpen();
    for (;;) {
        const ssize_t sent = mnl_socket_sendto(socket_.get(), message.data(), message.size());
        // A request is one datagram and is not resumed after a partial send: a short count is
        // reported as EIO, since errno holds nothing meaningful then.
        if (sent == static_cast<ssize_t>(message.size()))
            return std::nullopt;
        if (sent < 0 && errno == EINTR)
            continue;
        return NetlinkError{NetlinkFailure::Io, sent < 0 ? errno : EIO, "cannot send netlink request"};
    }
}

Datagram RouteSocket::peek()
{
    Datagram datagram;
    if (!socket_) {
        datagram.size = -1;
        datagram.err = EBADF;
        return datagram;
    }
    // With MSG_TRUNC the call returns the datagram's whole length although nothing is copied.
    iovec vector{nullptr, 0};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    // MSG_PEEK leaves the datagram queued, so the next receive gets the very one that was
    // measured.
    datagram.size = recvmsg(mnl_socket_get_fd(socket_.get()), &message, MSG_PEEK | MSG_TRUNC);
    if (datagram.size < 0)
        datagram.err = errno;
    return datagram;
}

Datagram RouteSocket::receive(std::span<std::uint8_t> buffer)
{
    Datagram datagram;
    if (!socket_) {
        datagram.size = -1;
        datagram.err = EBADF;
        return datagram;
    }
    sockaddr_nl sender{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    // Without MSG_TRUNC among the flags the result counts the bytes copied, so a datagram that was
    // cut short shows only in msg_flags.
    datagram.size = recvmsg(mnl_socket_get_fd(socket_.get()), &message, 0);
    if (datagram.size < 0) {
        datagram.err = errno;
        return datagram;
    }
    datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    // A sender address of another size cannot be the kernel's.
    datagram.senderPort = message.msg_namelen == sizeof sender ? sender.nl_pid : ~0u;
    return datagram;
}

std::optional<NetlinkError> RouteSocket::run(const Request& request, MessageSink& sink)
{
    if (!socket_)
        return notOpen();
    makeRoomFor(request, buffer_);
    return runRequest(*this, request, sink, buffer_, sequence_);
}

std::optional<NetlinkError> RouteSocket::dumpNeighbours(std::uint8_t family, NeighbourVisitor& visitor,
                                                        ReadAhead readAhead)
{
    auto sink = parsingSink<Neighbour, parseNeighbour>([&visitor](Neighbour&& n) { visitor.take(n); },
                                                       [&visitor] { visitor.restart(); });
    if (readAhead == ReadAhead::No || !socket_ || !readAheadPays())
        return run(Request::neighbours(family), sink);
    const Request request = Request::neighbours(family);
    makeRoomFor(request, buffer_);
    ReadAheadTransport transport(*this, mnl_socket_get_fd(socket_.get()));
    return runRequest(transport, request, sink, buffer_, sequence_);
}

std::optional<NetlinkError> RouteSocket::dumpNeighbours(std::uint8_t family, std::vector<Neighbour>& neighbours)
{
    auto sink = collectingSink<Neighbour, parseNeighbour>(neighbours);
    return run(Request::neighbours(family), sink);
}

std::optional<NetlinkError> RouteSocket::dumpLinks(std::vector<Link>& links, WirelessLinks lookup)
{
    auto sink = collectingSink<Link, parseLink>(links);
    if (auto error = run(Request::links(), sink))
        return error;
    // Done once the dump is complete, so no lookup is spent on links that an interrupted attempt
    // threw away. After a failed dump it is not reached.
    if (lookup == WirelessLinks::LookUp) {
        WirelessLookup wireless;
        for (Link& link : links)
            link.wireless = wireless.isWireless(link);
    }
    return std::nullopt;
}

std::optional<NetlinkError> RouteSocket::dumpAddresses(std::uint8_t family, std::vector<InterfaceAddress>& addresses)
{
    auto sink = collectingSink<InterfaceAddress, parseAddress>(addresses);
    return run(Request::addresses(family), sink);
}

std::optional<NetlinkError> RouteSocket::dumpNeighbourTables(std::uint8_t family, std::vector<NeighbourTable>& tables)
{
    auto sink = collectingSink<NeighbourTable, parseNeighbourTable>(tables);
    return run(Request::neighbourTables(family), sink);
}

std::optional<NetlinkError> RouteSocket::dumpRoutes(std::uint8_t family, std::vector<Route>& routes)
{
    auto sink = collectingSink<Route, parseRoute>(routes);
    return run(Request::routes(family), sink);
}

std::optional<NetlinkError> RouteSocket::dumpRules(std::uint8_t family, std::vector<Rule>& rules)
{
    auto sink = collectingSink<Rule, parseRule>(rules);
    return run(Request::rules(family), sink);
}

std::optional<NetlinkError> RouteSocket::getRoute(const IpAddress& address, std::optional<Route>& route)
{
    auto sink = singleSink<Route, parseRoute>(route);
    return run(Request::route(address), sink);
}

// An address without bytes or an ifindex of 0 ends in EINVAL before anything is sent, and
// neighbour then keeps its old value. Once the request is sent, it is reset.
std::optional<NetlinkError> RouteSocket::getNeighbour(const IpAddress& address, std::uint32_t ifindex,
                                                      std::optional<Neighbour>& neighbour)
{
    auto sink = singleSink<Neighbour, parseNeighbour>(neighbour);
    return run(Request::neighbour(address, ifindex), sink);
}

}  // namespace platform::rtnl
