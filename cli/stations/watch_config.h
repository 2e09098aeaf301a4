// The watch's configuration file: lines of "KEY VALUE", "#" comments, a key that may repeat
// adding to a list. A user's is $XDG_CONFIG_HOME/quistral-nembrin/watch.conf (else
// ~/.config/quistral-nembrin/watch.conf); the service's is /etc/quistral-nembrin/watch.conf. The
// command line's options are applied after the file and win.
//
//   events LIST            the kinds printed (new,new-address,changed,flip-flop,conflict,returned,gone,bogon,resync)
//   mute-event KIND        a kind never printed
//   mute-mac MAC           that MAC's own events never printed (another MAC taking its address still is)
//   mute-address ADDRESS   events at that address never printed
//   randomized MODE        mark (default), group, or mute locally administered MACs
//   gone-after DURATION    off (default), 0 (when the kernel removes the entry), or an absence
//   returned-after DURATION   30d by default
//   flip-flop-window DURATION 1h by default
//   conflict-window DURATION  5s by default
//   retention DURATION     off (default), or what is older is pruned from the database
//   exec PROGRAM           a program run for each event printed (a path; no shell)
//   exec-timeout DURATION  it is killed after this (10s by default)
//   exec-cooldown DURATION after a run for a MAC, none for its events this long (30s by default; 0: none)
//   exec-jobs N            at most N at once (4 by default)
//   exec-queue N           at most N events waiting for one (64 by default; 0: none)
//
// A DURATION is a whole number with ms, s, m, h or d (seconds without). To add a setting, add its
// member to WatchConfig and its row to the key table in watch_config.cpp: every reader (the
// watch, the service) then takes it from the same file.
#pragma once

#include "cli/stations/classifier.h"
#include "cli/stations/event_filter.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

// The hook that --exec or exec names, and its limits.
struct HookConfig {
    std::optional<std::string> program;
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds cooldown{30000};
    std::size_t jobs = 4;
    std::size_t queue = 64;
};

struct WatchConfig {
    ClassifierSettings classes;
    EventFilter filter;
    std::optional<std::chrono::milliseconds> retention;
    HookConfig hook;
};

inline constexpr const char* kSystemWatchConfig = "/etc/quistral-nembrin/watch.conf";

// The user's file; empty when neither XDG_CONFIG_HOME nor HOME names a folder.
[[nodiscard]] std::string userWatchConfigPath();

// "90s", "10m", "30d", "250ms", "12" (seconds); nullopt for anything else.
[[nodiscard]] std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

// One setting, as a line or an option gives it; why it is refused, or nullopt.
[[nodiscard]] std::optional<std::string> applyWatchSetting(WatchConfig& config, std::string_view key,
                                                           std::string_view value);

// Every line of text, into config; one problem a bad line, as "where:N: why".
[[nodiscard]] std::vector<std::string> parseWatchConfig(std::string_view text, const std::string& where,
                                                        WatchConfig& config);

// The file at path, into config. An absent file is no settings unless required (named on the
// command line). A file that others can write is refused, as are its folders' being so: the
// settings choose what an administrator is told.
[[nodiscard]] std::vector<std::string> readWatchConfig(const std::string& path, bool required, WatchConfig& config);

}  // namespace stations
