// The schema and its migrations, and the statements a watch runs for each event.
#include "cli/stations/station_db.h"

#include "cli/stations/event_time.h"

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
    // 2: randomized MACs marked (those kept before are marked from their MAC: a locally
    // administered unicast one has 2, 6, a or e as its second digit), the events' names, vendors
    // and sources, and the indexes that pruning by age reads.
    "ALTER TABLE stations ADD COLUMN randomized INTEGER NOT NULL DEFAULT 0;"
    "UPDATE stations SET randomized=1 WHERE substr(mac, 2, 1) IN ('2', '6', 'a', 'e');"
    "ALTER TABLE events ADD COLUMN name TEXT;"
    "ALTER TABLE events ADD COLUMN vendor TEXT;"
    "ALTER TABLE events ADD COLUMN randomized INTEGER NOT NULL DEFAULT 0;"
    "UPDATE events SET randomized=1 WHERE substr(mac, 2, 1) IN ('2', '6', 'a', 'e');"
    "ALTER TABLE events ADD COLUMN source TEXT;"
    "ALTER TABLE events ADD COLUMN last_seen TEXT;"
    "CREATE INDEX stations_by_last_seen ON stations(last_seen);"
    "CREATE INDEX events_by_time ON events(time);",
};

// With the watch waking at least every 200 ms, an event is committed within a second.
constexpr std::chrono::milliseconds kCommitEvery{800};

// The version a database says it has, refused when it is newer than this program's.
std::optional<std::int64_t> schemaVersion(sqlite3* connection, const std::string& path, std::string& problem)
{
    // SQLite keeps user_version in the file's header and gives 0 for a file that never set it.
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

const char* schemaStep(int from)
{
    return from >= 0 && from < StationDb::kSchemaVersion ? kMigrations[static_cast<std::size_t>(from)] : nullptr;
}

// Returns the station rows first, by first_seen, then the event rows by id, told apart by
// record.event; the two are not merged by time. key is compared as text, so it has to be spelled
// as the database stores it. nullopt means that problem was set, an empty vector that nothing
// matched.
std::optional<std::vector<HistoryRecord>> readHistory(const std::string& path, const std::string& key,
                                                      std::string& problem)
{
    sqlite3* opened = nullptr;
    const int status = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Owned before the status is looked at, because sqlite3_open_v2 can hand back a connection
    // that needs closing even when it fails. Only when it could not allocate one is opened null,
    // and then sqlite3_errstr supplies the text.
    const Connection connection(opened);
    if (status != SQLITE_OK) {
        problem = path + ": " + (opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(status));
        return std::nullopt;
    }
    sqlite3* c = connection.get();
    // The file may be another user's: nothing in its schema runs with this one's rights.
    sqlite3_db_config(c, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // One read transaction, so that the stations and the events are of the same commit.
    if (std::optional<std::string> error = execute(c, "BEGIN")) {
        problem = path + ": " + *error;
        return std::nullopt;
    }
    // A plain BEGIN takes its snapshot at the first read, which is this one, so the version
    // checked here is that of the rows read below.
    const std::optional<std::int64_t> version = schemaVersion(c, path, problem);
    if (!version)
        return std::nullopt;
    std::vector<HistoryRecord> records;
    // Version 0 has no tables, so the queries below would not prepare; it counts as an empty
    // history, not as a problem.
    if (*version == 0)
        return records;
    // The connection is read-only and cannot migrate, and the queries name columns that older
    // versions lack, such as randomized.
    if (*version < StationDb::kSchemaVersion) {
        problem = path + " has schema version " + std::to_string(*version) + ": a watch brings it to version "
                  + std::to_string(StationDb::kSchemaVersion) + " when it opens it";
        return std::nullopt;
    }
    Statement stations(c,
                       "SELECT first_seen, last_seen, mac, address, interface, vendor, name, randomized FROM stations"
                       " WHERE mac=?1 OR address=?1 ORDER BY first_seen, mac, address, interface");
    // old_mac is matched too, so asking for a MAC also finds the events that name it only as the
    // old one.
    Statement events(c,
                     "SELECT time, event, mac, address, interface, old_mac, vendor, name, randomized FROM events"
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
        if (!stations.isNull(6))
            record.name = stations.text(6);
        record.randomized = stations.integer(7) != 0;
    }
    // step carries the outcome of both loops: if reading the stations failed, the events are
    // skipped and the check after them reports the error. Rows read before an error are dropped
    // with it.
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
            if (!events.isNull(6))
                record.vendor = events.text(6);
            if (!events.isNull(7))
                record.name = events.text(7);
            record.randomized = events.integer(8) != 0;
        }
    }
    if (step != SQLITE_DONE) {
        problem = path + ": " + sqlite3_errmsg(c);
        return std::nullopt;
    }
    return records;
}

// The first problem stays, and later ones do not replace it. Once it is set, the reads return
// nothing, begin() refuses further writes and commitDue reports it.
void StationDb::fail(const char* what)
{
    if (!problem_)
        problem_ = std::string(what) + ": " + sqlite3_errmsg(connection_.get());
}

// Takes the file's lock, opens the connection, migrates inside one transaction and prepares the
// statements last. Every failure sets problem and returns null; dropping db then closes the
// connection, which rolls back an unfinished migration.
std::unique_ptr<StationDb> StationDb::open(const std::string& path, std::string& problem)
{
    std::unique_ptr<StationDb> db(new StationDb);
    // The lock is an explicit one on the file, so that a second watch knows at once rather than
    // waiting on SQLite's own locks at its first write. Made readable by the group, as the umask
    // lets it (the service's group reads the history); SQLite gives the -wal and -shm files the
    // database's mode.
    db->lock_ = platform::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0640));
    if (!db->lock_.valid()) {
        problem = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The lock lasts as long as the descriptor, so lock_ is kept in the object. Closing it early
    // would also drop SQLite's own locks on the file, since POSIX locks go when the process closes
    // any descriptor of it.
    if (::flock(db->lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        problem = errno == EWOULDBLOCK ? path + " is in use by another watch" : path + ": " + std::strerror(errno);
        return nullptr;
    }
    sqlite3* connection = nullptr;
    // SQLITE_OPEN_CREATE is not needed: the open above has already made the file, with its mode,
    // and SQLite takes an empty file as an empty database.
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
    // synchronous is set before BEGIN because SQLite does not change it inside a transaction.
    // IMMEDIATE takes the write lock before the version is read, so no other connection can change
    // the schema between that reading and the steps.
    if (std::optional<std::string> error = execute(c, "PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE")) {
        problem = path + ": " + *error;
        return nullptr;
    }
    const std::optional<std::int64_t> version = schemaVersion(c, path, problem);
    if (!version)
        return nullptr;
    // An empty file runs step 0 and then step 1, a version 1 database starts at step 1, and a
    // current one runs none.
    for (std::int64_t at = *version; at < kSchemaVersion; ++at) {
        if (std::optional<std::string> error = execute(c, kMigrations[static_cast<std::size_t>(at)])) {
            problem = path + ": cannot bring the schema from version " + std::to_string(at) + ": " + *error;
            return nullptr;
        }
    }
    // The version is committed together with the tables it describes, so a run killed halfway
    // leaves the old schema with its old number, and the next open starts again from there.
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
    if (std::optional<std::string> error = execute(c, setVersion.c_str())) {
        problem = path + ": " + *error;
        return nullptr;
    }
    // Prepared after the migration, since the statements name tables and columns it creates.
    // last_seen is sorted as text, which works because formatTime writes a fixed width.
    db->holders_ = Statement(c, "SELECT mac, last_seen FROM stations WHERE address=?1 AND interface=?2"
                                " ORDER BY last_seen DESC LIMIT 2");
    db->hasMac_ = Statement(c, "SELECT 1 FROM stations WHERE mac=?1 LIMIT 1");
    db->lastSeen_ = Statement(c, "SELECT last_seen FROM stations WHERE mac=?1 AND address=?2 AND interface=?3");
    // ?4 fills both times of a new row; on a conflict first_seen and randomized stay as they were.
    // A stored 06:52:24.123Z beats a late sighting of 06:52:23.900Z, and a sighting without name
    // or vendor keeps the known ones.
    db->upsert_ = Statement(c,
                            "INSERT INTO stations(mac, address, interface, first_seen, last_seen, name, vendor, randomized)"
                            " VALUES(?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7) ON CONFLICT(mac, address, interface) DO UPDATE SET"
                            " last_seen=max(last_seen, excluded.last_seen), name=coalesce(excluded.name, name),"
                            " vendor=coalesce(excluded.vendor, vendor)");
    db->addEvent_ = Statement(c,
                              "INSERT INTO events(time, event, mac, address, interface, old_mac, name, vendor,"
                              " randomized, source, last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    db->name_ = Statement(c, "UPDATE stations SET name=?4 WHERE mac=?1 AND address=?2 AND interface=?3");
    for (const Statement* statement :
         {&db->holders_, &db->hasMac_, &db->lastSeen_, &db->upsert_, &db->addEvent_, &db->name_}) {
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

std::vector<Holder> StationDb::holders(const std::string& address, const std::string& interface)
{
    std::vector<Holder> found;
    if (problem_)
        return found;
    holders_.bind(1, address);
    holders_.bind(2, interface);
    int step = SQLITE_ROW;
    // Reads on this connection see its own uncommitted rows, so a sighting just kept counts
    // already. A row whose time does not parse is passed over.
    while ((step = holders_.step()) == SQLITE_ROW) {
        if (const std::optional<Time> time = parseTime(holders_.text(1)))
            found.push_back({holders_.text(0), *time});
    }
    if (step != SQLITE_DONE)
        fail("cannot read the stations");
    // Ends the read and readies the statement: SQLite refuses a bind on one that has been stepped
    // and not reset.
    holders_.reset();
    return found;
}

bool StationDb::knowsMac(const std::string& mac)
{
    if (problem_)
        return false;
    hasMac_.bind(1, mac);
    const int step = hasMac_.step();
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail("cannot read the stations");
    hasMac_.reset();
    return step == SQLITE_ROW;
}

// nullopt covers a station never kept, a time that does not parse and a failed read alike; of
// these, just the failed read sets problem_.
std::optional<Time> StationDb::lastSeen(const std::string& mac, const std::string& address, const std::string& interface)
{
    if (problem_)
        return std::nullopt;
    lastSeen_.bind(1, mac);
    lastSeen_.bind(2, address);
    lastSeen_.bind(3, interface);
    std::optional<Time> seen;
    const int step = lastSeen_.step();
    if (step == SQLITE_ROW)
        seen = parseTime(lastSeen_.text(0));
    else if (step != SQLITE_DONE)
        fail("cannot read the stations");
    lastSeen_.reset();
    return seen;
}

// Opens the transaction that the following writes share, so that a burst costs one commit. began_
// is set only when it opens: later writes do not push the commit back.
bool StationDb::begin()
{
    if (problem_)
        return false;
    if (inTransaction_)
        return true;
    if (std::optional<std::string> error = execute(connection_.get(), "BEGIN IMMEDIATE")) {
        problem_ = *error;
        return false;
    }
    inTransaction_ = true;
    began_ = std::chrono::steady_clock::now();
    return true;
}

void StationDb::keep(const Sighting& sighting)
{
    if (!begin())
        return;
    upsert_.bind(1, sighting.mac);
    upsert_.bind(2, sighting.address);
    upsert_.bind(3, sighting.interface);
    upsert_.bind(4, formatTime(sighting.time));
    upsert_.bindOptional(5, sighting.name);
    upsert_.bindOptional(6, sighting.vendor);
    upsert_.bind(7, std::int64_t{sighting.randomized});
    const int kept = upsert_.step();
    upsert_.reset();
    if (kept != SQLITE_DONE)
        fail("cannot keep a station");
}

void StationDb::record(const StationEvent& event)
{
    if (event.kind == EventKind::Resync || !begin())
        return;
    addEvent_.bind(1, formatTime(event.time));
    addEvent_.bind(2, std::string_view(eventName(event.kind)));
    addEvent_.bind(3, event.mac.colonText());
    addEvent_.bind(4, event.address.text());
    addEvent_.bind(5, event.interface);
    addEvent_.bindOptional(6, event.oldMac ? std::optional<std::string>(event.oldMac->colonText()) : std::nullopt);
    addEvent_.bindOptional(7, event.name);
    addEvent_.bindOptional(8, event.vendor);
    addEvent_.bind(9, std::int64_t{event.randomized});
    addEvent_.bind(10, std::string_view(sourceName(event.source)));
    addEvent_.bindOptional(11, event.lastSeen ? std::optional<std::string>(formatTime(*event.lastSeen)) : std::nullopt);
    const int added = addEvent_.step();
    addEvent_.reset();
    if (added != SQLITE_DONE) {
        fail("cannot keep an event");
        return;
    }
    // The station's row gets the name too, replacing an earlier one. The UPDATE makes no row, so
    // without an earlier keep() of the station it changes nothing and still ends in SQLITE_DONE.
    if (!event.name || event.kind == EventKind::Gone)
        return;
    name_.bind(1, event.mac.colonText());
    name_.bind(2, event.address.text());
    name_.bind(3, event.interface);
    name_.bind(4, std::string_view(*event.name));
    const int named = name_.step();
    name_.reset();
    if (named != SQLITE_DONE)
        fail("cannot keep a station's name");
}

// Deletes rows strictly older than before; one of exactly that time stays. The deletes join the
// open transaction and last only once commitDue commits it.
void StationDb::prune(Time before)
{
    if (!begin())
        return;
    Statement stations(connection_.get(), "DELETE FROM stations WHERE last_seen < ?1");
    Statement events(connection_.get(), "DELETE FROM events WHERE time < ?1");
    const std::string text = formatTime(before);
    for (Statement* statement : {&stations, &events}) {
        if (!statement->valid()) {
            fail("cannot prune");
            return;
        }
        statement->bind(1, std::string_view(text));
        if (statement->step() != SQLITE_DONE) {
            fail("cannot prune");
            return;
        }
    }
}

std::optional<std::string> StationDb::commitDue(bool now)
{
    // Comes before the commit, so a transaction in which a write failed is not committed.
    if (problem_)
        return problem_;
    // With kCommitEvery at 800 ms, a transaction begun at 0 is left alone at 600 and committed at
    // 800; now skips the wait, as the destructor needs.
    if (!inTransaction_ || (!now && std::chrono::steady_clock::now() - began_ < kCommitEvery))
        return std::nullopt;
    inTransaction_ = false;
    // A failed COMMIT can leave the transaction open, so it is rolled back; the writes gathered in
    // it are lost, and problem_ stops further ones.
    if (std::optional<std::string> error = execute(connection_.get(), "COMMIT")) {
        (void)execute(connection_.get(), "ROLLBACK");
        problem_ = error;
        return error;
    }
    return std::nullopt;
}

}  // namespace stations
