// RouteSocket before open(): every question fails with the socket error and sends nothing.
#include "platform/rtnl/route_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform::rtnl {
namespace {

// ASSERT_TRUE leaves only this helper when the optional is empty, which keeps the two lines after
// it from reading an error that isn't there. The calling test carries on with its next question.
void expectNotOpen(const std::optional<NetlinkError>& error)
{
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->failure, NetlinkFailure::Socket);
    EXPECT_EQ(error->err, EBADF);
}

TEST(RouteSocketTest, UnopenedSocketRefusesEveryQuestion)
{
    RouteSocket socket;
    const IpAddress address = *IpAddress::parse("10.0.0.1");
    std::vector<Neighbour> neighbours;
    std::vector<Link> links;
    std::vector<InterfaceAddress> addresses;
    std::optional<Route> route;
    std::optional<Neighbour> neighbour;
    expectNotOpen(socket.dumpNeighbours(AF_INET, neighbours));
    expectNotOpen(socket.dumpLinks(links));
    expectNotOpen(socket.dumpAddresses(AF_UNSPEC, addresses));
    expectNotOpen(socket.getRoute(address, route));
    expectNotOpen(socket.getNeighbour(address, 1, neighbour));
    expectNotOpen(socket.send(std::span<const std::uint8_t>{}));
    // A refused question must leave its output as it was: the vectors stay empty and the optionals
    // stay unset.
    EXPECT_TRUE(neighbours.empty() && links.empty() && addresses.empty());
    EXPECT_FALSE(route.has_value() || neighbour.has_value());

    // peek and receive have no optional error to return. They report failure inside the Datagram,
    // with size -1 and the errno value in err, so expectNotOpen doesn't fit them.
    const Datagram peeked = socket.peek();
    EXPECT_EQ(peeked.size, -1);
    EXPECT_EQ(peeked.err, EBADF);
    std::uint8_t buffer[16];
    const Datagram received = socket.receive(buffer);
    EXPECT_EQ(received.size, -1);
    EXPECT_EQ(received.err, EBADF);
}

}  // namespace
}  // namespace platform::rtnl
