// Fuzzes the vendor index: registry lines become an index, whose every lookup must agree with a
// plain map made from the same lines by the longest-prefix rule (the first line of a prefix
// wins); and the index bytes, damaged at the places the input says, must never be read outside
// their bounds, whatever the reader answers.
#include "cli/common/ieee_csv.h"
#include "cli/common/vendor_index.h"
#include "cli/common/vendor_index_builder.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input: up to four registry texts separated by form feeds (oui36, iab, mam, oui), then
// after a NUL the damage: pairs of (offset, byte) applied to the built index.
struct Input {
    cli::RegistrySources sources;
    std::string_view damage;
};

Input split(std::string_view data)
{
    Input input;
    const std::size_t nul = data.find('\0');
    std::string_view texts = data.substr(0, nul);
    if (nul != std::string_view::npos)
        input.damage = data.substr(nul + 1);
    for (std::size_t i = 0; i < cli::kRegistryFiles.size() && !texts.empty(); ++i) {
        const std::size_t feed = texts.find('\f');
        input.sources.texts[i] = std::string(texts.substr(0, feed));
        input.sources.stamps[i].present = true;
        texts = feed == std::string_view::npos ? std::string_view() : texts.substr(feed + 1);
    }
    return input;
}

// The oracle: assignment digits to the first name given for them.
std::map<std::string, std::string> plainMap(const cli::RegistrySources& sources, std::vector<std::uint64_t>& probes)
{
    std::map<std::string, std::string> names;
    std::deque<std::string> store;
    for (std::size_t file = 0; file < cli::kRegistryFiles.size(); ++file) {
        std::string_view text = sources.texts[file];
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            const auto entry = cli::parseRegistryLine(text.substr(0, end), store);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!entry || entry->assignment.size() * 4 != cli::kRegistryBits[file])
                continue;
            names.emplace(std::string(entry->assignment), std::string(entry->organization.substr(0, 0xffff)));
            std::uint64_t value = 0;
            for (char c : entry->assignment)
                value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
            const unsigned shift = 48 - cli::kRegistryBits[file];
            probes.push_back(value << shift);
            probes.push_back((value << shift) | ((std::uint64_t{1} << shift) - 1));
        }
    }
    return names;
}

std::string hexDigits(std::uint64_t address)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits(12, '0');
    for (int i = 11; i >= 0; --i, address >>= 4)
        digits[static_cast<std::size_t>(i)] = kHex[address & 0xf];
    return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::uint64_t> probes;
    const std::map<std::string, std::string> names = plainMap(input.sources, probes);
    const std::string built = cli::buildVendorIndex(input.sources);

    // Exactly the size of the index, so that the sanitizer sees any read past it.
    std::vector<std::uint8_t> bytes(built.begin(), built.end());
    cli::VendorIndex index;
    std::string problem;
    QN_FUZZ_CHECK(index.attach(bytes, problem));
    for (std::uint64_t address : probes) {
        const cli::VendorIndex::Answer answer = index.find(address);
        const std::string digits = hexDigits(address);
        const std::string* expected = nullptr;
        for (std::size_t length : {9u, 7u, 6u}) {
            const auto found = names.find(digits.substr(0, length));
            if (found != names.end()) {
                expected = &found->second;
                break;
            }
        }
        QN_FUZZ_CHECK(answer.found == (expected ? cli::VendorIndex::Found::Name : cli::VendorIndex::Found::None));
        if (expected)
            QN_FUZZ_CHECK(answer.name == *expected);
    }

    // Damaged copies: the reader may refuse or answer Bad, never read outside the bytes (its own
    // copy of them is of their size, so that the sanitizer sees any read past it).
    std::string_view damage = input.damage;
    if (damage.size() < 3)
        return 0;
    std::vector<std::uint8_t> damaged(bytes);
    while (damage.size() >= 3 && !damaged.empty()) {
        const std::size_t at = (static_cast<unsigned char>(damage[0]) | static_cast<std::size_t>(static_cast<unsigned char>(damage[1])) << 8)
                               % damaged.size();
        damaged[at] = static_cast<std::uint8_t>(damage[2]);
        damage.remove_prefix(3);
    }
    // A cut as well, when the damage says so.
    if (!damage.empty())
        damaged.resize(damaged.size() * static_cast<unsigned char>(damage[0]) / 256);
    std::vector<std::uint8_t> exact(damaged);
    cli::VendorIndex hostile;
    if (!hostile.attach(exact, problem))
        return 0;
    for (std::uint64_t address : probes) {
        const cli::VendorIndex::Answer answer = hostile.find(address);
        if (answer.found == cli::VendorIndex::Found::Name) {
            // A name that stands in the names, after at least one name's length.
            const std::string_view text(reinterpret_cast<const char*>(exact.data()), exact.size());
            QN_FUZZ_CHECK(text.find(answer.name, text.size() - hostile.header().nameBytes + 2) != std::string_view::npos);
        }
    }
    return 0;
}
