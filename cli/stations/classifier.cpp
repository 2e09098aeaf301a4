/*
 * Compares each observation with the last known state of its interface and address, and appends
 * the events that follow. observe() drops what is no station, then settles removals, a MAC seen
 * again and bogons itself; another MAC at a known address goes to change(), and an address new to
 * this run goes to first(). These share current_, the run's memory, while the store is asked only
 * in first() and written through keep(). expire() works on the same entries by time alone, so its
 * caller has to invoke it for silent stations to be told gone.
 */
#include "cli/stations/classifier.h"

#include <algorithm>

namespace stations {
namespace {

// A station seen again and again is kept at most this often: its last seen is as exact as that.
constexpr std::chrono::seconds kKeepEvery{60};

bool unspecified(const platform::rtnl::IpAddress& address)
{
    const auto bytes = address.view();
    return bytes.empty() || std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string keyOf(const Observation& observation)
{
    return observation.interface + '\n' + observation.address.text();
}

}  // namespace

StationEvent Classifier::eventOf(EventKind kind, const Observation& observation) const
{
    StationEvent event;
    event.kind = kind;
    event.time = observation.time;
    event.source = observation.source;
    event.ifindex = observation.ifindex;
    event.interface = observation.interface;
    event.address = observation.address;
    event.mac = observation.mac;
    event.randomized = randomizedMac(observation.mac);
    event.state = observation.state;
    event.router = observation.router;
    // Empty until setVendors is called, and calling an empty std::function throws.
    if (vendorOf_)
        event.vendor = vendorOf_(observation.mac);
    return event;
}

// Writes the station to the store, at most once in kKeepEvery unless now is set. A station kept at
// second 0 is skipped at 59 and written again at 60. first() and change() pass now as true, so
// keptAt is set before the limit is ever applied to it.
void Classifier::keep(const Observation& observation, Current& current, bool now)
{
    if (!now && observation.time - current.keptAt < kKeepEvery)
        return;
    current.keptAt = observation.time;
    Sighting sighting{observation.mac.colonText(), observation.address.text(), observation.interface,
                      observation.time, std::nullopt, std::nullopt, randomizedMac(observation.mac)};
    if (vendorOf_)
        sighting.vendor = vendorOf_(observation.mac);
    store_->keep(sighting);
}

void Classifier::observe(const Observation& observation, std::vector<StationEvent>& events)
{
    const platform::rtnl::MacAddress& mac = observation.mac;
    if (unspecified(observation.address) || mac.empty() || mac.allZero() || mac.multicast() || subnets_.own(mac))
        return;
    const std::string key = keyOf(observation);
    const auto found = current_.find(key);
    if (observation.removed) {
        // Only the kernel's own word: a table forgets a station it no longer talks to, which is no absence.
        if (found == current_.end() || found->second.bogon || found->second.gone || !settings_.goneAfter
            || settings_.goneAfter->count() != 0)
            return;
        Current& current = found->second;
        // The entry stays in the map with this flag, so a second removal tells nothing and the
        // next sighting of the same MAC is told as returned.
        current.gone = true;
        StationEvent event = eventOf(EventKind::Gone, observation);
        // The station that is gone is the one on record, whichever MAC the removal carries, so the
        // MAC and what derives from it are replaced.
        event.mac = current.mac;
        event.randomized = randomizedMac(current.mac);
        event.lastSeen = current.lastSeen;
        if (vendorOf_)
            event.vendor = vendorOf_(current.mac);
        events.push_back(std::move(event));
        return;
    }
    // The same MAC as before. A bogon also lands here when it repeats, which is why it is told
    // once and then only has its times renewed.
    if (found != current_.end() && found->second.mac == mac) {
        Current& current = found->second;
        const bool back = !current.bogon
                          && (current.gone || observation.time - current.lastSeen >= settings_.returnedAfter);
        if (back) {
            StationEvent event = eventOf(EventKind::Returned, observation);
            event.lastSeen = current.lastSeen;
            events.push_back(std::move(event));
        }
        current.gone = false;
        // An observation may carry an earlier time than one already handled; last seen must not
        // move back.
        current.lastSeen = std::max(current.lastSeen, observation.time);
        if (observation.source == Source::Wire)
            current.wireSeen = observation.time;
        // The other MAC fell silent: a conflict that comes again is a new one.
        if (current.conflict
            && (!current.previousWireSeen || observation.time - *current.previousWireSeen > settings_.conflictWindow))
            current.conflict = false;
        // A return is written at once, while a routine sighting waits for the interval.
        if (!current.bogon)
            keep(observation, current, back);
        return;
    }
    if (subnets_.bogon(observation.ifindex, observation.address)) {
        Current& current = current_[key];
        StationEvent event = eventOf(EventKind::Bogon, observation);
        if (found != current_.end())
            event.oldMac = current.mac;
        // Starts from a blank entry, so that no conflict, previous MAC or wire time of an earlier
        // station carries over to the bogon.
        current = Current{};
        current.mac = mac;
        current.lastSeen = observation.time;
        current.bogon = true;
        current.ifindex = observation.ifindex;
        current.interface = observation.interface;
        current.address = observation.address;
        events.push_back(std::move(event));
        return;
    }
    // A bogon's address inside the subnets now (they changed) is judged afresh.
    if (found != current_.end() && !found->second.bogon)
        change(observation, found->second, events);
    else
        first(observation, key, events);
}

// Another MAC at an address already known in this run: picks the kind of event, decides whether to
// tell it, then moves the current MAC to previous. The state is moved and the store written even
// when nothing is told, since the next observation is judged against them.
void Classifier::change(const Observation& observation, Current& current, std::vector<StationEvent>& events)
{
    const bool wire = observation.source == Source::Wire;
    EventKind kind = EventKind::Changed;
    bool tell = true;
    // wireSeen still belongs to the old MAC here. With the 5 s window, A on the wire at second 10
    // and B at 13 is a conflict.
    if (wire && current.wireSeen && observation.time - *current.wireSeen <= settings_.conflictWindow) {
        kind = EventKind::Conflict;
        // Silent while the same pair keeps alternating: after B at 13, A at 14 finds conflict set
        // and itself as previous. A third MAC is told.
        tell = !(current.conflict && current.previous == observation.mac);
    } else if (current.previous == observation.mac && current.previousSeen
               && observation.time - *current.previousSeen <= settings_.flipFlopWindow) {
        kind = EventKind::FlipFlop;
    }
    // Grouping hides one randomized MAC following another, but never a conflict, where both are
    // answering.
    if (kind != EventKind::Conflict && settings_.randomized == RandomizedMacs::Group && randomizedMac(observation.mac)
        && randomizedMac(current.mac))
        tell = false;
    if (tell) {
        StationEvent event = eventOf(kind, observation);
        event.oldMac = current.mac;
        events.push_back(std::move(event));
    }
    // Read before the lines below overwrite it. When the address goes back to its former MAC
    // through a source other than the wire, that MAC gets its own earlier wire time back.
    const std::optional<Time> previousWire = current.previous == observation.mac ? current.previousWireSeen : std::nullopt;
    current.previous = current.mac;
    current.previousSeen = current.lastSeen;
    current.previousWireSeen = current.wireSeen;
    current.mac = observation.mac;
    current.lastSeen = observation.time;
    current.wireSeen = wire ? std::optional<Time>(observation.time) : previousWire;
    current.conflict = kind == EventKind::Conflict;
    current.gone = false;
    keep(observation, current, true);
}

// No usable entry in this run, so the store's memory decides. A station it saw recently at this
// address makes no event, which keeps a restart from telling every known station anew.
void Classifier::first(const Observation& observation, const std::string& key, std::vector<StationEvent>& events)
{
    const std::string mac = observation.mac.colonText();
    const std::string address = observation.address.text();
    // The store has to be asked before keep() at the end writes this sighting, or the station
    // would find itself there.
    const std::vector<Holder> holders = store_->holders(address, observation.interface);
    Current& current = current_[key];
    current = Current{};
    current.mac = observation.mac;
    current.lastSeen = observation.time;
    current.ifindex = observation.ifindex;
    current.interface = observation.interface;
    current.address = observation.address;
    if (observation.source == Source::Wire)
        current.wireSeen = observation.time;
    std::optional<StationEvent> event;
    if (!holders.empty() && holders[0].mac != mac) {
        const std::optional<platform::rtnl::MacAddress> old = platform::rtnl::MacAddress::parse(holders[0].mac);
        // Taken over from the store so that change() can recognise a flip-flop back to this MAC
        // later in the run.
        current.previous = old;
        current.previousSeen = holders[0].lastSeen;
        // holders[0] is read as the address's latest MAC and holders[1] as the one before it. If
        // the store has B then A, and A is seen within the window of its own last time there, it
        // is a flip-flop.
        const bool flipFlop = holders.size() > 1 && holders[1].mac == mac
                              && observation.time - holders[1].lastSeen <= settings_.flipFlopWindow;
        const bool grouped = settings_.randomized == RandomizedMacs::Group && randomizedMac(observation.mac) && old
                             && randomizedMac(*old);
        if (!grouped) {
            event = eventOf(flipFlop ? EventKind::FlipFlop : EventKind::Changed, observation);
            event->oldMac = old;
        }
    } else if (!store_->knowsMac(mac)) {
        event = eventOf(EventKind::New, observation);
    } else if (const std::optional<Time> seen = store_->lastSeen(mac, address, observation.interface); !seen) {
        // The MAC is known, but not at this address on this interface.
        event = eventOf(EventKind::NewAddress, observation);
    } else if (observation.time - *seen >= settings_.returnedAfter) {
        event = eventOf(EventKind::Returned, observation);
        event->lastSeen = seen;
    }
    if (event)
        events.push_back(std::move(*event));
    keep(observation, current, true);
}

void Classifier::expire(Time now, std::vector<StationEvent>& events)
{
    // With 0, gone is told by observe() when the kernel removes the entry, not by time.
    if (!settings_.goneAfter || settings_.goneAfter->count() == 0)
        return;
    for (auto& [key, current] : current_) {
        // Exactly goneAfter of silence is enough. The gone flag keeps later calls from telling the
        // same absence again.
        if (current.gone || current.bogon || now - current.lastSeen < *settings_.goneAfter)
            continue;
        current.gone = true;
        Observation seen;
        // The event bears the time it was noticed; lastSeen below holds when the station was
        // really last there.
        seen.time = now;
        seen.ifindex = current.ifindex;
        seen.interface = current.interface;
        seen.address = current.address;
        seen.mac = current.mac;
        StationEvent event = eventOf(EventKind::Gone, seen);
        event.lastSeen = current.lastSeen;
        events.push_back(std::move(event));
    }
}

}  // namespace stations
