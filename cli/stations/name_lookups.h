// Reverse names for the watch, looked up beside it: a few worker threads and a bounded queue, so
// that a silent name server delays no event beyond the caller's deadline and a storm of new
// addresses starts no thread per address. Names are kept for an hour.
#pragma once

#include "cli/common/host_resolver.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace stations {

class NameLookups {
public:
    explicit NameLookups(std::size_t threads = 4, std::size_t queue = 256);
    // Leaves a lookup still under way to end with the process: its threads hold only what they share.
    ~NameLookups();
    NameLookups(const NameLookups&) = delete;
    NameLookups& operator=(const NameLookups&) = delete;

    // The answer for address once known: a name, or none (also when the queue is full, so that
    // the caller waits no longer). nullopt while the lookup is under way; the first call starts it.
    [[nodiscard]] std::optional<std::optional<std::string>> name(const cli::HostAddress& address);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace stations
