// Linear probing over a power-of-two array, kept at most half full.
#include "cli/common/prefix_table.h"

namespace cli {

std::size_t PrefixTable::slotOf(std::uint64_t key) const
{
    // Fibonacci hashing: registry prefixes are dense in their low bits, which this spreads.
    const std::uint64_t mixed = key * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(mixed >> 20) & (slots_.size() - 1);
}

void PrefixTable::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.key != kEmpty) {
            bool added = false;
            place(slot.key, added).value = slot.value;
        }
    }
}

PrefixTable::Slot& PrefixTable::place(std::uint64_t key, bool& added)
{
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    std::size_t at = slotOf(key);
    while (slots_[at].key != kEmpty && slots_[at].key != key)
        at = (at + 1) & (slots_.size() - 1);
    added = slots_[at].key == kEmpty;
    if (added) {
        slots_[at].key = key;
        ++used_;
    }
    return slots_[at];
}

void PrefixTable::insert(std::uint64_t key, std::uint32_t value)
{
    bool added = false;
    Slot& slot = place(key, added);
    if (added)
        slot.value = value;
}

void PrefixTable::mark(std::uint64_t key, std::uint32_t bits)
{
    bool added = false;
    place(key, added).value |= bits;
}

const std::uint32_t* PrefixTable::find(std::uint64_t key) const
{
    if (slots_.empty())
        return nullptr;
    std::size_t at = slotOf(key);
    while (slots_[at].key != kEmpty) {
        if (slots_[at].key == key)
            return &slots_[at].value;
        at = (at + 1) & (slots_.size() - 1);
    }
    return nullptr;
}

}  // namespace cli
