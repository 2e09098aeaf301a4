// Fuzzes the link parser with one message's bytes.
#include "platform/rtnl/parsers.h"
#include "tests/fuzz/parser_harness.h"
#include "tests/fuzz/record_checks.h"

#include <linux/rtnetlink.h>

#include <cstddef>

using namespace platform::rtnl;

// Feeds the input to the link parser as an RTM_NEWLINK message and checks the parsed record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qn_fuzz::fuzzParser(data, size, RTM_NEWLINK, parseLink, [](const Link& link, Bytes message) {
        qn_fuzz::checkLink(link);
        // The header's ifi_index is a signed int, so the index is compared as signed: 0xFFFFFFFF
        // matches -1.
        QN_FUZZ_CHECK(static_cast<std::int32_t>(link.index) == qn_fuzz::familyInt(message, offsetof(ifinfomsg, ifi_index)));
    });
    return 0;
}
