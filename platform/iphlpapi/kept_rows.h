// The rows of a table call that answered ERROR_INSUFFICIENT_BUFFER, kept for its thread's next call.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::iphlpapi {

// How long kept rows may answer the next call of the thread that read them.
inline constexpr std::chrono::milliseconds kKeptRowsWindow{100};

// Owned by the process, not by each thread: a thread-local container would have a destructor,
// which pins a loaded module until its thread ends, and would leak on unload. So the rows live
// here, keyed by a per-thread serial, and go with this object when the module is unloaded.
class KeptRows {
public:
    using Clock = std::chrono::steady_clock;
    explicit KeptRows(std::function<Clock::time_point()> now = &Clock::now);

    // Removes the calling thread's rows and returns them if they were kept within the window.
    // Rows of any thread that have outlived the window are dropped on the way.
    [[nodiscard]] std::optional<std::vector<MIB_IPNETROW>> take();
    // Keeps rows for the calling thread, replacing what it had.
    void keep(std::vector<MIB_IPNETROW> rows);
    // Threads whose rows are held, outlived or not.
    [[nodiscard]] std::size_t held() const;

private:
    struct Entry {
        std::uint64_t thread;
        Clock::time_point keptAt;
        std::vector<MIB_IPNETROW> rows;
    };

    std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The module's own keeper.
[[nodiscard]] KeptRows& moduleKeptRows();

}  // namespace platform::iphlpapi
