// The station database: every (MAC, address, interface) a watch has seen, when it was first and
// last seen, its name and vendor, and the events told about it. One watch writes it at a time.
#pragma once

#include "cli/stations/sqlite_handles.h"
#include "platform/fd/unique_fd.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

struct Sighting {
    std::string mac;  // colon text, lower case
    std::string address;
    std::string interface;
    std::string time;  // 2026-12-26T06:52:24.123Z: the text sorts as the time does
    std::optional<std::string> name;
    std::optional<std::string> vendor;
};

enum class Verdict {
    Known,       // this MAC at this address on this interface was seen before
    New,         // the MAC was never seen
    NewAddress,  // the MAC was seen, not at this address on this interface
    Changed,     // the address was last seen on this interface at another MAC
};

struct Judgement {
    Verdict verdict = Verdict::Known;
    std::string oldMac;  // Changed: the MAC the address had
};

// One line of what the database knows about a MAC or an address: a station (MAC, address,
// interface, first and last seen) or an event told about one.
struct HistoryRecord {
    bool event = false;
    std::string time;      // a station: first seen
    std::string lastSeen;  // a station
    std::string kind;      // an event: new, new-address, changed, gone
    std::string mac;
    std::string address;
    std::string interface;
    std::optional<std::string> oldMac;  // a change
    std::optional<std::string> vendor;  // a station
};

// Reads the database at path as it is committed, beside a watch that writes it: the stations and
// the events of key (a MAC's colon text or an address's text), a MAC's as old MAC too, oldest
// first. nullopt with problem set when it cannot be read.
[[nodiscard]] std::optional<std::vector<HistoryRecord>> readHistory(const std::string& path, const std::string& key,
                                                                    std::string& problem);

class StationDb {
public:
    static constexpr int kSchemaVersion = 1;

    // Opens, or makes, the database at path for this writer alone: a lock on the file that a
    // second watch finds, WAL, and the schema brought up to this version (one that a newer program
    // made is refused). Null with problem set, in words, when it cannot be used.
    [[nodiscard]] static std::unique_ptr<StationDb> open(const std::string& path, std::string& problem);

    // Commits what is not committed yet.
    ~StationDb();
    StationDb(const StationDb&) = delete;
    StationDb& operator=(const StationDb&) = delete;

    // What the database knew of the sighting before it.
    [[nodiscard]] Judgement judge(const Sighting& sighting);

    // Keeps the sighting, and the event told about it (empty: none; oldMac for a change), in the
    // transaction under way. nullopt, or why the database failed.
    [[nodiscard]] std::optional<std::string> record(const Sighting& sighting, std::string_view event,
                                                    const std::optional<std::string>& oldMac);

    // Commits the transaction under way once a second has passed since it began (now: at once).
    [[nodiscard]] std::optional<std::string> commitDue(bool now = false);

private:
    StationDb() = default;
    [[nodiscard]] std::optional<std::string> failure(const char* what) const;

    platform::UniqueFd lock_;  // declared first: released after the connection is closed
    Connection connection_;
    Statement lastAt_;
    Statement hasMac_;
    Statement hasStation_;
    Statement upsert_;
    Statement addEvent_;
    bool inTransaction_ = false;
    std::chrono::steady_clock::time_point began_;
};

}  // namespace stations
