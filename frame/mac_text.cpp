// The MAC text both dialogs show: the first six address bytes as "02 - 1a - 0b - ff - 00 - 7e".
#include "frame/mac_text.h"

#include "platform/mac/mac_address.h"

#include <span>

namespace frame {

std::string MacText(const BYTE* pAddress)
{
    return platform::MacAddress(std::span<const std::uint8_t>(pAddress, kMacBytes)).dialogText();
}

}  // namespace frame
