// The note a successful Find leaves: success only when the MAC field holds a MAC.
#include "remote_lookup/find_note.h"

#include "frame/mac_text.h"
#include "remote_lookup/mac_query.h"

#include <cctype>
#include <cstddef>

namespace remote_lookup {

namespace {

// "02 - 1a - 0b - ff - 00 - 7e": six pairs of lowercase hex digits joined by " - ".
bool IsMacText(const std::string& strText)
{
    constexpr std::size_t kPair = 2;
    constexpr std::size_t kStride = kPair + 3;
    if (strText.size() != std::size_t(frame::kMacBytes) * kStride - 3)
        return false;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        const bool bDigit = i % kStride < kPair;
        if (bDigit && !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')))
            return false;
        if (!bDigit && c != " - "[i % kStride - kPair])
            return false;
    }
    return true;
}

}  // namespace

const char* NoteAfterFind(const std::string& strMac)
{
    if (strMac == kLoopbackRefusal)
        return kOwnAddress;
    return IsMacText(strMac) ? kFound : kNoMacFound;
}

}  // namespace remote_lookup
