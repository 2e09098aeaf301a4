// FormatMessageA and LocalFree: a text for every status our seams produce, nothing for others.
#include "platform/net/message_text.h"
#include "platform/net/winsock.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the message texts by looking up a status code and releasing the block that comes back.
// fetch() makes the call, copies the text into a std::string and frees the block, so the
// table-driven suites compare plain values and own nothing. kKnownCodes feeds both the per-code
// suite and the uniqueness test, so a status added there is covered by both. The tests further
// down call FormatMessageA and LocalFree directly where the pointers themselves matter, and must
// then release what they get.
constexpr DWORD kFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
constexpr DWORD kLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// The text for a code as the callers ask for it; nullopt-like empty result when there is none.
struct Fetched {
    DWORD length = 0;
    std::string text;
};

Fetched fetch(DWORD code, DWORD flags = kFlags, DWORD language = kLanguage)
{
    // Starts as null so that the no-text branch can prove the call wrote nothing through the
    // pointer.
    char* block = nullptr;
    Fetched f;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer
    // to fill in, hence the cast; the size of 0 asks for no minimum allocation.
    f.length = FormatMessageA(flags, nullptr, code, language, reinterpret_cast<LPSTR>(&block), 0,
                              nullptr);
    if (f.length != 0) {
        EXPECT_NE(block, nullptr);
        // EXPECT_NE carries on after a failure, so a null block has to be kept away from the
        // std::string assignment.
        if (block != nullptr) {
            f.text = block;
            EXPECT_EQ(LocalFree(block), nullptr) << "LocalFree releases the block";
        }
    } else {
        EXPECT_EQ(block, nullptr) << "no text leaves the caller's pointer alone";
    }
    return f;
}

// Every status our seams produce.
const DWORD kKnownCodes[] = {NO_ERROR, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER, ERROR_BUFFER_OVERFLOW,
                             ERROR_INSUFFICIENT_BUFFER, ERROR_NO_DATA, ERROR_NETLINK_SOCKET, ERROR_NETLINK_IO,
                             ERROR_NETLINK_REPLY, ERROR_NETLINK_BUSY, DWORD(ws::WSA_NOT_ENOUGH_MEMORY),
                             DWORD(ws::WSAEFAULT), DWORD(ws::WSAEINVAL), DWORD(ws::WSAEAFNOSUPPORT),
                             DWORD(ws::WSASYSNOTREADY), DWORD(ws::WSAVERNOTSUPPORTED),
                             DWORD(ws::WSANOTINITIALISED), DWORD(ws::WSAHOST_NOT_FOUND),
                             DWORD(ws::WSATRY_AGAIN), DWORD(ws::WSANO_RECOVERY), DWORD(ws::WSANO_DATA)};

class KnownCode : public ::testing::TestWithParam<DWORD> {};

TEST_P(KnownCode, HasAText)
{
    const Fetched f = fetch(GetParam());
    // Must stop the test here: back() below is undefined on an empty string.
    ASSERT_NE(f.length, 0u);
    // The length leaves out the terminator. The text was copied as a C string, so an embedded NUL
    // would make it shorter than the length and fail here.
    EXPECT_EQ(f.length, f.text.size());
    EXPECT_GE(f.text.size(), 10u);
    EXPECT_NE(f.text.back(), '\n');
    EXPECT_EQ(f.text.find('%'), std::string::npos) << "texts hold no inserts";
}

INSTANTIATE_TEST_SUITE_P(Statuses, KnownCode, ::testing::ValuesIn(kKnownCodes));

TEST(MessageText, EveryCodeHasItsOwnText)
{
    // The set drops duplicates, so 21 codes must leave 21 entries. Two codes sharing a text would
    // leave 20, as would one code listed twice.
    std::set<std::string> texts;
    for (const DWORD code : kKnownCodes)
        texts.insert(fetch(code).text);
    EXPECT_EQ(texts.size(), std::size(kKnownCodes));
}

class UnknownCode : public ::testing::TestWithParam<DWORD> {};

TEST_P(UnknownCode, HasNoText)
{
    EXPECT_EQ(fetch(GetParam()).length, 0u);
}

// 11000 and 11005 lie just outside the Winsock resolver codes 11001 to 11004, so a range check
// that is off by one shows up here.
INSTANTIATE_TEST_SUITE_P(Statuses, UnknownCode,
                         ::testing::Values(1u, 2u, 5u, 51u, 110u, 112u, 121u, 123u, 231u, 233u,
                                           10013u, 10093u + 1, 11000u, 11005u, 0x20000000u,
                                           0x20000005u, 0xFFFFFFFFu));

struct CallCase {
    const char* label;
    DWORD flags;
    DWORD language;
    bool expectText;
};

class FormatCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(FormatCall, HonoursOnlyTheFlagsAndLanguagesWeSupport)
{
    const CallCase& c = GetParam();
    // The code is one that has a text, so a length of 0 can only come from the flags or the
    // language.
    EXPECT_EQ(fetch(DWORD(ws::WSAHOST_NOT_FOUND), c.flags, c.language).length != 0, c.expectText);
}

// Each of the three flags is taken away in turn and one is added, so only the exact combination
// passes. Without the allocate flag, the buffer argument would mean the text buffer itself;
// fetch() also checks that its pointer stays null then.
INSTANTIATE_TEST_SUITE_P(
    Calls, FormatCall,
    ::testing::Values(CallCase{"callers_flags", kFlags, kLanguage, true},
                      CallCase{"language_zero", kFlags, 0, true},
                      CallCase{"english_us", kFlags, 0x0409, true},
                      CallCase{"german", kFlags, 0x0407, false},
                      CallCase{"without_allocate", FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                               kLanguage, false},
                      CallCase{"without_ignore_inserts",
                               FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, kLanguage, false},
                      CallCase{"without_from_system",
                               FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, kLanguage, false},
                      CallCase{"extra_from_string", kFlags | 0x400, kLanguage, false},
                      CallCase{"none", 0, kLanguage, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MessageText, NullBufferGivesNoText)
{
    // With no place to store the block's address, the call has to give up with 0.
    EXPECT_EQ(FormatMessageA(kFlags, nullptr, DWORD(ws::WSAHOST_NOT_FOUND), kLanguage, nullptr, 0,
                             nullptr),
              0u);
}

TEST(LocalFree, RefusesWhatItDidNotHandOut)
{
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    // An array on the stack: passing it on to the heap's free would be undefined, so LocalFree has
    // to recognise its own blocks. Its failure result is the handle itself, its success result
    // null.
    char foreign[8] = {};
    EXPECT_EQ(LocalFree(foreign), static_cast<HLOCAL>(foreign)) << "not ours: handed back, not freed";

    char* block = nullptr;
    ASSERT_NE(FormatMessageA(kFlags, nullptr, ERROR_NO_DATA, kLanguage, reinterpret_cast<LPSTR>(&block),
                             0, nullptr),
              0u);
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), static_cast<HLOCAL>(block)) << "a second release is refused";
}

TEST(LocalFree, EachCallGetsItsOwnBlock)
{
    char* first = nullptr;
    char* second = nullptr;
    ASSERT_NE(FormatMessageA(kFlags, nullptr, 87, kLanguage, reinterpret_cast<LPSTR>(&first), 0, nullptr), 0u);
    ASSERT_NE(FormatMessageA(kFlags, nullptr, 87, kLanguage, reinterpret_cast<LPSTR>(&second), 0, nullptr), 0u);
    EXPECT_NE(first, second);
    // The check below works only while the text for this code does not itself begin with 'X'.
    first[0] = 'X';
    EXPECT_NE(second[0], 'X') << "writing one caller's block leaves the other's text alone";
    EXPECT_EQ(LocalFree(first), nullptr);
    EXPECT_EQ(LocalFree(second), nullptr);
}

}  // namespace
