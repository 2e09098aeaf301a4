// Batches of a few thousand rows: few enough hand-overs to cost nothing, small enough that the
// worker starts early and finishes soon after the dump.
#include "cli/common/row_pipeline.h"

#include <utility>

namespace cli {
namespace {

// Passes rows from the dumping thread to one worker through a queue guarded by mutex_. take()
// fills a batch and handOver() queues it; restart() queues a nullopt in the same order, so the
// worker forgets exactly the batches before it. finish() queues the remainder, sets closed_ and
// joins, after which done_ belongs to the caller.
constexpr std::size_t kBatchRows = 2048;

}  // namespace

RowPipeline::RowPipeline(Handlers handlers) : handlers_(std::move(handlers))
{
    filling_.reserve(kBatchRows);
    worker_ = std::thread([this] { run(); });
}

RowPipeline::~RowPipeline()
{
    finish();
}

void RowPipeline::take(const platform::rtnl::Neighbour& neighbour)
{
    filling_.push_back(neighbour);
    if (filling_.size() == kBatchRows)
        handOver();
}

void RowPipeline::handOver()
{
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(filling_));
    }
    ready_.notify_one();
    filling_ = Batch();
    filling_.reserve(kBatchRows);
}

void RowPipeline::restart()
{
    // Rows not handed over yet belong to the abandoned dump and never reach the worker.
    filling_.clear();
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(std::nullopt);
    }
    ready_.notify_one();
}

void RowPipeline::finish()
{
    // The destructor calls this again after an explicit finish(); the thread is joined by then.
    if (!worker_.joinable())
        return;
    if (!filling_.empty())
        handOver();
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_one();
    worker_.join();
}

void RowPipeline::run()
{
    if (handlers_.prepare)
        handlers_.prepare();
    for (;;) {
        std::optional<Batch> item;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
            // Closing alone does not end the loop: whatever is still queued is done first.
            if (queue_.empty())
                return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released by now, so slow handlers do not hold up take().
        if (!item) {
            done_.clear();
            if (handlers_.reset)
                handlers_.reset();
            continue;
        }
        if (handlers_.batch)
            handlers_.batch(*item);
        done_.push_back(std::move(*item));
    }
}

}  // namespace cli
