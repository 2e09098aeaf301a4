// A table-driven resolver for tests.
#include "tests/support/net/fake_resolver.h"

#include <utility>

namespace qntest {

FakeResolver::FakeResolver() { ws::setResolver(this); }
FakeResolver::~FakeResolver() { ws::setResolver(nullptr); }

ws::HostAnswer FakeResolver::host(std::string name,
                                  std::vector<std::array<std::uint8_t, 4>> addrs)
{
    ws::HostAnswer answer;
    answer.name = std::move(name);
    answer.addresses = std::move(addrs);
    return answer;
}

ws::HostAnswer FakeResolver::failure(int error)
{
    ws::HostAnswer answer;
    answer.error = error;
    return answer;
}

void FakeResolver::addHost(const std::string& name, std::array<std::uint8_t, 4> addr)
{
    names[name] = host(name, {addr});
    addresses[addr] = host(name, {addr});
}

ws::HostAnswer FakeResolver::byName(const std::string& name)
{
    // Logged before the look-up so that misses are recorded too. The match is exact, including
    // case.
    namesAsked.push_back(name);
    const auto it = names.find(name);
    // missError is read at the moment of the miss, so a test can change it between questions.
    return it != names.end() ? it->second : failure(missError);
}

ws::HostAnswer FakeResolver::byAddress(const std::array<std::uint8_t, 4>& address)
{
    addressesAsked.push_back(address);
    const auto it = addresses.find(address);
    return it != addresses.end() ? it->second : failure(missError);
}

}  // namespace qntest
