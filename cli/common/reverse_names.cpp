// Reverse lookups on worker threads that take the next address from a shared counter.
#include "cli/common/reverse_names.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace cli {

std::vector<std::optional<std::string>> reverseNames(const std::vector<HostAddress>& addresses, std::size_t maxThreads)
{
    // Each distinct address once; index[i] is the slot of addresses[i].
    std::vector<HostAddress> distinct;
    std::vector<std::size_t> index;
    index.reserve(addresses.size());
    for (const HostAddress& address : addresses) {
        const auto seen = std::find_if(distinct.begin(), distinct.end(), [&](const HostAddress& other) {
            return other.address == address.address && other.scope == address.scope;
        });
        index.push_back(static_cast<std::size_t>(seen - distinct.begin()));
        if (seen == distinct.end())
            distinct.push_back(address);
    }
    std::vector<std::optional<std::string>> found(distinct.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < distinct.size(); i = next++)
            found[i] = reverseName(distinct[i]);
    };
    const std::size_t threads = std::min(std::max<std::size_t>(maxThreads, 1), distinct.size());
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) {
            // Without another thread the ones there are (this one at least) do the rest.
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
    }
    std::vector<std::optional<std::string>> names;
    names.reserve(addresses.size());
    for (std::size_t slot : index)
        names.push_back(found[slot]);
    return names;
}

}  // namespace cli
