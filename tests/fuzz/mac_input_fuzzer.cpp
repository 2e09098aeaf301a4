// Fuzzes the MAC input parser against an oracle of regular expressions and strtoul, which read the
// same forms another way.
#include "cli/common/mac_input.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Form {
    std::regex pattern;
    std::size_t bytesPerGroup;  // 1 for the separated forms, 2 for the dotted words, 6 for bare text
};

const std::vector<Form>& forms()
{
    static const std::vector<Form> kForms = [] {
        const std::string g = "([0-9a-fA-F]{1,2})";
        const std::string w = "([0-9a-fA-F]{4})";
        std::vector<Form> list;
        // " - " is how the dialogs write a MAC.
        for (const char* sep : {":", "-", " - "}) {
            list.push_back({std::regex(g + sep + g + sep + g + sep + g + sep + g + sep + g), 1});
            list.push_back({std::regex(g + sep + g + sep + g), 1});
        }
        list.push_back({std::regex(w + "\\." + w + "\\." + w), 2});
        list.push_back({std::regex("([0-9a-fA-F]{12})"), 6});
        return list;
    }();
    return kForms;
}

// The bytes the oracle reads from text, or none.
std::vector<std::uint8_t> oracle(const std::string& text)
{
    for (const Form& form : forms()) {
        std::smatch match;
        if (!std::regex_match(text, match, form.pattern))
            continue;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 1; i < match.size(); ++i) {
            const std::string group = match[i].str();
            for (std::size_t at = 0; at < form.bytesPerGroup; ++at) {
                const std::string part = form.bytesPerGroup == 1 ? group : group.substr(2 * at, 2);
                bytes.push_back(static_cast<std::uint8_t>(std::strtoul(part.c_str(), nullptr, 16)));
            }
        }
        return bytes;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Longer texts than any form cannot match; the regular expressions would only slow the run.
    if (size > 64)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<cli::MacInput> parsed = cli::parseMacInput(text);
    const std::vector<std::uint8_t> expected = oracle(text);
    QN_FUZZ_CHECK(parsed.has_value() == !expected.empty());
    if (!parsed)
        return 0;
    const auto bytes = parsed->address.bytes();
    QN_FUZZ_CHECK(std::vector<std::uint8_t>(bytes.begin(), bytes.end()) == expected);
    // The vendor of an OUI is looked up at its first address: the OUI's bytes, then zeros.
    const platform::rtnl::MacAddress key = cli::vendorKey(parsed->address);
    QN_FUZZ_CHECK(key.size() == 6 && std::equal(bytes.begin(), bytes.end(), key.bytes().begin()));
    QN_FUZZ_CHECK(std::all_of(key.bytes().begin() + static_cast<std::ptrdiff_t>(bytes.size()), key.bytes().end(),
                              [](std::uint8_t b) { return b == 0; }));
    // What we print reads back as the same address.
    const std::optional<cli::MacInput> again = cli::parseMacInput(parsed->address.colonText());
    QN_FUZZ_CHECK(again && again->address == parsed->address);
    return 0;
}
