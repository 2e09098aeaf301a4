// Substring search that compares two needle bytes over whole vector blocks (the "generic SIMD"
// method) and checks the whole needle only where both match. AVX2 is chosen from what glibc found
// at start-up (<sys/platform/x86.h>), not from a CPU probe of our own: the compiler's resolvers
// would run cpuid again, which costs more in a virtual machine than one lookup saves.
#include "cli/common/text_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// The header is C and returns C's _Bool, which clang's C++ does not know.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

namespace cli {
namespace {

// The first and last bytes of a key are the separators, which every line is full of; its inner
// ends are rarer.
struct Probe {
    std::size_t first;
    std::size_t second;
};

Probe probeFor(std::string_view needle)
{
    if (needle.size() >= 4)
        return {1, needle.size() - 2};
    return {0, needle.size() - 1};
}

// Checks each candidate start in mask (bit i: start at + i) against the whole needle.
std::size_t confirm(const unsigned char* base, std::size_t at, std::uint64_t mask, std::string_view needle)
{
    while (mask != 0) {
        const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
        if (std::memcmp(base + at + bit, needle.data(), needle.size()) == 0)
            return at + bit;
        mask &= mask - 1;
    }
    return std::string_view::npos;
}

#if defined(__x86_64__)
// Advances at over whole blocks of 32 starts; returns a match or npos with at at the first start
// not yet looked at.
__attribute__((target("avx2"))) std::size_t scanAvx2(const unsigned char* base, std::size_t& at, std::size_t last,
                                                     std::string_view needle, Probe probe)
{
    const __m256i wantA = _mm256_set1_epi8(needle[probe.first]);
    const __m256i wantB = _mm256_set1_epi8(needle[probe.second]);
    constexpr std::size_t kBlock = 32;
    for (; at + 2 * kBlock - 1 <= last; at += 2 * kBlock) {
        const unsigned char* a = base + at + probe.first;
        const unsigned char* b = base + at + probe.second;
        const __m256i low = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), wantA),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), wantB));
        const __m256i high = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + kBlock)), wantA),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + kBlock)), wantB));
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)))
            continue;
        const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low))
                                   | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high)))
                                         << kBlock;
        const std::size_t found = confirm(base, at, mask, needle);
        if (found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}

std::size_t scanSse2(const unsigned char* base, std::size_t& at, std::size_t last, std::string_view needle,
                     Probe probe)
{
    const __m128i wantA = _mm_set1_epi8(needle[probe.first]);
    const __m128i wantB = _mm_set1_epi8(needle[probe.second]);
    constexpr std::size_t kBlock = 16;
    for (; at + 2 * kBlock - 1 <= last; at += 2 * kBlock) {
        const unsigned char* a = base + at + probe.first;
        const unsigned char* b = base + at + probe.second;
        const __m128i low = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), wantA),
                                          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), wantB));
        const __m128i high = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + kBlock)), wantA),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + kBlock)), wantB));
        const std::uint64_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(low))
                                   | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(high)))
                                         << kBlock;
        if (mask == 0)
            continue;
        const std::size_t found = confirm(base, at, mask, needle);
        if (found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}
#endif

}  // namespace

std::size_t findText(std::string_view text, std::string_view needle, std::size_t from)
{
    const std::size_t m = needle.size();
    if (m < 2 || from > text.size() || text.size() - from < m)
        return std::string_view::npos;
    const auto* base = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = text.size() - m;  // the last start position
    std::size_t at = from;
#if defined(__x86_64__)
    const Probe probe = probeFor(needle);
    const std::size_t found = CPU_FEATURE_ACTIVE(AVX2) ? scanAvx2(base, at, last, needle, probe)
                                                       : scanSse2(base, at, last, needle, probe);
    if (found != std::string_view::npos)
        return found;
#endif
    for (; at <= last; ++at) {
        if (std::memcmp(base + at, needle.data(), m) == 0)
            return at;
    }
    return std::string_view::npos;
}

}  // namespace cli
