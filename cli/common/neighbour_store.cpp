// Each record as: family, address bytes, ifindex, state, flags, link-address length + 1 (0: none), its bytes.
#include "cli/common/neighbour_store.h"

#include <cstring>

namespace cli {

// Packs neighbour records back to back into one byte vector and reads them out again in the order
// added. There is no index: next() finds each record's end from its family and link-length byte,
// so add() and next() must agree on field order and widths. A reader starts with a position of 0
// and passes back what next() left there.
void NeighbourStore::add(const platform::rtnl::Neighbour& neighbour)
{
    const std::size_t addressSize = neighbour.address.size();
    const std::span<const std::uint8_t> link = neighbour.linkAddress.bytes();
    const std::size_t at = bytes_.size();
    // A four-byte address with a six-byte link address takes 1 + 4 + 4 + 2 + 1 + 1 + 6 = 19 bytes.
    bytes_.resize(at + 1 + addressSize + 4 + 2 + 1 + 1 + link.size());
    std::uint8_t* out = bytes_.data() + at;
    *out++ = neighbour.address.family;
    std::memcpy(out, neighbour.address.bytes.data(), addressSize);
    out += addressSize;
    // Fields sit at unaligned offsets, hence memcpy.
    std::memcpy(out, &neighbour.ifindex, 4);
    out += 4;
    std::memcpy(out, &neighbour.state, 2);
    out += 2;
    *out++ = neighbour.flags;
    *out++ = neighbour.hasLinkAddress ? static_cast<std::uint8_t>(link.size() + 1) : 0;
    if (!link.empty())
        std::memcpy(out, link.data(), link.size());
}

bool NeighbourStore::next(std::size_t& at, platform::rtnl::Neighbour& neighbour) const
{
    if (at >= bytes_.size())
        return false;
    const std::uint8_t* in = bytes_.data() + at;
    neighbour.address.family = *in++;
    const std::size_t addressSize = neighbour.address.size();
    // The caller may reuse neighbour, so bytes of a longer address before it are cleared.
    neighbour.address.bytes = {};
    std::memcpy(neighbour.address.bytes.data(), in, addressSize);
    in += addressSize;
    std::memcpy(&neighbour.ifindex, in, 4);
    in += 4;
    std::memcpy(&neighbour.state, in, 2);
    in += 2;
    neighbour.flags = *in++;
    const std::uint8_t link = *in++;
    neighbour.hasLinkAddress = link != 0;
    // 7 means six bytes; 1 means an address that is present but empty.
    const std::size_t linkSize = link == 0 ? 0 : link - 1u;
    neighbour.linkAddress = platform::rtnl::MacAddress(std::span<const std::uint8_t>(in, linkSize));
    in += linkSize;
    at = static_cast<std::size_t>(in - bytes_.data());
    return true;
}

}  // namespace cli
