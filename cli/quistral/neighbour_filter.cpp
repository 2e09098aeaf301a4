// The state words are iproute2's, read from the core's one table of state names.
#include "cli/quistral/neighbour_filter.h"

#include "cli/common/printable.h"
#include "platform/rtnl/neighbour_state.h"

namespace quistral {

// Splits the list at its commas and adds each word's states to those chosen before, so calls
// accumulate; the first unknown word ends it with a message, while the words ahead of it stay
// added.
std::optional<std::string> NeighbourFilter::addStates(std::string_view list)
{
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        const auto is = [&](std::string_view name) {
            return word.size() == name.size()
                   && std::equal(word.begin(), word.end(), name.begin(),
                                 [](char a, char b) { return (a | 0x20) == b; });
        };
        if (is("all")) {
            addAll();
        } else if (is("none")) {
            none_ = true;
        } else if (std::optional<std::uint16_t> bit = platform::rtnl::neighbourStateBit(word)) {
            states_ |= *bit;
        } else {
            return "invalid state '" + cli::printable(word)
                   + "': give permanent, reachable, stale, delay, probe, incomplete, failed, noarp, none or all";
        }
        chosen_ = true;
        // For "stale,failed" the first pass leaves "failed", and the second finds no comma and
        // ends.
        if (comma == list.npos)
            return std::nullopt;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace quistral
