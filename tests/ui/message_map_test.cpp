// Message maps: lookup along the chain, derived first, and command routing through OnCmdMsg.
#include "platform/ui/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which handler a command or window message reaches through chained message maps. Handlers
// append a label to this shared list, so a test clears it before each dispatch and compares the
// whole list afterwards. That catches a second handler running as well as a wrong one.
std::vector<std::string> g_calls;

class CBaseTarget : public CCmdTarget {
public:
    void OnFirst() { g_calls.push_back("base first"); }
    void OnRange() { g_calls.push_back("base range"); }
    void OnNotify() { g_calls.push_back("base notify"); }
    void OnSysCommand(UINT, LPARAM) { g_calls.push_back("base syscommand"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    ON_COMMAND(100, OnFirst)
    {WM_COMMAND, 0, 200, 209, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {
         // The entry hands over a plain CCmdTarget, so the cast holds only while this map is used
         // for a CBaseTarget or a class derived from it.
         static_cast<CBaseTarget*>(t)->OnRange();
         return 0;
     }},
    ON_LBN_SELCHANGE(300, OnNotify)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
public:
    void OnFirstDerived() { g_calls.push_back("derived first"); }
    DECLARE_MESSAGE_MAP()
};

// Id 100 is mapped here and in the base map, and this entry must win. Ids 200 to 209 and the
// notification of 300 are found only by going on to the base map.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    ON_COMMAND(100, OnFirstDerived)
END_MESSAGE_MAP()

class CEmptyTarget : public CBaseTarget {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEmptyTarget, CBaseTarget)
END_MESSAGE_MAP()

struct RouteCase {
    const char* name;
    UINT id;
    int code;
    bool handled;
    // The full list of calls expected, empty when nothing handles the command. CEmptyTarget is
    // held to this list too.
    std::vector<std::string> baseCalls;
    std::vector<std::string> derivedCalls;
};

class MessageMapRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P(MessageMapRouting, RoutesToTheFirstMatchingEntry)
{
    const RouteCase& c = GetParam();
    CBaseTarget base;
    g_calls.clear();
    EXPECT_EQ(base.OnCmdMsg(c.id, c.code) != FALSE, c.handled);
    EXPECT_EQ(g_calls, c.baseCalls);

    CDerivedTarget derived;
    g_calls.clear();
    EXPECT_EQ(derived.OnCmdMsg(c.id, c.code) != FALSE, c.handled);
    EXPECT_EQ(g_calls, c.derivedCalls);

    CEmptyTarget empty;  // an empty map passes everything on to its base
    g_calls.clear();
    EXPECT_EQ(empty.OnCmdMsg(c.id, c.code) != FALSE, c.handled);
    EXPECT_EQ(g_calls, c.baseCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MessageMapRouting,
    ::testing::Values(RouteCase{"mapped", 100, 0, true, {"base first"}, {"derived first"}},
                      RouteCase{"range start", 200, 0, true, {"base range"}, {"base range"}},
                      RouteCase{"range end", 209, 0, true, {"base range"}, {"base range"}},
                      RouteCase{"past range", 210, 0, false, {}, {}},
                      RouteCase{"before range", 199, 0, false, {}, {}},
                      RouteCase{"notification", 300, int(LBN_SELCHANGE), true, {"base notify"}, {"base notify"}},
                      RouteCase{"other notification", 300, int(LBN_DBLCLK), false, {}, {}},
                      RouteCase{"command to notified id", 300, 0, false, {}, {}},
                      RouteCase{"unmapped", 101, 0, false, {}, {}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) {
        // Test names may hold only letters, digits and underscores, so "past range" becomes
        // past_range.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(MessageMapLookup, WindowMessagesMatchByMessageAlone)
{
    CDerivedTarget derived;
    const AFX_MSGMAP* map = static_cast<const CCmdTarget&>(derived).GetMessageMap();
    // The code and id are both 0 here, and the match rests on the message. CDerivedTarget maps no
    // window message, so the entry has to come from its base map.
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(map, WM_SYSCOMMAND, 0, 0);
    ASSERT_NE(entry, nullptr);
    g_calls.clear();
    entry->pfn(&derived, SC_CLOSE, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"base syscommand"});
    EXPECT_EQ(AfxFindMessageEntry(map, WM_PAINT, 0, 0), nullptr);
    // Without a map to start from the result is null, even for command 100, which both maps
    // handle.
    EXPECT_EQ(AfxFindMessageEntry(nullptr, WM_COMMAND, 0, 100), nullptr);
}

}  // namespace
