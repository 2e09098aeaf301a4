// The system's text for a status code, copied out of the block the platform allocates for it.
#include "frame/system_text.h"

#include "platform/net/message_text.h"

#include <memory>

namespace frame {

namespace {

struct LocalBlock {
    void operator()(char* p) const noexcept { (void)LocalFree(p); }
};

}  // namespace

std::optional<std::string> SystemText(DWORD dwStatus)
{
    char* pszText = nullptr;
    const DWORD dwLength = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        dwStatus, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&pszText), 0, nullptr);
    // With a length of 0 nothing was allocated, whatever the pointer holds.
    if (dwLength == 0 || pszText == nullptr)
        return std::nullopt;
    const std::unique_ptr<char, LocalBlock> block(pszText);
    return std::string(block.get(), dwLength);
}

std::string StatusReport(DWORD dwStatus)
{
    if (std::optional<std::string> text = SystemText(dwStatus))
        return *std::move(text);
    return "Error #" + std::to_string(dwStatus);
}

}  // namespace frame
