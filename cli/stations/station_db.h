// The station database: every (MAC, address, interface) a watch has seen, when it was first and
// last seen, its name and vendor, and the events told about it. One watch writes it at a time.
#pragma once

#include "cli/stations/sqlite_handles.h"
#include "cli/stations/station_store.h"
#include "platform/fd/unique_fd.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

// One line of what the database knows about a MAC or an address: a station (MAC, address,
// interface, first and last seen) or an event told about one.
struct HistoryRecord {
    bool event = false;
    std::string time;      // a station: first seen
    std::string lastSeen;  // a station
    std::string kind;      // an event: its name
    std::string mac;
    std::string address;
    std::string interface;
    std::optional<std::string> oldMac;  // a change
    std::optional<std::string> vendor;
    std::optional<std::string> name;
    bool randomized = false;
};

// Reads the database at path as it is committed, beside a watch that writes it: the stations and
// the events of key (a MAC's colon text or an address's text), a MAC's as old MAC too, oldest
// first. nullopt with problem set when it cannot be read.
[[nodiscard]] std::optional<std::vector<HistoryRecord>> readHistory(const std::string& path, const std::string& key,
                                                                    std::string& problem);

// The schema step from version `from` to from + 1, as every program of that version ran it: for
// the tests that make a database of an earlier version.
[[nodiscard]] const char* schemaStep(int from);

class StationDb final : public StationStore {
public:
    static constexpr int kSchemaVersion = 2;

    // Opens, or makes, the database at path for this writer alone: a lock on the file that a
    // second watch finds, WAL, and the schema brought up to this version (one that a newer program
    // made is refused). Null with problem set, in words, when it cannot be used.
    [[nodiscard]] static std::unique_ptr<StationDb> open(const std::string& path, std::string& problem);

    // Commits what is not committed yet.
    ~StationDb() override;
    StationDb(const StationDb&) = delete;
    StationDb& operator=(const StationDb&) = delete;

    [[nodiscard]] std::vector<Holder> holders(const std::string& address, const std::string& interface) override;
    [[nodiscard]] bool knowsMac(const std::string& mac) override;
    [[nodiscard]] std::optional<Time> lastSeen(const std::string& mac, const std::string& address,
                                              const std::string& interface) override;
    void keep(const Sighting& sighting) override;

    // Keeps an event told, in the transaction under way, and its name as the station's.
    void record(const StationEvent& event);

    // Drops the stations last seen before before, and the events told before it.
    void prune(Time before);

    // Why the database failed, once it has; every call after that does nothing.
    [[nodiscard]] const std::optional<std::string>& failed() const { return problem_; }

    // Commits the transaction under way once a second has passed since it began (now: at once).
    [[nodiscard]] std::optional<std::string> commitDue(bool now = false);

private:
    StationDb() = default;
    void fail(const char* what);
    [[nodiscard]] bool begin();

    platform::UniqueFd lock_;  // declared first: released after the connection is closed
    Connection connection_;
    Statement holders_;
    Statement hasMac_;
    Statement lastSeen_;
    Statement upsert_;
    Statement addEvent_;
    Statement name_;
    bool inTransaction_ = false;
    std::chrono::steady_clock::time_point began_;
    std::optional<std::string> problem_;
};

}  // namespace stations
