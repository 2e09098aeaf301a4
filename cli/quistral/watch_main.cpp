// quistral-cli-watch: the watch and the history of its database, a program of its own so that SQLite is loaded only by it and the
// one-host path of quistral-cli keeps its start-up. quistral-cli runs it with its own command line.
#include "cli/common/cache_folder.h"
#include "cli/common/output_buffer.h"
#include "cli/common/replace_file.h"
#include "cli/common/settings_file.h"
#include "cli/common/standard_streams.h"
#include "cli/common/vendor_registry.h"
#include "cli/common/vendor_text.h"
#include "cli/quistral/history_mode.h"
#include "cli/quistral/journal_sink.h"
#include "cli/quistral/options.h"
#include "cli/quistral/watch_mode.h"
#include "cli/stations/arpwatch_import.h"
#include "cli/stations/station_db.h"
#include "cli/stations/watch_config.h"
#include "platform/packet/raw_sockets.h"
#include "platform/rtnl/route_socket.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kFailure = 2;
constexpr const char* kProgram = "quistral-cli";
constexpr unsigned kStateFolderMode = 0700;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The database --db names, or the user's own (its folders made when missing); kept, as the vendor
// index is, only in folders of the user's that nobody else can write. Empty, with problem set,
// when there is none to use.
std::string stationPath(const quistral::Options& options, std::string& problem)
{
    std::string path;
    if (options.db) {
        path = *options.db;
        // A history only reads what it is pointed at (as sqlite3 would), so that the members of
        // the service's group read its database in a folder of the service's own.
        if (!options.history) {
            const std::string folder = folderOf(path);
            problem = cli::cacheFolderProblem(folder, folder);
        }
    } else {
        const cli::UserCache state = cli::userFolder("XDG_STATE_HOME", ".local/state");
        problem = state.problem;
        if (problem.empty()) {
            if (const int error = cli::makeFolders(state.folder, kStateFolderMode))
                problem = state.folder + ": " + std::strerror(error);
            path = state.folder + "/stations.db";
        }
    }
    return problem.empty() ? path : std::string();
}

// Null, said once, when there is no database to use.
std::unique_ptr<stations::StationDb> openStations(const quistral::Options& options)
{
    if (options.noDb)
        return nullptr;
    std::string problem;
    const std::string path = stationPath(options, problem);
    std::unique_ptr<stations::StationDb> db;
    if (problem.empty())
        db = stations::StationDb::open(path, problem);
    if (!db)
        cli::writeMessage(kProgram, "warning: no station database (" + problem + "): watching without one");
    return db;
}

// The settings file's, then the command line's; nullopt after saying what is wrong, each line.
std::optional<stations::WatchConfig> watchConfig(const quistral::Options& options)
{
    stations::WatchConfig config;
    const std::string path = options.config ? *options.config : stations::userWatchConfigPath();
    std::vector<std::string> problems;
    if (!path.empty())
        problems = stations::readWatchConfig(path, options.config.has_value(), config);
    for (const auto& [key, value] : options.watchSettings) {
        if (std::optional<std::string> problem = stations::applyWatchSetting(config, key, value))
            problems.push_back("--" + key + ": " + *problem);
    }
    for (const std::string& problem : problems)
        cli::writeMessage(kProgram, problem);
    if (!problems.empty())
        return std::nullopt;
    return config;
}

// Exit status 0 when every line was taken, 1 when some were refused (each said), 2 when the file
// or the database cannot be used.
int importArpwatch(const quistral::Options& options, const std::string& file)
{
    // arpwatch keeps a line of about 60 bytes a station: 64 MiB is a million stations.
    constexpr std::size_t kMaxArpDat = std::size_t{64} << 20;
    const cli::SettingsFile read = cli::readSettingsFile(file, kMaxArpDat);
    if (read.error != 0 || !read.regular) {
        cli::writeMessage(kProgram, file, read.error != 0 ? std::strerror(read.error) : "not a regular file");
        return kFailure;
    }
    std::string problem;
    const std::string path = stationPath(options, problem);
    std::unique_ptr<stations::StationDb> db = path.empty() ? nullptr : stations::StationDb::open(path, problem);
    if (!db) {
        cli::writeMessage(kProgram, "no station database: " + problem);
        return kFailure;
    }
    const stations::ImportResult result = stations::importArpDat(read.text, file, *db);
    for (const std::string& refused : result.problems)
        cli::writeMessage(kProgram, refused);
    if (std::optional<std::string> failed = db->commitDue(true)) {
        cli::writeMessage(kProgram, "the station database failed: " + *failed);
        return kFailure;
    }
    cli::OutputBuffer out;
    out.text() += std::to_string(result.imported) + " stations imported, " + std::to_string(result.problems.size())
                  + " lines refused\n";
    if (!out.flush()) {
        cli::writeMessage(kProgram, std::string("cannot write the output: ") + std::strerror(out.error()));
        return kFailure;
    }
    return result.problems.empty() ? 0 : 1;
}

int run(int argc, char** argv)
{
    const quistral::Parsed parsed = quistral::parseOptions(argc, argv);
    if (parsed.outcome != quistral::ParseOutcome::Run
        || !(parsed.options.watch || parsed.options.history || parsed.options.importArpwatch)) {
        cli::writeMessage(kProgram, "the watch program runs only as quistral-cli -w, --history or --import-arpwatch");
        return kFailure;
    }
    const quistral::Options& options = parsed.options;
    // The sockets quistral-cli opened while it held CAP_NET_RAW, if it did.
    platform::packet::RawSockets raw = platform::packet::takeOverRawSockets();
    if (options.history) {
        std::string problem;
        const std::string path = stationPath(options, problem);
        if (path.empty()) {
            cli::writeMessage(kProgram, "no station database: " + problem);
            return kFailure;
        }
        cli::OutputBuffer out;
        const int status = quistral::runHistory(*options.history, path, options.format, out);
        if (!out.flush()) {
            cli::writeMessage(kProgram, std::string("cannot write the output: ") + std::strerror(out.error()));
            return kFailure;
        }
        return status;
    }
    if (options.importArpwatch)
        return importArpwatch(options, *options.importArpwatch);
    const std::optional<stations::WatchConfig> config = watchConfig(options);
    if (!config)
        return kFailure;
    platform::rtnl::RouteSocket socket;
    if (std::optional<platform::rtnl::NetlinkError> error = socket.open()) {
        cli::writeMessage(kProgram, platform::rtnl::describe(*error));
        return kFailure;
    }
    std::unique_ptr<cli::VendorRegistry> vendors;
    if (options.vendors)
        vendors = std::make_unique<cli::VendorRegistry>(options.vendorDirectory, options.vendorCache);
    cli::OutputBuffer out;
    quistral::WatchSettings settings;
    settings.family = options.family;
    settings.format = options.format;
    settings.count = options.count;
    settings.names = options.names;
    settings.classes = config->classes;
    settings.filter = config->filter;
    settings.journal = quistral::standardOutputIsJournal();
    if (const stations::HookConfig& hook = config->hook; hook.program)
        settings.hook = quistral::HookSettings{*hook.program, hook.timeout, hook.cooldown, hook.jobs, hook.queue};
    settings.retention = config->retention;
    std::optional<quistral::PassiveListener> passive;
    if (raw.packet.isOpen()) {
        passive.emplace(std::move(raw.packet));
        if (std::optional<platform::packet::PacketError> error = passive->start(options.family)) {
            cli::writeMessage(kProgram, "warning: no passive listening (" + platform::packet::describe(*error) + ")");
            passive.reset();
        }
    }
    if (options.verbose) {
        cli::writeMessage(kProgram, passive ? "watching the kernel's neighbour notifications and listening passively for"
                                              " ARP and neighbour discovery on every interface"
                                            : "watching the kernel's neighbour notifications only: no passive listening"
                                              " without CAP_NET_RAW");
    }
    const int status = quistral::runWatch(socket, settings, vendors.get(), openStations(options), out,
                                          passive ? &*passive : nullptr);
    if (vendors)
        cli::warnAboutVendorData(kProgram, options.vendorDirectory, *vendors);
    if (!out.flush()) {
        cli::writeMessage(kProgram, std::string("cannot write the output: ") + std::strerror(out.error()));
        return kFailure;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!cli::guardStandardDescriptors())
        return kFailure;
    return cli::statusAfterMessages(run(argc, argv));
}
