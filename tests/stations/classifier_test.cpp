// What each observation means: the kinds of event, which one wins when several fit, and what is
// no station at all; the time is given by each case.
#include "cli/stations/classifier.h"
#include "cli/stations/memory_store.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using stations::Classifier;
using stations::ClassifierSettings;
using stations::EventKind;
using stations::Observation;
using stations::Source;
using stations::StationEvent;
using stations::Time;

// Feeds observations to a Classifier over a MemoryStore and compares the events it gives as short
// lines of text. seen() and removed() make the observations, with times counted from kStart, so
// the windows are tested without waiting. Fixture holds the store, the classifier and the subnets,
// and brief() writes the events down. What one observation leaves in the store decides what the
// next one means, so the order within a list matters.
constexpr const char* A = "00:1a:2b:00:00:0a";
constexpr const char* B = "00:1a:2b:00:00:0b";
constexpr const char* C = "00:1a:2b:00:00:0c";
// seen() and the Fixture's subnets must use the same index, as addresses are judged by the subnets
// of their interface.
constexpr std::uint32_t kIfindex = 2;

const Time kStart = stations::Clock::from_time_t(1800000000);

// The source matters for conflicts, which need both MACs seen on the wire; the default is the
// kernel's table.
Observation seen(const char* mac, const char* address, std::chrono::milliseconds at, Source source = Source::Kernel)
{
    Observation observation;
    observation.source = source;
    observation.time = kStart + at;
    observation.ifindex = kIfindex;
    observation.interface = "eth0";
    // Address and MAC must be valid text, as the parse results are read without a check.
    observation.address = *platform::rtnl::IpAddress::parse(address);
    observation.mac = *platform::rtnl::MacAddress::parse(mac);
    return observation;
}

// A removal still names the MAC and address of the entry that went away.
Observation removed(const char* mac, const char* address, std::chrono::milliseconds at)
{
    Observation observation = seen(mac, address, at);
    observation.removed = true;
    return observation;
}

// "kind mac [old]" of each event.
std::vector<std::string> brief(const std::vector<StationEvent>& events)
{
    std::vector<std::string> lines;
    for (const StationEvent& event : events) {
        std::string line = std::string(stations::eventName(event.kind)) + " " + event.mac.colonText();
        // The old MAC is there for events about an address moving between MACs, such as changed,
        // flip-flop and conflict.
        if (event.oldMac)
            line += " was " + event.oldMac->colonText();
        lines.push_back(line);
    }
    return lines;
}

struct Fixture {
    // A default-made Fixture tests the default settings.
    explicit Fixture(ClassifierSettings settings = {}) : classifier(settings, store)
    {
        stations::LinkSubnets subnets;
        subnets.addSubnet(kIfindex, *platform::rtnl::IpAddress::parse("10.0.0.1"), 24);
        subnets.addSubnet(kIfindex, *platform::rtnl::IpAddress::parse("fd00::1"), 64);
        // The watching machine's own MAC, whose traffic must not make a station.
        subnets.addOwnMac(*platform::rtnl::MacAddress::parse("00:1a:2b:ff:ff:ff"));
        classifier.setSubnets(subnets);
    }
    // Can be called repeatedly: the classifier and store go on from the earlier calls, while the
    // result and last hold the events of this call alone.
    std::vector<std::string> run(const std::vector<Observation>& observations)
    {
        std::vector<StationEvent> events;
        for (const Observation& observation : observations)
            classifier.observe(observation, events);
        last = events;
        return brief(events);
    }
    // Declared before the classifier, which is constructed with it; members are made in this order
    // and destroyed in reverse.
    stations::MemoryStore store;
    Classifier classifier;
    std::vector<StationEvent> last;
};

TEST(Classifier, NewNewAddressChangedAndSilenceForWhatIsKnown)
{
    Fixture f;
    // Five observations, three events: a repeated sighting of the same MAC at the same address is
    // silent, for B at 4s as for A at 1s.
    EXPECT_EQ(f.run({seen(A, "10.0.0.5", 0ms), seen(A, "10.0.0.5", 1s), seen(A, "10.0.0.6", 2s),
                     seen(B, "10.0.0.5", 3s), seen(B, "10.0.0.5", 4s)}),
              (std::vector<std::string>{"new " + std::string(A), "new-address " + std::string(A),
                                        "changed " + std::string(B) + " was " + A}));
    EXPECT_EQ(f.last[0].interface, "eth0");
    EXPECT_EQ(f.last[0].address.text(), "10.0.0.5");
}

// Which of changed, flip-flop and conflict is told for an address at another MAC: conflict when
// both MACs answered on the wire within the conflict window, else flip-flop when the MAC is the
// one before the last within the flip-flop window, else changed.
TEST(Classifier, ChangedFlipFlopConflictPrecedence)
{
    // As std::string, so that the expected lines can be joined with +.
    const std::string a = A, b = B, c = C;
    struct Case {
        const char* what;
        std::vector<Observation> observations;
        std::vector<std::string> expected;
    };
    // Twenty minutes is inside the flip-flop window and 61 minutes after the change is outside;
    // for conflicts 1s is inside and 6s outside. In the last case the sightings at 2s and 3s
    // belong to the conflict already told. Then nothing is heard until B at 20s, and A at 21s, one
    // second after B, is told as a new conflict.
    const std::vector<Case> cases = {
        {"another MAC", {seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.5", 10s)}, {"new " + a, "changed " + b + " was " + a}},
        {"back to the MAC before within the window",
         {seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.5", 10s), seen(A, "10.0.0.5", 20min)},
         {"new " + a, "changed " + b + " was " + a, "flip-flop " + a + " was " + b}},
        {"back after the window",
         {seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.5", 10s), seen(A, "10.0.0.5", 10s + 61min)},
         {"new " + a, "changed " + b + " was " + a, "changed " + a + " was " + b}},
        {"a third MAC is no flip-flop",
         {seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.5", 10s), seen(C, "10.0.0.5", 20s)},
         {"new " + a, "changed " + b + " was " + a, "changed " + c + " was " + b}},
        {"two MACs on the wire at once",
         {seen(A, "10.0.0.5", 0ms, Source::Wire), seen(B, "10.0.0.5", 1s, Source::Wire)},
         {"new " + a, "conflict " + b + " was " + a}},
        {"the kernel's entry changing at once is a change: it holds one MAC",
         {seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.5", 1s)},
         {"new " + a, "changed " + b + " was " + a}},
        {"the wire, slower than the conflict window",
         {seen(A, "10.0.0.5", 0ms, Source::Wire), seen(B, "10.0.0.5", 6s, Source::Wire)},
         {"new " + a, "changed " + b + " was " + a}},
        {"flip-flop and conflict both fit: conflict",
         {seen(A, "10.0.0.5", 0ms, Source::Wire), seen(B, "10.0.0.5", 10s, Source::Wire),
          seen(A, "10.0.0.5", 11s, Source::Wire)},
         {"new " + a, "changed " + b + " was " + a, "conflict " + a + " was " + b}},
        {"a conflict that goes on is told once, and again after a silence",
         {seen(A, "10.0.0.5", 0ms, Source::Wire), seen(B, "10.0.0.5", 1s, Source::Wire),
          seen(A, "10.0.0.5", 2s, Source::Wire), seen(B, "10.0.0.5", 3s, Source::Wire),
          seen(B, "10.0.0.5", 20s, Source::Wire), seen(A, "10.0.0.5", 21s, Source::Wire)},
         {"new " + a, "conflict " + b + " was " + a, "conflict " + a + " was " + b}},
    };
    for (const Case& c0 : cases) {
        // Each case starts with an empty store; otherwise the first sighting would not be new.
        Fixture f;
        EXPECT_EQ(f.run(c0.observations), c0.expected) << c0.what;
    }
}

TEST(Classifier, ReturnedAfterTheAbsence)
{
    // The absence must be noticed both by the classifier that saw the station and by one that
    // knows it only from the store.
    for (const bool sameRun : {true, false}) {
        Fixture f;
        // 29 days is not yet an absence, so the second sighting is silent, but it must move the
        // last-seen time on.
        EXPECT_EQ(f.run({seen(A, "10.0.0.5", 0ms), seen(A, "10.0.0.5", 24h * 29)}).size(), 1u);
        const std::vector<std::string> later =
            sameRun ? f.run({seen(A, "10.0.0.5", 24h * 60)})
                    : [&] {
                          // A new run over the same store: only the store remembers.
                          Classifier again({}, f.store);
                          // No subnets are set on this classifier, and without any to judge by the
                          // address is no bogon.
                          std::vector<StationEvent> events;
                          again.observe(seen(A, "10.0.0.5", 24h * 60), events);
                          // Lets the checks below read the events the same way for both branches.
                          f.last = events;
                          return brief(events);
                      }();
        EXPECT_EQ(later, std::vector<std::string>{"returned " + std::string(A)}) << sameRun;
        ASSERT_TRUE(f.last[0].lastSeen);
        // The time before the absence: day 29, neither the first sighting nor the one on day 60
        // that ended it, 31 days later.
        EXPECT_EQ(*f.last[0].lastSeen, kStart + 24h * 29);
    }
}

TEST(Classifier, GoneOffAtRemovalOrAfterAnAbsence)
{
    {
        Fixture f;
        EXPECT_EQ(f.run({seen(A, "10.0.0.5", 0ms), removed(A, "10.0.0.5", 1s)}).size(), 1u) << "off by default";
        std::vector<StationEvent> events;
        // Even a year of silence gives no event while gone is off.
        f.classifier.expire(kStart + 24h * 365, events);
        EXPECT_TRUE(events.empty());
    }
    {
        ClassifierSettings settings;
        // Zero means gone at the removal itself. The next sighting is then a return, although only
        // two seconds have passed since the first.
        settings.goneAfter = 0ms;
        Fixture f(settings);
        EXPECT_EQ(f.run({seen(A, "10.0.0.5", 0ms), removed(A, "10.0.0.5", 1s), seen(A, "10.0.0.5", 2s)}),
                  (std::vector<std::string>{"new " + std::string(A), "gone " + std::string(A),
                                            "returned " + std::string(A)}));
    }
    {
        ClassifierSettings settings;
        // With a positive time the removal gives no event, and expire tells gone once the station
        // has been unseen that long.
        settings.goneAfter = 10min;
        Fixture f(settings);
        // B, last seen at 5min, is absent for only 5 and 7 minutes at the later expire calls, so
        // it stays out of the events.
        f.run({seen(A, "10.0.0.5", 0ms), seen(B, "10.0.0.6", 5min), removed(A, "10.0.0.5", 1min)});
        std::vector<StationEvent> events;
        f.classifier.expire(kStart + 9min, events);
        EXPECT_TRUE(events.empty()) << "the removal is no absence";
        // Exactly ten minutes after A was seen: the limit itself counts as gone.
        f.classifier.expire(kStart + 10min, events);
        EXPECT_EQ(brief(events), std::vector<std::string>{"gone " + std::string(A)});
        ASSERT_TRUE(events[0].lastSeen);
        // The last sighting is the one at 0ms; the removal at 1min did not renew it.
        EXPECT_EQ(*events[0].lastSeen, kStart);
        // The events vector is appended to and not cleared, so a size still at 1 means nothing was
        // added.
        f.classifier.expire(kStart + 12min, events);
        EXPECT_EQ(events.size(), 1u) << "gone once";
        EXPECT_EQ(f.run({seen(A, "10.0.0.5", 13min)}), std::vector<std::string>{"returned " + std::string(A)});
    }
}

TEST(Classifier, BogonsAndLinkLocal)
{
    Fixture f;
    EXPECT_EQ(f.run({seen(A, "10.0.1.5", 0ms), seen(A, "10.0.1.5", 1s), seen(B, "169.254.3.4", 2s),
                     seen(C, "fe80::c", 3s), seen(C, "2001:db8::c", 4s), seen(C, "fd00::c", 5s)}),
              (std::vector<std::string>{"bogon " + std::string(A), "new " + std::string(B), "new " + std::string(C),
                                        "bogon " + std::string(C), "new-address " + std::string(C)}));
    EXPECT_FALSE(f.store.knowsMac(A)) << "a bogon is no station";
    // An interface without an IPv4 address (a bridge's port) has no subnet to judge by.
    Observation other = seen(A, "192.0.2.7", 6s);
    other.ifindex = 9;
    other.interface = "eth9";
    // A copy of the current subnets with one added, so those of the first interface remain when it
    // is set again.
    stations::LinkSubnets subnets = f.classifier.subnets();
    subnets.addSubnet(9, *platform::rtnl::IpAddress::parse("fd09::1"), 64);
    f.classifier.setSubnets(subnets);
    // New, although A was seen before: as a bogon it was not kept in the store.
    EXPECT_EQ(f.run({other}), std::vector<std::string>{"new " + std::string(A)});
}

TEST(Classifier, WhatIsNoStation)
{
    Fixture f;
    // In turn: the unspecified addresses, as an ARP probe or duplicate address detection sends
    // them, the machine's own MAC, the all-zero MAC, a multicast MAC and the broadcast MAC.
    EXPECT_EQ(f.run({seen(A, "0.0.0.0", 0ms, Source::Wire), seen(A, "::", 0ms, Source::Wire),
                     seen("00:1a:2b:ff:ff:ff", "10.0.0.1", 0ms, Source::Wire), seen("00:00:00:00:00:00", "10.0.0.7", 0ms),
                     seen("01:00:5e:00:00:01", "10.0.0.8", 0ms), seen("ff:ff:ff:ff:ff:ff", "10.0.0.9", 0ms)}),
              std::vector<std::string>{});
    EXPECT_FALSE(f.store.knowsMac(A));
    // Not just silent: the own address leaves no holder in the store either.
    EXPECT_TRUE(f.store.holders("10.0.0.1", "eth0").empty());
}

TEST(Classifier, RandomizedMacsMarkedOrGrouped)
{
    // Randomized is read from the locally administered bit, 0x02 of the first byte: set in 02 and
    // in 9a (1001 1010), clear in A's 00.
    constexpr const char* R1 = "02:11:22:33:44:01";
    constexpr const char* R2 = "9a:11:22:33:44:02";
    const std::vector<Observation> rotation = {seen(R1, "10.0.0.5", 0ms), seen(R2, "10.0.0.5", 1h),
                                               seen(A, "10.0.0.5", 2h)};
    Fixture marked;
    EXPECT_EQ(marked.run(rotation), (std::vector<std::string>{"new " + std::string(R1),
                                                              "changed " + std::string(R2) + " was " + R1,
                                                              "changed " + std::string(A) + " was " + R2}));
    // The mark is about the event's new MAC, so the last event is unmarked although its old MAC
    // was random.
    EXPECT_TRUE(marked.last[0].randomized);
    EXPECT_TRUE(marked.last[1].randomized);
    EXPECT_FALSE(marked.last[2].randomized);
    ClassifierSettings settings;
    // Grouping silences the change from one random MAC to another, R1 to R2, but not the change to
    // A. That event names R2 as the old MAC, so the silent change was still followed.
    settings.randomized = stations::RandomizedMacs::Group;
    Fixture grouped(settings);
    EXPECT_EQ(grouped.run(rotation), (std::vector<std::string>{"new " + std::string(R1),
                                                               "changed " + std::string(A) + " was " + R2}));
    EXPECT_TRUE(grouped.store.lastSeen(R2, "10.0.0.5", "eth0")) << "a grouped MAC is still kept";
}

}  // namespace
