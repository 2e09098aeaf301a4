// The schema and its migrations, and the statements a watch runs for each event.
#include "cli/stations/station_db.h"

#include <fcntl.h>
#include <sys/file.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace stations {
namespace {

// migrations[v] brings a database from version v to v + 1; version 0 is an empty file.
constexpr std::array<const char*, StationDb::kSchemaVersion> kMigrations = {
    "CREATE TABLE stations("
    " mac TEXT NOT NULL, address TEXT NOT NULL, interface TEXT NOT NULL,"
    " first_seen TEXT NOT NULL, last_seen TEXT NOT NULL, name TEXT, vendor TEXT,"
    " PRIMARY KEY (mac, address, interface)) WITHOUT ROWID;"
    "CREATE INDEX stations_by_address ON stations(address, interface, last_seen);"
    "CREATE TABLE events("
    " id INTEGER PRIMARY KEY, time TEXT NOT NULL, event TEXT NOT NULL,"
    " mac TEXT NOT NULL, address TEXT NOT NULL, interface TEXT NOT NULL, old_mac TEXT);"
    "CREATE INDEX events_by_mac ON events(mac);"
    "CREATE INDEX events_by_address ON events(address);",
};

// With the watch waking at least every 200 ms, an event is committed within a second.
constexpr std::chrono::milliseconds kCommitEvery{800};

// The version a database says it has, refused when it is newer than this program's.
std::optional<std::int64_t> schemaVersion(sqlite3* connection, const std::string& path, std::string& problem)
{
    Statement query(connection, "PRAGMA user_version");
    if (!query.valid() || query.step() != SQLITE_ROW) {
        problem = path + ": " + sqlite3_errmsg(connection);
        return std::nullopt;
    }
    const std::int64_t version = query.integer(0);
    if (version > StationDb::kSchemaVersion || version < 0) {
        problem = path + " has schema version " + std::to_string(version) + ", which this program (version "
                  + std::to_string(StationDb::kSchemaVersion) + ") does not know: a newer one made it";
        return std::nullopt;
    }
    return version;
}

}  // namespace

std::optional<std::vector<HistoryRecord>> readHistory(const std::string& path, const std::string& key,
                                                      std::string& problem)
{
    sqlite3* opened = nullptr;
    const int status = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    const Connection connection(opened);
    if (status != SQLITE_OK) {
        problem = path + ": " + (opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(status));
        return std::nullopt;
    }
    sqlite3* c = connection.get();
    // One read transaction, so that the stations and the events are of the same commit.
    if (std::optional<std::string> error = execute(c, "BEGIN")) {
        problem = path + ": " + *error;
        return std::nullopt;
    }
    const std::optional<std::int64_t> version = schemaVersion(c, path, problem);
    if (!version)
        return std::nullopt;
    std::vector<HistoryRecord> records;
    if (*version == 0)
        return records;
    Statement stations(c,
                       "SELECT first_seen, last_seen, mac, address, interface, vendor FROM stations"
                       " WHERE mac=?1 OR address=?1 ORDER BY first_seen, mac, address, interface");
    Statement events(c,
                     "SELECT time, event, mac, address, interface, old_mac FROM events"
                     " WHERE mac=?1 OR address=?1 OR old_mac=?1 ORDER BY id");
    if (!stations.valid() || !events.valid()) {
        problem = path + ": " + sqlite3_errmsg(c);
        return std::nullopt;
    }
    stations.bind(1, key);
    int step = SQLITE_ROW;
    while ((step = stations.step()) == SQLITE_ROW) {
        HistoryRecord& record = records.emplace_back();
        record.time = stations.text(0);
        record.lastSeen = stations.text(1);
        record.mac = stations.text(2);
        record.address = stations.text(3);
        record.interface = stations.text(4);
        if (!stations.isNull(5))
            record.vendor = stations.text(5);
    }
    if (step == SQLITE_DONE) {
        events.bind(1, key);
        while ((step = events.step()) == SQLITE_ROW) {
            HistoryRecord& record = records.emplace_back();
            record.event = true;
            record.time = events.text(0);
            record.kind = events.text(1);
            record.mac = events.text(2);
            record.address = events.text(3);
            record.interface = events.text(4);
            if (!events.isNull(5))
                record.oldMac = events.text(5);
        }
    }
    if (step != SQLITE_DONE) {
        problem = path + ": " + sqlite3_errmsg(c);
        return std::nullopt;
    }
    return records;
}

std::optional<std::string> StationDb::failure(const char* what) const
{
    return std::string(what) + ": " + sqlite3_errmsg(connection_.get());
}

std::unique_ptr<StationDb> StationDb::open(const std::string& path, std::string& problem)
{
    std::unique_ptr<StationDb> db(new StationDb);
    // The lock is an explicit one on the file, so that a second watch knows at once rather than
    // waiting on SQLite's own locks at its first write.
    db->lock_ = platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!db->lock_.valid()) {
        problem = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(db->lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        problem = errno == EWOULDBLOCK ? path + " is in use by another watch" : path + ": " + std::strerror(errno);
        return nullptr;
    }
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    db->connection_.reset(connection);
    if (opened != SQLITE_OK) {
        problem = path + ": " + (connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(opened));
        return nullptr;
    }
    sqlite3* c = db->connection_.get();
    // WAL lets --history read while the watch writes; NORMAL still keeps every commit through a
    // killed process (only a crash of the system may lose the last ones).
    Statement journal(c, "PRAGMA journal_mode=WAL");
    if (!journal.valid() || journal.step() != SQLITE_ROW || journal.text(0) != "wal") {
        problem = path + ": " + sqlite3_errmsg(c);
        return nullptr;
    }
    journal = Statement();
    if (std::optional<std::string> error = execute(c, "PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE")) {
        problem = path + ": " + *error;
        return nullptr;
    }
    const std::optional<std::int64_t> version = schemaVersion(c, path, problem);
    if (!version)
        return nullptr;
    for (std::int64_t at = *version; at < kSchemaVersion; ++at) {
        if (std::optional<std::string> error = execute(c, kMigrations[static_cast<std::size_t>(at)])) {
            problem = path + ": cannot bring the schema from version " + std::to_string(at) + ": " + *error;
            return nullptr;
        }
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
    if (std::optional<std::string> error = execute(c, setVersion.c_str())) {
        problem = path + ": " + *error;
        return nullptr;
    }
    db->lastAt_ = Statement(c, "SELECT mac FROM stations WHERE address=?1 AND interface=?2 ORDER BY last_seen DESC LIMIT 1");
    db->hasMac_ = Statement(c, "SELECT 1 FROM stations WHERE mac=?1 LIMIT 1");
    db->hasStation_ = Statement(c, "SELECT 1 FROM stations WHERE mac=?1 AND address=?2 AND interface=?3");
    db->upsert_ = Statement(c,
                            "INSERT INTO stations(mac, address, interface, first_seen, last_seen, name, vendor)"
                            " VALUES(?1, ?2, ?3, ?4, ?4, ?5, ?6) ON CONFLICT(mac, address, interface) DO UPDATE SET"
                            " last_seen=excluded.last_seen, name=coalesce(excluded.name, name),"
                            " vendor=coalesce(excluded.vendor, vendor)");
    db->addEvent_ = Statement(c,
                              "INSERT INTO events(time, event, mac, address, interface, old_mac)"
                              " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (const Statement* statement : {&db->lastAt_, &db->hasMac_, &db->hasStation_, &db->upsert_, &db->addEvent_}) {
        if (!statement->valid()) {
            problem = path + ": " + sqlite3_errmsg(c);
            return nullptr;
        }
    }
    return db;
}

StationDb::~StationDb()
{
    // A failure here was the disk's; nothing is left to tell it to.
    (void)commitDue(true);
}

Judgement StationDb::judge(const Sighting& sighting)
{
    Judgement judgement;
    lastAt_.bind(1, sighting.address);
    lastAt_.bind(2, sighting.interface);
    if (lastAt_.step() == SQLITE_ROW && lastAt_.text(0) != sighting.mac) {
        judgement = {Verdict::Changed, lastAt_.text(0)};
    }
    lastAt_.reset();
    if (judgement.verdict == Verdict::Changed)
        return judgement;
    hasMac_.bind(1, sighting.mac);
    const bool macKnown = hasMac_.step() == SQLITE_ROW;
    hasMac_.reset();
    if (!macKnown)
        return {Verdict::New, {}};
    hasStation_.bind(1, sighting.mac);
    hasStation_.bind(2, sighting.address);
    hasStation_.bind(3, sighting.interface);
    const bool stationKnown = hasStation_.step() == SQLITE_ROW;
    hasStation_.reset();
    return {stationKnown ? Verdict::Known : Verdict::NewAddress, {}};
}

std::optional<std::string> StationDb::record(const Sighting& sighting, std::string_view event,
                                             const std::optional<std::string>& oldMac)
{
    if (!inTransaction_) {
        if (std::optional<std::string> error = execute(connection_.get(), "BEGIN IMMEDIATE"))
            return error;
        inTransaction_ = true;
        began_ = std::chrono::steady_clock::now();
    }
    upsert_.bind(1, sighting.mac);
    upsert_.bind(2, sighting.address);
    upsert_.bind(3, sighting.interface);
    upsert_.bind(4, sighting.time);
    upsert_.bindOptional(5, sighting.name);
    upsert_.bindOptional(6, sighting.vendor);
    const int kept = upsert_.step();
    upsert_.reset();
    if (kept != SQLITE_DONE)
        return failure("cannot keep a station");
    if (event.empty())
        return std::nullopt;
    addEvent_.bind(1, sighting.time);
    addEvent_.bind(2, event);
    addEvent_.bind(3, sighting.mac);
    addEvent_.bind(4, sighting.address);
    addEvent_.bind(5, sighting.interface);
    addEvent_.bindOptional(6, oldMac);
    const int added = addEvent_.step();
    addEvent_.reset();
    if (added != SQLITE_DONE)
        return failure("cannot keep an event");
    return std::nullopt;
}

std::optional<std::string> StationDb::commitDue(bool now)
{
    if (!inTransaction_ || (!now && std::chrono::steady_clock::now() - began_ < kCommitEvery))
        return std::nullopt;
    inTransaction_ = false;
    if (std::optional<std::string> error = execute(connection_.get(), "COMMIT")) {
        (void)execute(connection_.get(), "ROLLBACK");
        return error;
    }
    return std::nullopt;
}

}  // namespace stations
