// A compact open-addressing map from registry prefixes to small numbers, for the lookups of a whole
// table: one probe in a few hundred kilobytes instead of a node per prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

class PrefixTable {
public:
    // Keys are prefixes of at most 36 bits, values numbers of at most 28 bits: each pair is packed
    // into one 64-bit slot, so that the MA-L table stays within the caches a lookup runs from.
    static constexpr unsigned kValueBits = 28;
    static constexpr std::uint32_t kValueMask = (1u << kValueBits) - 1;

    // Keeps the first value given for a key.
    void insert(std::uint64_t key, std::uint32_t value);
    // Sets bits in the key's value, adding the key with value 0 when it is absent.
    void mark(std::uint64_t key, std::uint32_t bits);
    // The key's value, or nullopt.
    [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t key) const;
    [[nodiscard]] std::size_t size() const { return used_; }
    // Starts loading the cache line where find(key) begins.
    void prefetch(std::uint64_t key) const;

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    [[nodiscard]] std::size_t slotOf(std::uint64_t key) const;
    std::uint64_t& place(std::uint64_t key, bool& added);
    void grow();

    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

}  // namespace cli
