// Fuzzes the route parser with one message's bytes.
#include "platform/rtnl/parsers.h"
#include "tests/fuzz/parser_harness.h"
#include "tests/fuzz/record_checks.h"

#include <linux/rtnetlink.h>

#include <cstddef>

using namespace platform::rtnl;

// Runs the input through fuzzParser as a route message; an accepted record must pass the shared
// route checks, and its address families and type must match the raw rtmsg bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qn_fuzz::fuzzParser(data, size, RTM_NEWROUTE, parseRoute, [](const Route& route, Bytes message) {
        qn_fuzz::checkRoute(route);
        const std::uint8_t family = qn_fuzz::familyByte(message, offsetof(rtmsg, rtm_family));
        // An address that is not set has family 0; one that is set must share the header's family.
        for (const IpAddress* address : {&route.destination, &route.gateway, &route.preferredSource})
            QN_FUZZ_CHECK(address->family == 0 || address->family == family);
        QN_FUZZ_CHECK(route.type == qn_fuzz::familyByte(message, offsetof(rtmsg, rtm_type)));
    });
    return 0;
}
