// GetMacAddress through the real IP Helper module, on neighbour tables of a namespace of our own.
#include "remote_lookup/remote_lookup_dlg.h"

#include "tests/support/net/test_namespace.h"
#include "tests/support/ui/ui_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Environment : testing::Environment {
    void SetUp() override { qntest::requireNamespaces(); }
};
// The initialiser runs during static initialisation, so the environment is registered before the
// tests start and its SetUp comes ahead of every suite's. GoogleTest takes ownership of the
// object, so nothing here deletes it.
const auto* const g_environment = testing::AddGlobalTestEnvironment(new Environment);

// The using-declaration makes GetMacAddress public, so a case can call it on a dialog object whose
// window is never created.
class LookupProbe : public CRemoteLookupDlg {
public:
    using CRemoteLookupDlg::GetMacAddress;
};

struct KernelCase {
    const char* name;
    const char* address;
    const char* mac;  // what the MAC field shows
};

// Neighbours in every state that matters, on two links (TEST-NET-2 addresses, namespace only).
const std::vector<std::string> kSetup = {
    "link add qa0 type veth peer name qb0",
    "link add qa1 type veth peer name qb1",
    "link set qa0 up",
    "link set qb0 up",
    "link set qa1 up",
    "link set qb1 up",
    "addr add 198.51.100.1/25 dev qa0",
    "addr add 198.51.100.129/25 dev qa1",
    "neigh add 198.51.100.10 lladdr 02:1a:0b:ff:00:7e nud permanent dev qa0",
    "neigh add 198.51.100.11 lladdr 0a:0b:0c:a0:b0:f0 nud stale dev qa0",
    "neigh add 198.51.100.12 lladdr 02:00:00:00:00:12 nud reachable dev qa0",
    "neigh add 198.51.100.13 nud failed dev qa0",
    "neigh add 198.51.100.14 nud incomplete dev qa0",
    "neigh add 198.51.100.15 lladdr 00:00:00:00:00:00 nud stale dev qa0",
    "neigh add 198.51.100.130 lladdr 02:00:00:00:01:30 nud noarp dev qa1",
};

// The two /25 networks split the range at .128, so .130 belongs to qa1 and the other addresses to
// qa0. no_row asks for an address kSetup never adds, and zero_address has a row whose link address
// is all zeros; both expect an empty field.
const KernelCase kCases[] = {
    {"permanent", "198.51.100.10", "02 - 1a - 0b - ff - 00 - 7e"},
    {"stale", "198.51.100.11", "0a - 0b - 0c - a0 - b0 - f0"},
    {"reachable", "198.51.100.12", "02 - 00 - 00 - 00 - 00 - 12"},
    {"failed", "198.51.100.13", ""},
    {"incomplete", "198.51.100.14", ""},
    {"zero_address", "198.51.100.15", ""},
    {"noarp_other_link", "198.51.100.130", "02 - 00 - 00 - 00 - 01 - 30"},
    {"no_row", "198.51.100.99", ""},
    {"own_address", "198.51.100.1", ""},
};

// One namespace serves all cases, which only read its neighbour tables.
class KernelLookupTest : public testing::TestWithParam<KernelCase> {
protected:
    static void SetUpTestSuite()
    {
        ns = new qntest::TestNamespace("mac");
        ns->ipBatch(kSetup);
    }
    static void TearDownTestSuite()
    {
        delete ns;
        ns = nullptr;
    }
    // A pointer, because the namespace can be built only once the environment's check has run, not
    // during static initialisation.
    static inline qntest::TestNamespace* ns = nullptr;
};

TEST_P(KernelLookupTest, MacFieldShowsTheAnsweredNeighbour)
{
    const KernelCase& c = GetParam();
    qntest::RecordingPresenter boxes;
    CString mac;
    {
        // The dialog is destroyed before the namespace guard at the end of this block; mac is
        // declared outside so that the result outlives both.
        qntest::InNamespace inside(*ns);
        LookupProbe dlg;
        mac = dlg.GetMacAddress(CString(c.address));
    }
    EXPECT_EQ(mac.str(), c.mac);
    // front() is evaluated only when the expectation fails, that is, when there is at least one
    // text.
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
}

INSTANTIATE_TEST_SUITE_P(States, KernelLookupTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KernelCase>& info) { return std::string(info.param.name); });

}  // namespace
