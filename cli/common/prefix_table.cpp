// Linear probing over a power-of-two array, kept at most half full.
#include "cli/common/prefix_table.h"

namespace cli {
namespace {

// Packs a key and its value into one 64-bit slot, the value in the low 28 bits, and looks for it
// from a hashed position onwards until the key or an empty slot turns up. insert() and mark() both
// go through place(), which grows the array before it probes; find() and prefetch() only read. No
// key is ever removed, so an empty slot proves that a key is absent.
std::uint64_t keyOf(std::uint64_t slot)
{
    return slot >> PrefixTable::kValueBits;
}

}  // namespace

std::size_t PrefixTable::slotOf(std::uint64_t key) const
{
    // Fibonacci hashing: registry prefixes are dense in their low bits, which this spreads.
    const std::uint64_t mixed = key * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(mixed >> 20) & (slots_.size() - 1);
}

void PrefixTable::grow()
{
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, kEmpty);
    used_ = 0;
    for (const std::uint64_t slot : old) {
        if (slot != kEmpty) {
            bool added = false;
            // The new array is twice as large and used_ restarts at 0, so place() cannot call
            // grow() again from here.
            place(keyOf(slot), added) = slot;
        }
    }
}

std::uint64_t& PrefixTable::place(std::uint64_t key, bool& added)
{
    // Growing before the probe keeps the returned reference valid and leaves empty slots to end
    // each probe. With 1024 slots, a call made when 512 are used doubles them.
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    std::size_t at = slotOf(key);
    while (slots_[at] != kEmpty && keyOf(slots_[at]) != key)
        at = (at + 1) & (slots_.size() - 1);
    added = slots_[at] == kEmpty;
    if (added) {
        slots_[at] = key << kValueBits;
        ++used_;
    }
    return slots_[at];
}

void PrefixTable::insert(std::uint64_t key, std::uint32_t value)
{
    bool added = false;
    std::uint64_t& slot = place(key, added);
    if (added)
        slot |= value & kValueMask;
}

void PrefixTable::mark(std::uint64_t key, std::uint32_t bits)
{
    bool added = false;
    place(key, added) |= bits & kValueMask;
}

void PrefixTable::prefetch(std::uint64_t key) const
{
    if (!slots_.empty())
        __builtin_prefetch(&slots_[slotOf(key)]);
}

std::optional<std::uint32_t> PrefixTable::find(std::uint64_t key) const
{
    if (slots_.empty())
        return std::nullopt;
    std::size_t at = slotOf(key);
    while (slots_[at] != kEmpty) {
        if (keyOf(slots_[at]) == key)
            return static_cast<std::uint32_t>(slots_[at] & kValueMask);
        at = (at + 1) & (slots_.size() - 1);
    }
    return std::nullopt;
}

}  // namespace cli
