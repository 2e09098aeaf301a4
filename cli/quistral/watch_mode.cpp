// The watch loop: the kernel's neighbour notifications turned into observations, the classifier's
// events handed to each sink (the database keeps them all, the printer those asked for). With the
// station database, a station known from an earlier run is never new again.
#include "cli/quistral/watch_mode.h"

#include "cli/common/standard_streams.h"
#include "cli/quistral/event_printer.h"
#include "cli/quistral/neighbour_watch.h"
#include "cli/quistral/stop_signals.h"
#include "cli/stations/memory_store.h"
#include "cli/stations/name_lookups.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <span>

namespace quistral {
namespace {

using stations::EventKind;
using stations::StationEvent;

// How often the loop looks at the stop flag and the stations' absence while no notification comes.
constexpr std::chrono::milliseconds kStopCheck{200};
// The interfaces' subnets are read again for an interface they do not know at most this often.
constexpr std::chrono::seconds kSubnetsEvery{1};
// An event waits at most this long for its address's name, and the loop looks again this often.
constexpr std::chrono::seconds kNameWait{1};
constexpr std::chrono::milliseconds kNameCheck{10};
// With a retention, the database is pruned at start and then this often.
constexpr std::chrono::hours kPruneEvery{1};

// Events in the order told, each held until its address's name is known or its wait is over.
class NamingQueue {
public:
    explicit NamingQueue(stations::NameLookups* lookups) : lookups_(lookups) {}

    void push(std::vector<StationEvent>& events)
    {
        const auto until = std::chrono::steady_clock::now() + kNameWait;
        for (StationEvent& event : events) {
            held_.push_back({std::move(event), until});
            ready(held_.back());  // starts the lookup
        }
        events.clear();
    }

    // The events at the head that are ready (all, with now), in order.
    void release(std::vector<StationEvent>& out, bool now)
    {
        while (!held_.empty() && (now || ready(held_.front()))) {
            out.push_back(std::move(held_.front().event));
            held_.pop_front();
        }
    }
    [[nodiscard]] bool waiting() const { return !held_.empty(); }

private:
    struct Held {
        StationEvent event;
        std::chrono::steady_clock::time_point until;
        bool asked = false;
    };
    bool ready(Held& held)
    {
        if (!lookups_ || held.event.kind == EventKind::Resync || held.asked)
            return true;
        const platform::rtnl::IpAddress& address = held.event.address;
        const cli::HostAddress host{address, address.family == AF_INET6 && address.isLinkLocal() ? held.event.ifindex : 0};
        if (const std::optional<std::optional<std::string>> answer = lookups_->name(host)) {
            held.event.name = *answer;
            held.asked = true;
            return true;
        }
        return std::chrono::steady_clock::now() >= held.until;
    }

    stations::NameLookups* lookups_;
    std::deque<Held> held_;
};

// Every event, and nothing else, into the database.
class DatabaseSink final : public stations::EventSink {
public:
    explicit DatabaseSink(stations::StationDb*& db) : db_(db) {}
    void deliver(const StationEvent& event) override
    {
        if (db_)
            db_->record(event);
    }

private:
    stations::StationDb*& db_;
};

std::optional<stations::LinkSubnets> readSubnets(platform::rtnl::RouteSocket& socket)
{
    std::vector<platform::rtnl::Link> links;
    std::vector<platform::rtnl::InterfaceAddress> addresses;
    if (socket.dumpLinks(links) || socket.dumpAddresses(AF_UNSPEC, addresses))
        return std::nullopt;
    return stations::LinkSubnets(links, addresses);
}

stations::Observation observationOf(const WatchEvent& event, const NeighbourWatch& watch)
{
    stations::Observation observation;
    observation.source = stations::Source::Kernel;
    observation.time = stations::Clock::now();
    observation.ifindex = event.entry.ifindex;
    observation.interface = watch.interfaceName(event.entry.ifindex);
    observation.address = event.entry.address;
    observation.mac = event.entry.linkAddress;
    observation.removed = event.kind == WatchEventKind::Gone;
    observation.state = event.entry.state;
    observation.router = event.entry.router();
    return observation;
}

}  // namespace

int runWatch(platform::rtnl::RouteSocket& socket, const WatchSettings& settings, cli::VendorRegistry* vendors,
             std::unique_ptr<stations::StationDb> db, cli::OutputBuffer& out, PassiveListener* passive)
{
    catchStopSignals();

    NeighbourWatch watch(socket, settings.family);
    if (std::optional<platform::rtnl::NetlinkError> error = watch.start()) {
        cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
        return 2;
    }
    stations::MemoryStore memory;
    stations::StationDb* database = db.get();
    stations::Classifier classifier(settings.classes, database ? static_cast<stations::StationStore&>(*database)
                                                               : static_cast<stations::StationStore&>(memory));
    if (std::optional<stations::LinkSubnets> subnets = readSubnets(socket))
        classifier.setSubnets(std::move(*subnets));
    auto subnetsRead = std::chrono::steady_clock::now();
    if (vendors) {
        classifier.setVendors([vendors](const platform::rtnl::MacAddress& mac) -> std::optional<std::string> {
            const cli::VendorRegistry::NameView vendor = vendors->lookupName(mac);
            if (vendor.status != cli::VendorStatus::Found)
                return std::nullopt;
            return std::string(vendor.name);
        });
    }
    std::optional<EventHooks> hooks;
    if (settings.hook)
        hooks.emplace(*settings.hook, cli::neighbourSchema());
    EventPrinter printer(settings.format, out, vendors, settings.filter, settings.names, hooks ? &*hooks : nullptr,
                         settings.journal);
    DatabaseSink keeper(database);
    const stations::EventSinks sinks{&keeper, &printer};
    const auto dropDatabase = [&](const std::string& problem) {
        cli::writeMessage("quistral-cli",
                          "warning: the station database failed (" + problem + "): watching without it");
        classifier.setStore(memory);
        database = nullptr;
        db.reset();
    };

    std::optional<std::chrono::steady_clock::time_point> pruned;
    const auto pruneDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (!database || !settings.retention || (pruned && now - *pruned < kPruneEvery))
            return;
        database->prune(stations::Clock::now() - *settings.retention);
        pruned = now;
    };
    pruneDue();
    std::optional<stations::NameLookups> lookups;
    if (settings.names)
        lookups.emplace();
    NamingQueue naming(lookups ? &*lookups : nullptr);
    std::vector<StationEvent> told;
    std::vector<StationEvent> ready;
    // The hosts the table held at start are news only where the database says so; without one,
    // they are what the run knows from the start.
    for (const platform::rtnl::Neighbour& host : watch.hosts())
        classifier.observe(observationOf({WatchEventKind::New, host, {}}, watch), told);
    if (!database)
        told.clear();
    // Interfaces and their addresses come and go: the subnets are read again when a source names
    // an interface they do not know, or before an address is told a bogon by them.
    const auto readSubnetsFor = [&](std::optional<std::uint32_t> ifindex, const platform::rtnl::IpAddress& address) {
        const auto now = std::chrono::steady_clock::now();
        const bool stale = !ifindex || !classifier.subnets().knows(*ifindex) || classifier.subnets().bogon(*ifindex, address);
        if (stale && now - subnetsRead >= kSubnetsEvery) {
            if (std::optional<stations::LinkSubnets> subnets = readSubnets(socket))
                classifier.setSubnets(std::move(*subnets));
            subnetsRead = now;
        }
    };
    std::vector<WatchEvent> changes;
    std::vector<WireObservation> wire;
    for (bool first = true; stopSignal() == 0; first = false) {
        if (!first) {
            changes.clear();
            wire.clear();
            std::chrono::steady_clock::time_point deadline =
                std::chrono::steady_clock::now() + (naming.waiting() ? kNameCheck : kStopCheck);
            // The hooks are looked after while the watch waits, never waited for; the frames are
            // waited for beside the notifications.
            std::array<pollfd, 2> sources{pollfd{watch.fd(), POLLIN, 0}, pollfd{passive ? passive->fd() : -1, POLLIN, 0}};
            const std::span<pollfd> waited(sources.data(), passive ? 2 : 1);
            if (hooks) {
                hooks->waitBeside(waited, deadline);
                deadline = std::chrono::steady_clock::now();
            } else if (passive) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                (void)::poll(waited.data(), waited.size(), static_cast<int>(std::max<long long>(left.count(), 0)));
                deadline = std::chrono::steady_clock::now();
            }
            if (std::optional<platform::rtnl::NetlinkError> error = watch.next(deadline, changes)) {
                cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
                return 2;
            }
            if (passive) {
                if (std::optional<platform::packet::PacketError> error = passive->take(watch.links(), wire)) {
                    cli::writeMessage("quistral-cli", platform::packet::describe(*error));
                    return 2;
                }
            }
        }
        for (const WatchEvent& change : changes) {
            if (change.kind == WatchEventKind::Resync)
                readSubnetsFor(std::nullopt, {});
            else
                readSubnetsFor(change.entry.ifindex, change.entry.address);
            if (change.kind == WatchEventKind::Resync) {
                StationEvent resync;
                resync.kind = EventKind::Resync;
                resync.time = stations::Clock::now();
                told.push_back(resync);
                continue;
            }
            classifier.observe(observationOf(change, watch), told);
        }
        for (const WireObservation& seen : wire) {
            readSubnetsFor(seen.ifindex, seen.sighting.address);
            stations::Observation observation;
            observation.source = stations::Source::Wire;
            observation.time = stations::Clock::now();
            observation.ifindex = seen.ifindex;
            observation.interface = watch.interfaceName(seen.ifindex);
            observation.address = seen.sighting.address;
            observation.mac = seen.sighting.mac;
            classifier.observe(observation, told);
        }
        classifier.expire(stations::Clock::now(), told);
        naming.push(told);
        naming.release(ready, stopSignal() != 0);
        bool counted = false;
        for (const StationEvent& event : ready) {
            for (stations::EventSink* sink : sinks)
                sink->deliver(event);
            if (settings.count != 0 && printer.printed() >= settings.count) {
                counted = true;
                break;
            }
        }
        ready.clear();
        for (stations::EventSink* sink : sinks)
            sink->flush();
        pruneDue();
        // At most a second's events are lost when the watch is killed.
        if (database) {
            if (std::optional<std::string> problem = database->commitDue())
                dropDatabase(*problem);
        }
        // The caller says why, once, as after any other mode.
        if (!out.flush())
            return 2;
        if (counted)
            break;
    }
    // What still waited for a name when the watch was stopped.
    if (printer.printed() < settings.count || settings.count == 0) {
        naming.release(ready, true);
        for (const StationEvent& event : ready) {
            for (stations::EventSink* sink : sinks)
                sink->deliver(event);
            if (settings.count != 0 && printer.printed() >= settings.count)
                break;
        }
        (void)out.flush();
    }
    printer.finish();
    if (database) {
        if (std::optional<std::string> problem = database->commitDue(true))
            dropDatabase(*problem);
    }
    return 0;
}

}  // namespace quistral
