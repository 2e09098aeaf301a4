// The parsers' shared way of saying that a message of theirs is malformed.
#pragma once

#include <optional>
#include <string_view>

namespace platform::rtnl::detail {

// Sets *malformed (when given) to reason and yields an empty record.
template <typename Record>
std::optional<Record> malformedMessage(std::string_view* malformed, std::string_view reason)
{
    if (malformed)
        *malformed = reason;
    return std::nullopt;
}

}  // namespace platform::rtnl::detail
