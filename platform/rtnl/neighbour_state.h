// The names of a neighbour entry's state bits, from one constant table, as `ip -j neigh` prints them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::rtnl {

// The names of the bits set in one state, in bit order, without an allocation.
struct StateNames {
    std::array<std::string_view, 8> names{};
    std::size_t count = 0;
    [[nodiscard]] std::span<const std::string_view> view() const { return {names.data(), count}; }
};

// "INCOMPLETE", "REACHABLE", "STALE", "DELAY", "PROBE", "FAILED", "NOARP", "PERMANENT": the
// kernel's name for each bit set in state; bits without a name are left out.
[[nodiscard]] StateNames neighbourStates(std::uint16_t state);

// The bit a name of the same table gives, in any case ("stale", "FAILED"); nullopt for another word.
[[nodiscard]] std::optional<std::uint16_t> neighbourStateBit(std::string_view name);

// The same as a vector.
[[nodiscard]] std::vector<std::string_view> neighbourStateNames(std::uint16_t state);

}  // namespace platform::rtnl
