// The watch's settings file: each key, the durations, one problem a bad line with its number,
// and the files refused.
#include "cli/stations/watch_config.h"
#include "tests/cli/temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A bare number counts as seconds, so "12" is 12s, and "0" is a valid zero duration rather than a
// failure. Empty text, an unknown unit, a sign, an inner space and a unit without digits give
// nullopt. So does overflow: 99999999999999 days at 86,400,000 ms each is about 8.6e21, beyond a
// signed 64-bit count.
TEST(WatchConfig, Durations)
{
    const std::vector<std::pair<const char*, std::optional<std::chrono::milliseconds>>> cases = {
        {"90s", 90s}, {"10m", 10min}, {"12h", 12h}, {"30d", 24h * 30}, {"250ms", 250ms}, {"12", 12s}, {"0", 0ms},
        {"", std::nullopt}, {"1w", std::nullopt}, {"-5s", std::nullopt}, {"5 s", std::nullopt},
        {"99999999999999d", std::nullopt}, {"s", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(stations::parseDuration(text), expected) << text;
}

TEST(WatchConfig, EveryKeyAndEachBadLine)
{
    stations::WatchConfig config;
    // The comment and the blank line produce no problem but still count as lines, so the first bad
    // line is number 13. Each bad line from 13 to 15 repeats a key set correctly earlier, which
    // lets the checks below show that a rejected line leaves the earlier value in place.
    const std::vector<std::string> problems = stations::parseWatchConfig(
        "# the lab's watch\n"
        "events new,changed,conflict,bogon\n"
        "mute-event bogon\n"
        "  mute-mac 00-1A-2B-00-00-01\n"
        "mute-address fd00::9\n"
        "randomized group\n"
        "\n"
        "gone-after 10m\n"
        "returned-after 7d\n"
        "flip-flop-window 90s\n"
        "conflict-window 2s\n"
        "retention 365d\n"
        "events new,bogus\n"
        "mute-mac 00:1a:2b\n"
        "gone-after soon\n"
        "colour blue\n"
        "randomized\n",
        "watch.conf", config);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "watch.conf:13: unknown event 'bogus'",
                            "watch.conf:14: '00:1a:2b' is no MAC address",
                            "watch.conf:15: 'soon' is no duration (give 90s, 10m, 12h, 30d) or off",
                            "watch.conf:16: unknown setting 'colour'",
                            "watch.conf:17: give KEY VALUE",
                        }));
    EXPECT_EQ(config.filter.kinds.to_string(), "000010101") << "new, changed, conflict; bogon muted";
    ASSERT_EQ(config.filter.mutedMacs.size(), 1u);
    // Dashes and upper case in the file come back as colons and lower case.
    EXPECT_EQ(config.filter.mutedMacs[0].colonText(), "00:1a:2b:00:00:01");
    ASSERT_EQ(config.filter.mutedAddresses.size(), 1u);
    EXPECT_EQ(config.filter.mutedAddresses[0].text(), "fd00::9");
    EXPECT_EQ(config.classes.randomized, stations::RandomizedMacs::Group);
    EXPECT_EQ(config.classes.goneAfter, std::optional<std::chrono::milliseconds>(10min));
    EXPECT_EQ(config.classes.returnedAfter, 24h * 7);
    EXPECT_EQ(config.classes.flipFlopWindow, 90s);
    EXPECT_EQ(config.classes.conflictWindow, 2s);
    EXPECT_EQ(config.retention, std::optional<std::chrono::milliseconds>(24h * 365));
    // A false result means that the setting was accepted; "off" then empties the optional that
    // held 10 minutes.
    EXPECT_FALSE(stations::applyWatchSetting(config, "gone-after", "off"));
    EXPECT_FALSE(config.classes.goneAfter);
}

TEST(WatchConfig, WhatTheFilterLetsThrough)
{
    stations::WatchConfig config;
    ASSERT_TRUE(stations::parseWatchConfig("mute-mac 00:1a:2b:00:00:01\nmute-address 10.0.0.9\nrandomized mute\n",
                                           "w", config)
                    .empty());
    stations::StationEvent event;
    event.kind = stations::EventKind::Changed;
    event.address = *platform::rtnl::IpAddress::parse("10.0.0.5");
    event.mac = *platform::rtnl::MacAddress::parse("00:1a:2b:00:00:02");
    EXPECT_TRUE(config.filter.wants(event));
    // Only the old MAC is muted here, and that does not silence the event.
    event.oldMac = *platform::rtnl::MacAddress::parse("00:1a:2b:00:00:01");
    EXPECT_TRUE(config.filter.wants(event)) << "another MAC taking a muted MAC's address is told";
    event.mac = *event.oldMac;
    EXPECT_FALSE(config.filter.wants(event));
    // With an unmuted MAC again, the address is the only reason left to refuse.
    event.mac = *platform::rtnl::MacAddress::parse("00:1a:2b:00:00:02");
    event.address = *platform::rtnl::IpAddress::parse("10.0.0.9");
    EXPECT_FALSE(config.filter.wants(event));
    // The address goes back to an unmuted one so that the randomized flag alone decides.
    event.address = *platform::rtnl::IpAddress::parse("10.0.0.5");
    event.randomized = true;
    EXPECT_FALSE(config.filter.wants(event));
}

TEST(WatchConfig, FilesRefusedOrAbsent)
{
    TempDir dir;
    chmod(dir.path().c_str(), 0700);
    stations::WatchConfig config;
    // The flag says whether the file must exist: absence is silent with false and a problem with
    // true.
    EXPECT_TRUE(stations::readWatchConfig(dir.file("absent.conf"), false, config).empty());
    EXPECT_EQ(stations::readWatchConfig(dir.file("absent.conf"), true, config),
              std::vector<std::string>{dir.file("absent.conf") + ": No such file or directory"});
    dir.write("watch.conf", "gone-after 5m\n");
    // An explicit chmod sets the group write bit whatever the umask is; that bit alone gets the
    // file refused.
    chmod(dir.file("watch.conf").c_str(), 0664);
    EXPECT_EQ(stations::readWatchConfig(dir.file("watch.conf"), false, config),
              std::vector<std::string>{dir.file("watch.conf")
                                       + " can be written by others: make it writable by its owner alone (chmod go-w)"});
    // A refused file contributes no settings, even though its one line is valid, as the read under
    // mode 0644 shows.
    EXPECT_FALSE(config.classes.goneAfter);
    chmod(dir.file("watch.conf").c_str(), 0644);
    EXPECT_TRUE(stations::readWatchConfig(dir.file("watch.conf"), false, config).empty());
    EXPECT_EQ(config.classes.goneAfter, std::optional<std::chrono::milliseconds>(5min));
}

}  // namespace
