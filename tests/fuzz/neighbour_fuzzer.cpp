// Fuzzes the neighbour parser with one message's bytes.
#include "platform/rtnl/parsers.h"
#include "tests/fuzz/parser_harness.h"
#include "tests/fuzz/record_checks.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <cstddef>

using namespace platform::rtnl;

// Runs the input through fuzzParser, which calls the lambda just for an accepted record; the
// lambda checks the record's own invariants, then compares its family and interface index with the
// raw ndmsg bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qn_fuzz::fuzzParser(data, size, RTM_NEWNEIGH, parseNeighbour, [](const Neighbour& neighbour, Bytes message) {
        qn_fuzz::checkNeighbour(neighbour);
        QN_FUZZ_CHECK(neighbour.address.family == qn_fuzz::familyByte(message, offsetof(ndmsg, ndm_family)));
        // The header's field is signed, so both sides are compared as signed.
        QN_FUZZ_CHECK(static_cast<std::int32_t>(neighbour.ifindex) ==
                      qn_fuzz::familyInt(message, offsetof(ndmsg, ndm_ifindex)));
    });
    return 0;
}
