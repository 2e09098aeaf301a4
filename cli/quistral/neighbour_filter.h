// Which entries the whole table lists: its hosts (entries that hold a MAC) unless states are asked
// for, which are chosen as `ip neigh show nud STATE` chooses them.
#pragma once

#include "platform/rtnl/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quistral {

class NeighbourFilter {
public:
    // Adds the states of a comma-separated list ("stale,failed", "none", "all", any case); says
    // which word names no state.
    [[nodiscard]] std::optional<std::string> addStates(std::string_view list);
    void addAll()
    {
        chosen_ = true;
        states_ = 0xffff;
        none_ = true;
    }
    [[nodiscard]] bool hostsOnly() const { return !chosen_; }

    [[nodiscard]] bool matches(const platform::rtnl::Neighbour& neighbour) const
    {
        if (!chosen_)
            return neighbour.isHost();
        return neighbour.state == 0 ? none_ : (neighbour.state & states_) != 0;
    }

private:
    bool chosen_ = false;
    std::uint16_t states_ = 0;
    bool none_ = false;  // entries in no state at all
};

}  // namespace quistral
