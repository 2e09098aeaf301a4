// The one table of neighbour state names.
#include "platform/rtnl/neighbour_state.h"

#include <linux/neighbour.h>

#include <algorithm>
#include <utility>

namespace platform::rtnl {
namespace {

// Translates between state bits and names in both directions by scanning this one table, so the
// two cannot disagree. Names come out in row order, and the eight rows match the eight slots of
// StateNames::names, which neighbourStates fills without a bounds check.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 8> kNames{{
    {NUD_INCOMPLETE, "INCOMPLETE"},
    {NUD_REACHABLE, "REACHABLE"},
    {NUD_STALE, "STALE"},
    {NUD_DELAY, "DELAY"},
    {NUD_PROBE, "PROBE"},
    {NUD_FAILED, "FAILED"},
    {NUD_NOARP, "NOARP"},
    {NUD_PERMANENT, "PERMANENT"},
}};

}  // namespace

StateNames neighbourStates(std::uint16_t state)
{
    StateNames result;
    for (const auto& [bit, name] : kNames) {
        if (state & bit)
            result.names[result.count++] = name;
    }
    return result;
}

std::optional<std::uint16_t> neighbourStateBit(std::string_view name)
{
    for (const auto& [bit, known] : kNames) {
        // The lengths must match first, since std::equal reads as many characters of known as name
        // has. Only the caller's letters are raised to upper case, so the table's names must stay
        // upper case.
        const bool same = name.size() == known.size()
                          && std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                                 return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
                             });
        if (same)
            return bit;
    }
    return std::nullopt;
}

std::vector<std::string_view> neighbourStateNames(std::uint16_t state)
{
    const StateNames names = neighbourStates(state);
    return {names.view().begin(), names.view().end()};
}

}  // namespace platform::rtnl
