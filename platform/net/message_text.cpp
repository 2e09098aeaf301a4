// System texts for the status codes that our seams produce, in blocks released by LocalFree.
#include "platform/net/message_text.h"

#include "platform/net/winsock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Looks up a fixed text for a status code and returns a copy of it on the heap. FormatMessageA
// enters each block it hands out in a set, and LocalFree frees only what it finds there. The mutex
// guards that set, which threads share; the table of texts is constant and needs no lock.
struct MessageText {
    DWORD code;
    const char* text;
};

constexpr MessageText kTexts[] = {
    {NO_ERROR, "The operation succeeded."},
    {ERROR_NOT_SUPPORTED, "This request is not supported on this system."},
    {ERROR_INVALID_PARAMETER, "A value passed to the function is not valid."},
    {ERROR_BUFFER_OVERFLOW, "Not all records fit into the buffer given; the size they need has been returned."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer given is too small; the size needed has been returned."},
    {ERROR_NO_DATA, "There are no records to return."},
    {ERROR_NETLINK_SOCKET, "The kernel's network interface (netlink) cannot be opened."},
    {ERROR_NETLINK_IO, "The request to the kernel's network interface cannot be sent, or its reply cannot be read."},
    {ERROR_NETLINK_REPLY, "The kernel answered the network request with an error or with a reply that cannot be read."},
    {ERROR_NETLINK_BUSY, "The kernel's network tables kept changing while they were read; please try again."},
    {DWORD(ws::WSA_NOT_ENOUGH_MEMORY), "There is not enough memory to complete the request."},
    {DWORD(ws::WSAEFAULT), "An address passed to the socket layer is not valid."},
    {DWORD(ws::WSAEINVAL), "A value passed to the socket layer is not valid."},
    {DWORD(ws::WSAEAFNOSUPPORT), "The socket layer does not support this address family."},
    {DWORD(ws::WSASYSNOTREADY), "The network subsystem is not ready."},
    {DWORD(ws::WSAVERNOTSUPPORTED), "The socket layer does not offer the version asked for."},
    {DWORD(ws::WSANOTINITIALISED), "The socket layer has not been started."},
    {DWORD(ws::WSAHOST_NOT_FOUND), "The host name or address is not known."},
    {DWORD(ws::WSATRY_AGAIN), "The name service did not answer; the lookup may succeed later."},
    {DWORD(ws::WSANO_RECOVERY), "The name lookup failed in a way that trying again will not mend."},
    {DWORD(ws::WSANO_DATA), "The name is known, but has no IPv4 address."},
};

// The flags must equal this combination, 0x1300, exactly: a missing flag is refused just like an
// extra one.
constexpr DWORD kSupportedFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

// Accepts 0, the neutral default (1 << 10 | 0 = 0x0400) and the one language the texts are in; for
// others FormatMessageA returns 0.
bool knownLanguage(DWORD language)
{
    return language == 0 || language == MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) ||
           language == 0x0409;  // English (United States), the language of our texts
}

// A linear search in which the first match wins, so a second entry with the same code would never
// be reached.
const char* textFor(DWORD code)
{
    for (const MessageText& entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

// Blocks handed out by FormatMessageA, so that LocalFree refuses anything else.
std::mutex g_blocksMutex;
std::set<void*> g_blocks;

}  // namespace

DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, void* Arguments)
{
    (void)lpSource;
    (void)nSize;
    (void)Arguments;
    if (dwFlags != kSupportedFlags) {
        std::fprintf(stderr, "FormatMessageA: flags 0x%lx are not supported\n",
                     static_cast<unsigned long>(dwFlags));
        return 0;
    }
    // lpBuffer receives the block's address, so there is nowhere to put a result without it. On
    // this and the other failures the caller's pointer is left as it was.
    if (lpBuffer == nullptr || !knownLanguage(dwLanguageId))
        return 0;
    const char* text = textFor(dwMessageId);
    if (text == nullptr)
        return 0;
    const std::size_t length = std::strlen(text);
    // One byte more for the terminator, which the returned length leaves out: "The operation
    // succeeded." takes 25 bytes and returns 24.
    char* block = static_cast<char*>(std::malloc(length + 1));
    if (block == nullptr)
        return 0;
    std::memcpy(block, text, length + 1);
    {
        std::lock_guard lock(g_blocksMutex);
        g_blocks.insert(block);
    }
    *reinterpret_cast<char**>(lpBuffer) = block;
    return static_cast<DWORD>(length);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    if (hMem == nullptr)
        return nullptr;
    {
        std::lock_guard lock(g_blocksMutex);
        // The entry goes before the memory does. Were the block freed first, another thread could
        // be given the same address by malloc, and this erase would then remove that thread's
        // entry. It also means that of two releases of one block only the first reaches free().
        if (g_blocks.erase(hMem) == 0)
            return hMem;  // not ours: refused, as the platform reports a failure
    }
    std::free(hMem);
    return nullptr;
}

