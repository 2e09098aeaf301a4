// Text at the system's edge: UTF-8 inside, UTF-16 for the W functions.
#include "platform/ui/win32/win32_window.h"

namespace platform::ui::win32 {

// Converts between UTF-8 and UTF-16 and reads and sets window text by way of it. Each conversion
// asks the system twice, first for the length and then for the characters; empty input or a failed
// measurement gives an empty string.
std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
    return result;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    // The size is passed explicitly, so the view needs no terminator and none is counted in the
    // result.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), result.data(), length, nullptr, nullptr);
    return result;
}

std::string windowText(HWND hwnd)
{
    if (!hwnd)
        return {};
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    // The length asked for beforehand may be larger than the real one, so the count copied
    // decides.
    text.resize(std::size_t(copied > 0 ? copied : 0));
    return narrow(text);
}

void setWindowText(HWND hwnd, const char* utf8)
{
    // Null text clears the window's text; the widened temporary lives until the call returns.
    if (hwnd)
        SetWindowTextW(hwnd, widen(utf8 ? utf8 : "").c_str());
}

}  // namespace platform::ui::win32
