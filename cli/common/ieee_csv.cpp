// Field splitting of ieee-data CSV lines, with the quoting the registry uses for names with commas,
// without copying a field that needs no unescaping: a whole registry is read this way.
#include "cli/common/ieee_csv.h"

#include <algorithm>
#include <array>

namespace cli {
namespace {

bool isHexUpper(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The field that starts at `at`, which is left after its comma (or at the end); false for an
// unterminated quote.
bool nextField(std::string_view line, std::size_t& at, std::string_view& field, std::deque<std::string>& store)
{
    if (at >= line.size() || line[at] != '"') {
        const std::size_t comma = std::min(line.find(',', at), line.size());
        field = line.substr(at, comma - at);
        at = comma + 1;
        return true;
    }
    const std::size_t open = ++at;
    std::size_t close = line.find('"', at);
    if (close == std::string_view::npos)
        return false;
    // Without a doubled quote the field is the text between the quotes.
    if (close + 1 >= line.size() || line[close + 1] != '"') {
        field = line.substr(open, close - open);
    } else {
        std::string& text = store.emplace_back();
        for (;;) {
            if (at >= line.size())
                return false;
            if (line[at] == '"') {
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    text.push_back('"');
                    at += 2;
                    continue;
                }
                break;
            }
            text.push_back(line[at++]);
        }
        close = at;
        field = text;
    }
    // Anything between the closing quote and the next comma is dropped.
    const std::size_t comma = std::min(line.find(',', close + 1), line.size());
    at = comma + 1;
    return true;
}

}  // namespace

std::optional<RegistryEntry> parseRegistryLine(std::string_view line, std::deque<std::string>& store)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::array<std::string_view, 3> fields;
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (at > line.size() || !nextField(line, at, fields[i], store))
            return std::nullopt;
    }
    const std::string_view assignment = fields[1];
    const std::size_t digits = assignment.size();
    if ((digits != 6 && digits != 7 && digits != 9) || !std::all_of(assignment.begin(), assignment.end(), isHexUpper))
        return std::nullopt;
    // The registry pads some names with blanks.
    std::string_view name = fields[2];
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return RegistryEntry{fields[0], assignment, name};
}

std::string_view lineAround(std::string_view text, std::size_t at)
{
    const std::size_t before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

}  // namespace cli
