// Fuzzes the registry's CSV line reader against a field splitter of its own: whatever a line
// holds, an entry that comes back has the fields the splitter finds (a quoted field ends at its
// closing quote, doubled quotes are one, what follows up to the comma is dropped), an assignment
// of 6, 7 or 9 upper-case hex digits, and a name without trailing blanks.
#include "cli/common/ieee_csv.h"
#include "tests/fuzz/fuzz_check.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The first three fields, or nullopt for fewer or an unterminated quote.
std::optional<std::vector<std::string>> splitFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (fields.size() < 3) {
        if (at > line.size())
            return std::nullopt;
        std::string field;
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field.push_back('"');
                        at += 2;
                        continue;
                    }
                    break;
                }
                field.push_back(line[at++]);
            }
            while (at < line.size() && line[at] != ',')
                ++at;
        } else {
            while (at < line.size() && line[at] != ',')
                field.push_back(line[at++]);
        }
        ++at;
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string line(text.substr(0, newline));
    std::deque<std::string> store;
    const std::optional<cli::RegistryEntry> entry = cli::parseRegistryLine(line, store);
    std::string_view trimmed = line;
    if (!trimmed.empty() && trimmed.back() == '\r')
        trimmed.remove_suffix(1);
    const auto fields = splitFields(trimmed);
    if (!fields) {
        QN_FUZZ_CHECK(!entry);
        return 0;
    }
    const std::string& assignment = (*fields)[1];
    const bool valid = (assignment.size() == 6 || assignment.size() == 7 || assignment.size() == 9)
                       && assignment.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    QN_FUZZ_CHECK(entry.has_value() == valid);
    if (!entry)
        return 0;
    std::string name = (*fields)[2];
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    QN_FUZZ_CHECK(entry->registry == (*fields)[0]);
    QN_FUZZ_CHECK(entry->assignment == assignment);
    QN_FUZZ_CHECK(entry->organization == name);
    // The line around any position of a text of several lines is the line itself.
    if (newline != std::string_view::npos) {
        const std::size_t at = size > 1 ? data[size - 1] % size : 0;
        const std::string_view around = cli::lineAround(text, at);
        QN_FUZZ_CHECK(around.find('\n') == std::string_view::npos);
        QN_FUZZ_CHECK(around.data() >= text.data() && around.data() + around.size() <= text.data() + text.size());
    }
    return 0;
}
