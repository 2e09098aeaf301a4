// How glibc's resolver outcomes become socket-layer error codes.
#include "platform/net/resolver_status.h"
#include "platform/net/winsock.h"

#include <cerrno>
#include <netdb.h>

#include <gtest/gtest.h>

namespace {

// Checks the mapping from a resolver call's three results, namely the return value, whether an
// entry was found and h_errno, to one socket-layer code. Every row goes through the same
// parameterized test, which calls the mapping function directly, so no name is looked up and no
// network is needed.
struct StatusCase {
    const char* label;
    int ret;
    bool found;
    int hostError;
    int expected;
};

class ResolverStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ResolverStatus, MapsToSocketLayerCode)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(ws::detail::socketErrorFromResolver(c.ret, c.found, c.hostError), c.expected);
}

// The return value can outrank h_errno: ERANGE and ENOMEM give WSA_NOT_ENOUGH_MEMORY, while EIO
// with the same NETDB_INTERNAL gives WSANO_RECOVERY. An entry counts only with a return value of
// 0, as the last row shows. Anything unrecognised, such as 77, or 0 with nothing found, ends as
// WSANO_RECOVERY.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ResolverStatus,
    ::testing::Values(
        StatusCase{"found", 0, true, 0, 0},
        StatusCase{"host_not_found", ENOENT, false, HOST_NOT_FOUND, ws::WSAHOST_NOT_FOUND},
        StatusCase{"host_not_found_ret_0", 0, false, HOST_NOT_FOUND, ws::WSAHOST_NOT_FOUND},
        StatusCase{"try_again", EAGAIN, false, TRY_AGAIN, ws::WSATRY_AGAIN},
        StatusCase{"no_recovery", ENOENT, false, NO_RECOVERY, ws::WSANO_RECOVERY},
        StatusCase{"no_data", 0, false, NO_DATA, ws::WSANO_DATA},
        StatusCase{"no_address", 0, false, NO_ADDRESS, ws::WSANO_DATA},
        StatusCase{"netdb_internal", EIO, false, NETDB_INTERNAL, ws::WSANO_RECOVERY},
        StatusCase{"unknown_h_errno", EIO, false, 77, ws::WSANO_RECOVERY},
        StatusCase{"not_found_without_h_errno", 0, false, 0, ws::WSANO_RECOVERY},
        StatusCase{"buffer_still_too_small", ERANGE, false, NETDB_INTERNAL, ws::WSA_NOT_ENOUGH_MEMORY},
        StatusCase{"out_of_memory", ENOMEM, false, NETDB_INTERNAL, ws::WSA_NOT_ENOUGH_MEMORY},
        StatusCase{"error_despite_result", EIO, true, NETDB_INTERNAL, ws::WSANO_RECOVERY}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
