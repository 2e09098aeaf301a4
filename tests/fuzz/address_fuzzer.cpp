// Fuzzes the interface address parser with one message's bytes.
#include "platform/rtnl/parsers.h"
#include "tests/fuzz/parser_harness.h"
#include "tests/fuzz/record_checks.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

#include <cstddef>

using namespace platform::rtnl;

// Feeds the input to the address parser as an RTM_NEWADDR message and compares a parsed record
// with the message's own bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qn_fuzz::fuzzParser(data, size, RTM_NEWADDR, parseAddress, [](const InterfaceAddress& address, Bytes message) {
        qn_fuzz::checkAddress(address);
        // Family and prefix length are checked at their ifaddrmsg offsets, so a parser that mixed
        // up two header fields would fail here.
        QN_FUZZ_CHECK(address.address.family == qn_fuzz::familyByte(message, offsetof(ifaddrmsg, ifa_family)));
        QN_FUZZ_CHECK(address.prefixLength == qn_fuzz::familyByte(message, offsetof(ifaddrmsg, ifa_prefixlen)));
    });
    return 0;
}
