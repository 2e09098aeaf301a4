// The system text for a status, and the report that names a code the system has no text for.
#include "frame/system_text.h"

#include "platform/net/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a status with the exact report expected and with whether a system text exists,
// so one test body checks both calls against the same code.
struct StatusCase {
    const char* name;
    DWORD status;
    const char* report;
    // When false, the report is the fallback with the code in unsigned decimal: 0xFFFFFFFF reads
    // 4294967295, not -1.
    bool hasText;
};

class SystemTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(SystemTextTest, TextOrNumber)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(frame::SystemText(c.status).has_value(), c.hasText);
    EXPECT_EQ(frame::StatusReport(c.status), c.report);
}

// The lambda turns each case's name into the test's suffix, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SystemTextTest,
    testing::Values(
        StatusCase{"insufficient_buffer", ERROR_INSUFFICIENT_BUFFER,
                   "The buffer given is too small; the size needed has been returned.", true},
        StatusCase{"netlink_busy", ERROR_NETLINK_BUSY,
                   "The kernel's network tables kept changing while they were read; please try again.", true},
        StatusCase{"without_text", 1359, "Error #1359", false},
        StatusCase{"largest_code", 0xFFFFFFFF, "Error #4294967295", false}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace
