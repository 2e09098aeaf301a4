// Kept rows per thread, dropped by the thread's next call, by age, or when the module goes.
#include "platform/iphlpapi/kept_rows.h"

#include <algorithm>
#include <atomic>

namespace platform::iphlpapi {
namespace {

std::atomic<std::uint64_t> g_nextThread{1};
// A plain number: thread-local storage with a destructor would pin the module in memory.
thread_local std::uint64_t t_thread = 0;

// Serials are never reused, unlike thread ids, so a new thread never sees an old one's rows.
std::uint64_t thisThread()
{
    if (t_thread == 0)
        t_thread = g_nextThread.fetch_add(1, std::memory_order_relaxed);
    return t_thread;
}

}  // namespace

KeptRows::KeptRows(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

std::optional<std::vector<MIB_IPNETROW>> KeptRows::take()
{
    const std::uint64_t thread = thisThread();
    const Clock::time_point now = now_();
    std::optional<std::vector<MIB_IPNETROW>> own;
    std::vector<Entry> dropped;  // freed outside the lock
    {
        const std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            const bool fresh = now - it->keptAt <= kKeptRowsWindow;
            if (it->thread == thread && fresh)
                own = std::move(it->rows);
            else if (it->thread != thread && fresh) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(*it));
            it = entries_.erase(it);
        }
    }
    return own;
}

void KeptRows::keep(std::vector<MIB_IPNETROW> rows)
{
    const std::uint64_t thread = thisThread();
    Entry entry{thread, now_(), std::move(rows)};
    std::vector<MIB_IPNETROW> replaced;
    const std::lock_guard lock(mutex_);
    const auto own = std::find_if(entries_.begin(), entries_.end(), [thread](const Entry& e) { return e.thread == thread; });
    if (own == entries_.end()) {
        entries_.push_back(std::move(entry));
    } else {
        replaced = std::move(own->rows);
        *own = std::move(entry);
    }
}

std::size_t KeptRows::held() const
{
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

KeptRows& moduleKeptRows()
{
    // Destroyed when the module is unloaded (or the process ends), with every thread's rows.
    static KeptRows kept;
    return kept;
}

}  // namespace platform::iphlpapi
