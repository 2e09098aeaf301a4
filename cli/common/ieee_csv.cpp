// Field splitting of ieee-data CSV lines, with the quoting the registry uses for names with commas.
#include "cli/common/ieee_csv.h"

#include <algorithm>
#include <vector>

namespace cli {
namespace {

bool isHexUpper(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Fields up to the third; the address after it is never used.
bool splitFields(std::string_view line, std::vector<std::string>& fields)
{
    std::size_t at = 0;
    while (fields.size() < 3) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            ++at;
            for (;;) {
                if (at >= line.size())
                    return false;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field.push_back('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field.push_back(line[at++]);
            }
            // Anything between the closing quote and the next comma is kept, as lenient readers do.
            while (at < line.size() && line[at] != ',')
                field.push_back(line[at++]);
        } else {
            const std::size_t comma = std::min(line.find(',', at), line.size());
            field.assign(line.substr(at, comma - at));
            at = comma;
        }
        fields.push_back(std::move(field));
        if (at >= line.size())
            break;
        ++at;  // the comma
    }
    return fields.size() == 3;
}

}  // namespace

std::optional<RegistryEntry> parseRegistryLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string> fields;
    fields.reserve(3);
    if (!splitFields(line, fields))
        return std::nullopt;
    std::string& assignment = fields[1];
    const std::size_t digits = assignment.size();
    if ((digits != 6 && digits != 7 && digits != 9) || !std::all_of(assignment.begin(), assignment.end(), isHexUpper))
        return std::nullopt;
    // The registry pads some names with blanks.
    std::string& name = fields[2];
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return RegistryEntry{std::move(fields[0]), std::move(assignment), std::move(name)};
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
