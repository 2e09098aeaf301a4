// A table-driven resolver for tests; it installs itself while it lives and puts the system
// resolver back when it ends.
#pragma once

#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qntest {

class FakeResolver : public ws::Resolver {
public:
    FakeResolver();
    ~FakeResolver() override;
    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    std::map<std::string, ws::HostAnswer> names;                      // forward table
    std::map<std::array<std::uint8_t, 4>, ws::HostAnswer> addresses;  // reverse table
    int missError = ws::WSAHOST_NOT_FOUND;  // answer for anything not in the tables
    std::vector<std::string> namesAsked;
    std::vector<std::array<std::uint8_t, 4>> addressesAsked;

    static ws::HostAnswer host(std::string name, std::vector<std::array<std::uint8_t, 4>> addrs);
    static ws::HostAnswer failure(int error);
    // Enters the name and the address in both tables.
    void addHost(const std::string& name, std::array<std::uint8_t, 4> addr);

    ws::HostAnswer byName(const std::string& name) override;
    ws::HostAnswer byAddress(const std::array<std::uint8_t, 4>& address) override;
};

}  // namespace qntest
