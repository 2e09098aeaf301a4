// The watch's times as text: "2026-12-26T06:52:24.123Z", UTC to the millisecond, which sorts as
// the time does (the database's columns and every output).
#pragma once

#include "cli/stations/observation.h"

#include <optional>
#include <string>
#include <string_view>

namespace stations {

[[nodiscard]] std::string formatTime(Time time);
// The text formatTime writes, with or without the milliseconds; nullopt for anything else.
[[nodiscard]] std::optional<Time> parseTime(std::string_view text);

}  // namespace stations
