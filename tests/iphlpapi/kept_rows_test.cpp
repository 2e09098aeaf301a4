// The keeper of rows between two table calls: per thread, per window, and nothing left behind.
#include "platform/iphlpapi/kept_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform::iphlpapi {
namespace {

using namespace std::chrono_literals;

// Drives KeptRows through a clock the tests move by hand, so its time window is tested without
// sleeping. Rows go in with keep() and come out with take(), which hands them over once and only
// to the thread that kept them. held() counts the threads with kept rows, not the rows. A take()
// also clears outdated rows that other threads left.
class KeptRowsUnitTest : public ::testing::Test {
protected:
    static std::vector<MIB_IPNETROW> rows(std::size_t count)
    {
        std::vector<MIB_IPNETROW> result(count);
        for (std::size_t i = 0; i < count; ++i)
            result[i].dwIndex = static_cast<DWORD>(i + 1);
        return result;
    }

    // Must stay above kept, whose clock reads it: members are built in order of declaration.
    KeptRows::Clock::time_point now{};
    KeptRows kept{[this] { return now; }};
};

TEST_F(KeptRowsUnitTest, TakeGivesThemOnceAndOnlyToTheirThread)
{
    kept.keep(rows(3));
    std::optional<std::vector<MIB_IPNETROW>> elsewhere;
    // Joined before elsewhere is read, so the two threads never touch it at once.
    std::thread([&] { elsewhere = kept.take(); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(kept.held(), 1u);

    const auto own = kept.take();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 3u);
    EXPECT_FALSE(kept.take());
    EXPECT_EQ(kept.held(), 0u);
}

TEST_F(KeptRowsUnitTest, KeepReplacesTheThreadsEarlierRows)
{
    kept.keep(rows(3));
    kept.keep(rows(5));
    EXPECT_EQ(kept.held(), 1u);
    const auto own = kept.take();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 5u);
}

// A thread that ends without a second call leaves its rows; they go once they are too old.
TEST_F(KeptRowsUnitTest, RowsOfEndedThreadsGoWithTheWindow)
{
    for (int i = 0; i < 3; ++i)
        std::thread([&] { kept.keep(rows(2)); }).join();
    EXPECT_EQ(kept.held(), 3u);

    now += 50ms;
    EXPECT_FALSE(kept.take());
    EXPECT_EQ(kept.held(), 3u) << "still within their window";

    // 50 ms and 51 ms make 101 ms since the keeps. This thread kept nothing, yet its take() clears
    // all three entries.
    now += 51ms;
    EXPECT_FALSE(kept.take());
    EXPECT_EQ(kept.held(), 0u);
}

TEST_F(KeptRowsUnitTest, OutlivedRowsOfTheThreadAreDropped)
{
    kept.keep(rows(2));
    now += 101ms;
    EXPECT_FALSE(kept.take());
    EXPECT_EQ(kept.held(), 0u);
}

TEST_F(KeptRowsUnitTest, EmptyTableIsKeptToo)
{
    // A kept table without rows must come back as an empty vector, distinct from the nullopt for
    // nothing kept.
    kept.keep({});
    const auto own = kept.take();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->empty());
}

}  // namespace
}  // namespace platform::iphlpapi
