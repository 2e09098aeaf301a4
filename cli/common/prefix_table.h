// A compact open-addressing map from registry prefixes to small numbers, for the lookups of a whole
// table: one probe in a few hundred kilobytes instead of a node per prefix.
#pragma once

#include <cstdint>
#include <vector>

namespace cli {

class PrefixTable {
public:
    // Keeps the first value given for a key.
    void insert(std::uint64_t key, std::uint32_t value);
    // Sets bits in the key's value, adding the key with value 0 when it is absent.
    void mark(std::uint64_t key, std::uint32_t bits);
    // The key's value, or nullptr.
    [[nodiscard]] const std::uint32_t* find(std::uint64_t key) const;
    [[nodiscard]] std::size_t size() const { return used_; }

private:
    struct Slot {
        std::uint64_t key = kEmpty;
        std::uint32_t value = 0;
    };
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    [[nodiscard]] std::size_t slotOf(std::uint64_t key) const;
    Slot& place(std::uint64_t key, bool& added);
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace cli
