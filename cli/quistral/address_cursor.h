// A walk over a plan's IPv4 spans, address by address, that never lists them: what both ways of
// scanning send to, in ascending order.
#pragma once

#include "cli/quistral/scan_plan.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quistral {

class AddressCursor {
public:
    explicit AddressCursor(const std::vector<AddressSpan>& spans) : spans_(spans)
    {
        if (!spans.empty())
            next_ = spans.front().first;
    }

    // The address under the cursor (host order), or nullopt past the last span.
    [[nodiscard]] std::optional<std::uint32_t> current()
    {
        while (span_ < spans_.size() && next_ > spans_[span_].last) {
            if (++span_ < spans_.size())
                next_ = spans_[span_].first;
        }
        if (span_ >= spans_.size())
            return std::nullopt;
        return static_cast<std::uint32_t>(next_);
    }

    // Moves past the address under the cursor.
    void step() { ++next_; }

private:
    const std::vector<AddressSpan>& spans_;
    std::size_t span_ = 0;
    std::uint64_t next_ = 0;  // one past the end of a span's last when it is done
};

// The addresses of plan's spans that are not this machine's own: what a scan asks for.
[[nodiscard]] inline std::uint64_t askedCount(const ScanPlan& plan)
{
    std::uint64_t count = plan.v4Count();
    for (const platform::rtnl::IpAddress& own : plan.own) {
        if (own.family != AF_INET)
            continue;
        const std::uint32_t address = ntohl(own.v4NetworkOrder());
        for (const AddressSpan& span : plan.v4)
            count -= span.first <= address && address <= span.last;
    }
    return count;
}

}  // namespace quistral
