/*
 * Runs reverse lookups on detached threads and hands their answers to a caller that polls. name()
 * files an unfinished answer and queues the address; a worker takes it, resolves it and marks the
 * answer done, and a later name() call returns it. Queue, answers and stop flag share one mutex.
 */
#include "cli/stations/name_lookups.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace stations {
namespace {

constexpr std::chrono::hours kKeepFor{1};
constexpr std::size_t kMaxKept = 8192;

using Key = std::pair<std::string, std::uint32_t>;  // address text, scope

}  // namespace

struct NameLookups::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<cli::HostAddress> queue;
    struct Answer {
        bool done = false;
        std::optional<std::string> name;
        std::chrono::steady_clock::time_point at;
    };
    std::map<Key, Answer> answers;
    std::size_t maxQueue = 0;
    bool stop = false;

    void work()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop)
                return;
            const cli::HostAddress address = queue.front();
            queue.pop_front();
            // The lookup may block for long, so it runs unlocked; name() and the other workers go
            // on meanwhile.
            lock.unlock();
            std::optional<std::string> found = cli::reverseName(address);
            lock.lock();
            Answer& answer = answers[{address.address.text(), address.scope}];
            answer.done = true;
            answer.name = std::move(found);
            answer.at = std::chrono::steady_clock::now();
        }
    }
};

NameLookups::NameLookups(std::size_t threads, std::size_t queue) : shared_(std::make_shared<Shared>())
{
    shared_->maxQueue = queue;
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            // Each thread holds its own reference to Shared, which therefore outlives the
            // NameLookups object while a lookup is still running.
            std::thread([shared = shared_] { shared->work(); }).detach();
        } catch (const std::system_error&) {
            break;
        }
    }
}

NameLookups::~NameLookups()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
}

std::optional<std::optional<std::string>> NameLookups::name(const cli::HostAddress& address)
{
    const std::lock_guard lock(shared_->mutex);
    const auto now = std::chrono::steady_clock::now();
    const Key key{address.address.text(), address.scope};
    if (const auto found = shared_->answers.find(key); found != shared_->answers.end()) {
        if (!found->second.done)
            return std::nullopt;
        if (now - found->second.at < kKeepFor)
            return found->second.name;
        shared_->answers.erase(found);
    }
    // A full queue answers "no name" at once and files nothing, so a later call can try again.
    if (shared_->queue.size() >= shared_->maxQueue)
        return std::optional<std::string>();
    if (shared_->answers.size() >= kMaxKept) {
        // Only finished answers go: a pending one is what stops a second name() call from queueing
        // the same address again.
        for (auto at = shared_->answers.begin(); at != shared_->answers.end();)
            at = at->second.done ? shared_->answers.erase(at) : std::next(at);
    }
    shared_->answers[key];
    shared_->queue.push_back(address);
    shared_->wake.notify_one();
    return std::nullopt;
}

}  // namespace stations
