// The hand-over of dumped rows to a worker thread: order, batches, a dump that starts again.
#include "cli/common/row_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using cli::RowPipeline;
using platform::rtnl::Neighbour;

// Drives cli::RowPipeline with numbered rows and compares what its handlers saw with what it
// keeps. The number travels in ifindex, so a lost or misplaced row shows in a plain list of
// integers. The test thread calls take, restart and finish, while the handlers fill a Seen on the
// worker. Seen has no lock, so it is read only after finish or the destructor has returned.
Neighbour row(std::uint32_t number)
{
    Neighbour neighbour;
    neighbour.ifindex = number;
    return neighbour;
}

// What the handlers saw, all on the worker.
struct Seen {
    std::vector<std::string> calls;
    std::vector<std::uint32_t> rows;
    std::thread::id worker;
    bool oneThread = true;
};

RowPipeline::Handlers recording(Seen& seen)
{
    const auto onWorker = [&seen] {
        // A default-constructed id belongs to no running thread and so marks that no handler has
        // been called yet. The first call sets it, and later calls are held against it.
        if (seen.worker == std::thread::id())
            seen.worker = std::this_thread::get_id();
        seen.oneThread = seen.oneThread && seen.worker == std::this_thread::get_id();
    };
    return {[&seen, onWorker] {
                onWorker();
                seen.calls.push_back("prepare");
            },
            [&seen, onWorker](const RowPipeline::Batch& batch) {
                onWorker();
                seen.calls.push_back("batch");
                for (const Neighbour& neighbour : batch)
                    seen.rows.push_back(neighbour.ifindex);
            },
            [&seen, onWorker] {
                onWorker();
                seen.calls.push_back("reset");
                // Drops what came from the abandoned dump, so that rows can be compared with what
                // the pipeline keeps.
                seen.rows.clear();
            }};
}

std::vector<std::uint32_t> kept(const RowPipeline& pipeline)
{
    std::vector<std::uint32_t> rows;
    for (const RowPipeline::Batch& batch : pipeline.batches()) {
        for (const Neighbour& neighbour : batch)
            rows.push_back(neighbour.ifindex);
    }
    return rows;
}

std::vector<std::uint32_t> numbers(std::uint32_t from, std::uint32_t to)
{
    std::vector<std::uint32_t> all;
    for (std::uint32_t n = from; n < to; ++n)
        all.push_back(n);
    return all;
}

TEST(RowPipelineTest, HandsEveryRowOverInOrderOnOneOtherThread)
{
    // The counts surround the batch size of 2048: no row, one, exactly one batch, and two batches
    // with 904 rows left over.
    for (std::uint32_t count : {0u, 1u, 2048u, 5000u}) {
        Seen seen;
        RowPipeline pipeline(recording(seen));
        for (std::uint32_t n = 0; n < count; ++n)
            pipeline.take(row(n));
        pipeline.finish();
        EXPECT_EQ(seen.rows, numbers(0, count)) << count;
        EXPECT_EQ(kept(pipeline), numbers(0, count)) << count;
        ASSERT_FALSE(seen.calls.empty());
        EXPECT_EQ(seen.calls.front(), "prepare");
        // One call of prepare plus the batches, rounded up: 0 rows give 1 call, 2048 give 2, and
        // 5000 give 1 + 3.
        EXPECT_EQ(seen.calls.size(), 1 + (count + 2047) / 2048) << count;
        EXPECT_TRUE(seen.oneThread);
        EXPECT_NE(seen.worker, std::this_thread::get_id());
    }
}

TEST(RowPipelineTest, ARestartForgetsTheRowsBeforeIt)
{
    // Rows already handed over (more than a batch) and rows still being gathered.
    Seen seen;
    RowPipeline pipeline(recording(seen));
    // Makes one full batch and 952 rows that do not fill a second.
    for (std::uint32_t n = 0; n < 3000; ++n)
        pipeline.take(row(n));
    pipeline.restart();
    // These numbers lie far from the first range, so any row left from before the restart would
    // stand out.
    for (std::uint32_t n = 100000; n < 100010; ++n)
        pipeline.take(row(n));
    pipeline.finish();
    EXPECT_EQ(seen.rows, numbers(100000, 100010));
    EXPECT_EQ(kept(pipeline), numbers(100000, 100010));
    EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "reset"), 1);
    EXPECT_EQ(seen.calls.back(), "batch");
}

TEST(RowPipelineTest, FinishingTwiceOrNotAtAllIsSafe)
{
    Seen seen;
    {
        RowPipeline pipeline(recording(seen));
        pipeline.take(row(7));
    }
    // The block ended without finish, so the destructor must have delivered the row and waited for
    // the worker.
    EXPECT_EQ(seen.rows, std::vector<std::uint32_t>{7});
    // Writes into the same seen as the pipeline above, so only what this one keeps is checked.
    RowPipeline again(recording(seen));
    again.finish();
    again.finish();
    EXPECT_EQ(kept(again).size(), 0u);
}

}  // namespace
