// Every field of an event, in the environment of a hook and in the journal.
#include "cli/quistral/event_fields.h"

#include "cli/common/printable.h"

#include <utility>

namespace quistral {
namespace {

constexpr std::size_t kValueLimit = 256;

// The field of a data key: QUISTRAL_ and the key in capitals, with the names people look for
// in place of iproute2's.
std::string fieldName(std::string_view key)
{
    static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
        {"dst", "ADDRESS"}, {"lladdr", "MAC"}, {"old_lladdr", "OLD_MAC"}, {"dev", "INTERFACE"}};
    std::string name = "QUISTRAL_";
    for (const auto& [from, to] : kRenamed) {
        if (key == from)
            return name.append(to);
    }
    // The journal takes capitals, digits and '_' alone in a field's name.
    for (const char c : key) {
        if (c >= 'a' && c <= 'z')
            name.push_back(static_cast<char>(c - 'a' + 'A'));
        else
            name.push_back((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_');
    }
    return name;
}

std::string fieldValue(const cli::Value& value)
{
    switch (value.kind) {
    case cli::ValueKind::Text:
        return cli::printable(value.text, kValueLimit);
    case cli::ValueKind::Number:
        return std::to_string(value.number);
    case cli::ValueKind::Flag:
        return value.flag ? "true" : "false";
    case cli::ValueKind::List: {
        std::string joined;
        for (std::string_view name : value.list)
            joined.append(joined.empty() ? "" : ",").append(cli::printable(name, kValueLimit));
        return joined;
    }
    case cli::ValueKind::Absent:
    case cli::ValueKind::Rows:
        break;
    }
    return {};
}

}  // namespace

std::vector<std::string> eventFields(cli::Schema schema, cli::Row row)
{
    std::vector<std::string> fields;
    for (std::size_t n = 0; n < schema.size() && n < row.size(); ++n) {
        if (!cli::inData(schema[n]) || !row[n].present() || row[n].kind == cli::ValueKind::Rows)
            continue;
        fields.push_back(fieldName(schema[n].key) + "=" + fieldValue(row[n]));
    }
    return fields;
}

}  // namespace quistral
