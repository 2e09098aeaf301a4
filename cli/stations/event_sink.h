// Where the watch's events go: each sink takes every event told, in order, and decides on its own
// what it keeps (the printer its --events and mutes, the database all of them).
#pragma once

#include "cli/stations/station_event.h"

#include <vector>

namespace stations {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void deliver(const StationEvent& event) = 0;
    // After a batch of events: the moment to write out or commit what was gathered.
    virtual void flush() {}
};

using EventSinks = std::vector<EventSink*>;

}  // namespace stations
