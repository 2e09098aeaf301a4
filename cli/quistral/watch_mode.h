// quistral-cli --watch: the stations' events as lines of text, JSON or CSV until interrupted or counted.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/vendor_registry.h"
#include "cli/quistral/event_hook.h"
#include "cli/quistral/passive_listener.h"
#include "cli/stations/classifier.h"
#include "cli/stations/event_filter.h"
#include "cli/stations/station_db.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quistral {

struct WatchSettings {
    int family = 0;
    cli::Format format = cli::Format::Text;  // Json gives one object a line
    std::uint64_t count = 0;  // stop after this many events printed (resynchronisations not counted); 0: never
    stations::ClassifierSettings classes;
    stations::EventFilter filter;  // what is printed
    bool names = true;             // the reverse name of each station's address
    std::optional<std::chrono::milliseconds> retention;  // what is older is pruned from the database
    std::optional<HookSettings> hook;  // --exec: a program for each event printed
    bool journal = false;  // each event an entry of the journal, with its fields, instead of a line
};

// Runs until SIGINT, SIGTERM or the count; returns the exit status (0, or 2 after a failure, which
// it reports). Each event is written out as soon as it is known. vendors may be null; so may db,
// and a database that fails is told once and let go, the watch going on without it. passive,
// when there is one, adds what it sees on the wire to the kernel's notifications.
[[nodiscard]] int runWatch(platform::rtnl::RouteSocket& socket, const WatchSettings& settings,
                           cli::VendorRegistry* vendors, std::unique_ptr<stations::StationDb> db,
                           cli::OutputBuffer& out, PassiveListener* passive = nullptr);

}  // namespace quistral
