/*
 * Turns settings text into a WatchConfig. readWatchConfig checks the file and its folder,
 * parseWatchConfig splits the text into lines, and applyWatchSetting finds each key in one table
 * of small functions, which return nullopt or the reason a value is refused. Settings take effect
 * in the order given: a later single value replaces an earlier one, while muted MACs and addresses
 * add up. A bad line is reported and the lines after it are still applied.
 */
#include "cli/stations/watch_config.h"

#include "cli/common/cache_folder.h"
#include "cli/common/mac_input.h"
#include "cli/common/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace stations {
namespace {

using Apply = std::optional<std::string> (*)(WatchConfig&, std::string_view);

// Writes into only once value has parsed, so a refused value leaves the earlier duration standing.
std::optional<std::string> durationInto(std::chrono::milliseconds& into, std::string_view value)
{
    const std::optional<std::chrono::milliseconds> duration = parseDuration(value);
    if (!duration)
        return "'" + std::string(value) + "' is no duration (give 90s, 10m, 12h, 30d)";
    into = *duration;
    return std::nullopt;
}

// "off" and "0" differ: the first empties the optional, the second stores a duration of zero.
std::optional<std::string> optionalDuration(std::optional<std::chrono::milliseconds>& into, std::string_view value)
{
    if (value == "off") {
        into.reset();
        return std::nullopt;
    }
    // Parsed into a local first, because into may hold no duration to write to, and a refused
    // value must leave it as it was.
    std::chrono::milliseconds duration{};
    if (std::optional<std::string> problem = durationInto(duration, value))
        return *problem + " or off";
    into = duration;
    return std::nullopt;
}

// Both bounds are included. The whole text has to be the number: "4x" stops at the x and "-1" at
// its sign, and both are refused, as is a number too large for size_t.
std::optional<std::string> countInto(std::size_t& into, std::string_view value, std::size_t least, std::size_t most)
{
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc() || end != value.data() + value.size() || count < least || count > most)
        return "'" + std::string(value) + "' is no count from " + std::to_string(least) + " to " + std::to_string(most);
    into = count;
    return std::nullopt;
}

struct Key {
    std::string_view name;
    Apply apply;
};

// The size is written out, so it changes with the rows: one row too few would compile and leave an
// entry with an empty name and a null function.
constexpr std::array<Key, 15> kKeys{{
    {"events",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         std::string wrong;
         const auto kinds = parseEventList(value, wrong);
         if (!kinds)
             return "unknown event '" + wrong + "'";
         // Replaces the whole set, so order matters: "mute-event gone" followed by "events
         // new,gone" has gone in the set again.
         c.filter.kinds = *kinds;
         return std::nullopt;
     }},
    {"mute-event",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         const std::optional<EventKind> kind = parseEventName(value);
         if (!kind)
             return "unknown event '" + std::string(value) + "'";
         // Takes one kind out of the set as it stands now; the kind's number is its bit.
         c.filter.kinds.reset(static_cast<std::size_t>(*kind));
         return std::nullopt;
     }},
    {"mute-mac",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         const std::optional<cli::MacInput> mac = cli::parseMacInput(std::string(value));
         // A prefix parses too, but the list takes full addresses, so it is refused here.
         if (!mac || mac->isPrefix())
             return "'" + std::string(value) + "' is no MAC address";
         c.filter.mutedMacs.push_back(mac->address);
         return std::nullopt;
     }},
    {"mute-address",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         const std::optional<platform::rtnl::IpAddress> address = platform::rtnl::IpAddress::parse(value);
         if (!address)
             return "'" + std::string(value) + "' is no IP address";
         c.filter.mutedAddresses.push_back(*address);
         return std::nullopt;
     }},
    {"randomized",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         if (value == "mark")
             c.classes.randomized = RandomizedMacs::Mark;
         else if (value == "group")
             c.classes.randomized = RandomizedMacs::Group;
         else if (value == "mute")
             c.classes.randomized = RandomizedMacs::Mute;
         else
             return "randomized is mark, group or mute";
         // The filter's flag is derived from the mode on each use, so a later "mark" also clears
         // what an earlier "mute" set.
         c.filter.muteRandomized = c.classes.randomized == RandomizedMacs::Mute;
         return std::nullopt;
     }},
    {"gone-after",
     [](WatchConfig& c, std::string_view value) { return optionalDuration(c.classes.goneAfter, value); }},
    {"returned-after",
     [](WatchConfig& c, std::string_view value) { return durationInto(c.classes.returnedAfter, value); }},
    {"flip-flop-window",
     [](WatchConfig& c, std::string_view value) { return durationInto(c.classes.flipFlopWindow, value); }},
    {"conflict-window",
     [](WatchConfig& c, std::string_view value) { return durationInto(c.classes.conflictWindow, value); }},
    {"retention", [](WatchConfig& c, std::string_view value) { return optionalDuration(c.retention, value); }},
    {"exec",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         // The rest of the line is one path, inner spaces included; nothing is split off as
         // arguments.
         c.hook.program = std::string(value);
         return std::nullopt;
     }},
    {"exec-timeout",
     [](WatchConfig& c, std::string_view value) -> std::optional<std::string> {
         if (std::optional<std::string> problem = durationInto(c.hook.timeout, value))
             return problem;
         if (c.hook.timeout.count() <= 0 || c.hook.timeout > std::chrono::hours(1))
             return "give a time limit above 0, at most 1h";
         return std::nullopt;
     }},
    {"exec-cooldown", [](WatchConfig& c, std::string_view value) { return durationInto(c.hook.cooldown, value); }},
    {"exec-jobs", [](WatchConfig& c, std::string_view value) { return countInto(c.hook.jobs, value, 1, 1024); }},
    {"exec-queue", [](WatchConfig& c, std::string_view value) { return countInto(c.hook.queue, value, 0, 100000); }},
}};

// The carriage return is among the trimmed characters so that files with CRLF line ends read the
// same. Text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    // Past the check above the second search always finds something. For "  a b " start is 2 and
    // the last is 4, giving 3 characters.
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

}  // namespace

std::string userWatchConfigPath()
{
    // A variable that is unset, empty or relative is passed over, and HOME is tried next.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/quistral-nembrin/watch.conf";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/quistral-nembrin/watch.conf";
    return {};
}

// The digits are read first and whatever follows must be a unit exactly: "90s" gives 90 and "s",
// so 90000 ms, while "1.5h" leaves ".5h" and is refused.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text)
{
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    // Stays 0 for an unknown unit, which the check below refuses.
    std::uint64_t scale = 0;
    if (unit == "ms")
        scale = 1;
    else if (unit.empty() || unit == "s")
        scale = 1000;
    else if (unit == "m")
        scale = 60 * 1000;
    else if (unit == "h")
        scale = 3600 * 1000;
    else if (unit == "d")
        scale = 24 * 3600 * 1000;
    // A hundred years is longer than any absence worth waiting for.
    constexpr std::uint64_t kLongest = 100ull * 365 * 24 * 3600 * 1000;
    // Dividing the limit avoids an overflow in the multiplication: for days it is 36500, so 36500d
    // passes and 36501d does not. The test for 0 comes first to keep the division valid.
    if (scale == 0 || number > kLongest / scale)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(number * scale));
}

std::optional<std::string> applyWatchSetting(WatchConfig& config, std::string_view key, std::string_view value)
{
    // Names match exactly, case included.
    for (const Key& known : kKeys) {
        if (known.name == key)
            return known.apply(config, value);
    }
    return "unknown setting '" + std::string(key) + "'";
}

std::vector<std::string> parseWatchConfig(std::string_view text, const std::string& where, WatchConfig& config)
{
    std::vector<std::string> problems;
    std::size_t number = 0;
    while (!text.empty()) {
        // A last line without a newline gives npos, which takes the rest here and empties text
        // below, ending the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so the number reported is the
        // line's place in the file.
        ++number;
        // A # starts a comment only at the head of a line; after a value it is part of the value.
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : trimmed(line.substr(space));
        // A key alone is refused before it is looked up, so even an unknown one gets this message.
        std::optional<std::string> problem =
            value.empty() ? std::optional<std::string>("give KEY VALUE") : applyWatchSetting(config, key, value);
        if (problem)
            problems.push_back(where + ":" + std::to_string(number) + ": " + *problem);
    }
    return problems;
}

// Each check returns before the parsing, so a refused file leaves config untouched.
std::vector<std::string> readWatchConfig(const std::string& path, bool required, WatchConfig& config)
{
    const cli::SettingsFile read = cli::readSettingsFile(path);
    if (read.error != 0) {
        // An optional file that is absent or may not be read counts as no settings; any other
        // error is reported even then.
        if (!required && (read.error == ENOENT || read.error == ENOTDIR || read.error == EACCES))
            return {};
        return {path + ": " + std::strerror(read.error)};
    }
    if (!read.regular)
        return {path + ": not a regular file"};
    // A file owned by root is accepted as well as the effective user's own.
    if (read.status.st_uid != ::geteuid() && read.status.st_uid != 0)
        return {path + " belongs to another user"};
    if ((read.status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {path + " can be written by others: make it writable by its owner alone (chmod go-w)"};
    const std::size_t slash = path.rfind('/');
    // "watch.conf" gives ".", "/watch.conf" gives "/" and "/etc/a/watch.conf" gives "/etc/a". The
    // middle case needs its own branch, since cutting at 0 would leave an empty path.
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    if (const std::string problem = cli::cacheFolderProblem(folder, folder); !problem.empty())
        return {problem};
    return parseWatchConfig(read.text, path, config);
}

}  // namespace stations
