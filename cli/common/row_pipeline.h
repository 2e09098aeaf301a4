// A neighbour dump's rows handed in batches to a worker thread while the kernel is still dumping.
#pragma once

#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace cli {

// The dump spends most of its time in the kernel, on this thread; whatever each row needs done
// runs on the worker meanwhile, in the order the rows came.
class RowPipeline final : public platform::rtnl::NeighbourVisitor {
public:
    using Batch = std::vector<platform::rtnl::Neighbour>;
    struct Handlers {
        std::function<void()> prepare;            // first of all, on the worker
        std::function<void(const Batch&)> batch;  // each batch in order, on the worker
        std::function<void()> reset;              // on the worker: the dump starts again, forget every batch
    };

    explicit RowPipeline(Handlers handlers);
    ~RowPipeline() override;
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    void restart() override;
    void take(const platform::rtnl::Neighbour& neighbour) override;
    // Hands over the last rows and waits until the worker has done them all.
    void finish();
    // Every row since the last restart, once finish() returned.
    [[nodiscard]] const std::vector<Batch>& batches() const { return done_; }

private:
    void handOver();
    void run();

    Handlers handlers_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::optional<Batch>> queue_;  // nullopt: the dump started again
    bool closed_ = false;
    std::vector<Batch> done_;  // the worker's until finish()
    std::thread worker_;
};

}  // namespace cli
