// Each program is started with posix_spawn in a process group of its own, its stdin a pipe that
// already holds the event's JSON (so that writing it can never wait), its output a pipe read in the
// watch's own poll, and its end seen through a pidfd: nothing here blocks the watch.
#include "cli/quistral/event_hook.h"

#include "cli/common/standard_streams.h"
#include "cli/quistral/event_fields.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quistral {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram = "quistral-cli";
// What is told of one run's output; the rest is read and dropped, so that the program never waits.
constexpr std::size_t kOutputLimit = 4096;
// The longest unfinished line kept in Child::partial; beyond this, readOutput tells what it has
// without waiting for the newline.
constexpr std::size_t kLineLimit = 256;
// The whole environment a program gets besides the event: nothing of the watch's own.
constexpr const char* kSearchPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// si_status has two meanings: the exit status after CLD_EXITED, otherwise the number of the signal
// that ended the program. So a 9 reads as "exited with status 9" or as "was killed by signal 9".
std::string describeStatus(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED)
        return "exited with status " + std::to_string(info.si_status);
    return "was killed by signal " + std::to_string(info.si_status) + " (" + strsignal(info.si_status) + ")";
}

// Ties the two spawn objects to a scope, so that both early and normal returns from start destroy
// them. Copying is disabled because two copies would destroy the same objects twice.
struct SpawnAttributes {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
    SpawnAttributes()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnAttributes()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

// The renderer is built from schema_ and json_, so the header must go on declaring both before
// renderer_: members are constructed in the order of declaration, and destroyed in reverse.
EventHooks::EventHooks(HookSettings settings, cli::Schema schema)
    : settings_(std::move(settings)), schema_(schema), json_(stdout),
      renderer_(cli::makeRenderer(cli::Format::JsonLines, schema_, json_))
{
}

EventHooks::~EventHooks()
{
    // Waiting events count as dropped, and the queue is emptied before the wait below; otherwise
    // tend would start them as the running programs end.
    if (!queue_.empty())
        dropped_ += queue_.size();
    queue_.clear();
    // Each is killed at its own limit at the latest.
    while (!children_.empty())
        waitBeside({}, Clock::now() + 100ms);
    // With the largest time point as now, tend takes each cool-down as ended and tells its held
    // events, and reports dropped_ whatever the state of the queue.
    tend(Clock::time_point::max());
    json_.discardPending();
}

// Turns the row into strings the job owns, so that it can wait in the queue while the caller
// refills the row for the next event. The shared JSON buffer is emptied afterwards, so the next
// job starts from nothing.
EventHooks::Job EventHooks::prepare(cli::Row row)
{
    Job job;
    job.environment = eventFields(schema_, row);
    job.environment.emplace_back(kSearchPath);
    renderer_->write(row);
    job.json = std::move(json_.text());
    json_.discardPending();
    return job;
}

void EventHooks::run(cli::Row row, std::string_view mac)
{
    const Clock::time_point now = Clock::now();
    // Comes first so that an ended cool-down is removed before the lookup, and so that jobs
    // already queued take free places ahead of this event.
    tend(now);
    if (settings_.cooldown.count() > 0) {
        // An event within the cool-down is counted and does not prolong it. Events without a MAC
        // share the entry of the empty key. A cooldown of zero skips all this.
        const auto found = cooling_.find(mac);
        if (found != cooling_.end()) {
            ++found->second.held;
            return;
        }
        cooling_.emplace(std::string(mac), Cooling{now + settings_.cooldown, 0});
    }
    if (children_.size() < settings_.jobs) {
        start(prepare(row));
    } else if (queue_.size() < settings_.queue) {
        queue_.push_back(prepare(row));
    } else {
        ++dropped_;
    }
}

// Starts one job, or tells why not and lets it go: a failed job is not put back in the queue. The
// descriptors are owned from the moment they exist, so an early return closes them.
void EventHooks::start(Job job)
{
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        cli::writeMessage(kProgram, std::string("cannot make a pipe for a hook: ") + std::strerror(errno));
        return;
    }
    platform::UniqueFd inputRead(input[0]);
    platform::UniqueFd inputWrite(input[1]);
    if (::pipe2(output, O_CLOEXEC | O_NONBLOCK) != 0) {
        cli::writeMessage(kProgram, std::string("cannot make a pipe for a hook: ") + std::strerror(errno));
        return;
    }
    platform::UniqueFd outputRead(output[0]);
    // Our copy of the write end closes when start returns; while it is open, readOutput cannot see
    // the end of the output.
    platform::UniqueFd outputWrite(output[1]);
    // A pipe holds 64 KiB; an event is far less, so this write is whole and never waits.
    (void)::fcntl(inputWrite.get(), F_SETFL, O_NONBLOCK);
    if (::write(inputWrite.get(), job.json.data(), job.json.size()) != static_cast<ssize_t>(job.json.size())) {
        cli::writeMessage(kProgram, std::string("cannot give a hook its event: ") + std::strerror(errno));
        return;
    }
    // Once our write end is closed, the program reads the JSON and then end of file. Left open, it
    // would keep a program that reads stdin to its end waiting until the time limit.
    inputWrite.reset();

    SpawnAttributes spawn;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // An attribute set below counts only if its flag is given here. Process group 0 means a new
    // group numbered like the child's pid, which is what kill(-pid) relies on. The empty mask and
    // the default actions matter because blocked and ignored signals would otherwise be inherited
    // across exec.
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    // The actions run in this order in the child. dup2 gives copies without close-on-exec, so 0, 1
    // and 2 survive the exec, and everything from 3 up is then closed.
    posix_spawn_file_actions_adddup2(&spawn.actions, inputRead.get(), 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, outputWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, outputWrite.get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);

    std::vector<char*> environment;
    // The pointers lead into job.environment, which must stay unchanged until posix_spawn has
    // returned; the null pointer after them ends the list.
    for (std::string& variable : job.environment)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = settings_.program;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so errno is not consulted here.
    const int error = posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv, environment.data());
    if (error != 0) {
        // A missing program is told once, not at every event.
        if (spawnError_ != error)
            cli::writeMessage(kProgram, settings_.program, std::string("cannot run the hook: ") + std::strerror(error));
        // Remembered until a start succeeds: ENOENT at ten events in a row gives one message,
        // while a different error, or the same one after a success, is told again.
        spawnError_ = error;
        return;
    }
    spawnError_.reset();
    auto child = std::make_unique<Child>();
    child->pid = pid;
    child->deadline = Clock::now() + settings_.limit;
    child->output = std::move(outputRead);
    // The child is not reaped before this, so its pid cannot name another process yet.
    child->pidfd = platform::UniqueFd(::pidfd_open(pid, 0));
    // Without a pidfd the program's end could not be polled, so it is killed with its group and
    // waited for at once, which leaves no zombie and no entry in children_.
    if (!child->pidfd) {
        cli::writeMessage(kProgram, settings_.program, std::string("cannot follow the hook: ") + std::strerror(errno));
        ::kill(-pid, SIGKILL);
        siginfo_t info{};
        (void)::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
        return;
    }
    children_.push_back(std::move(child));
}

// Counts the line and its newline towards the limit, and the line that reaches it is replaced by
// one notice. With lines of 255 bytes, each counts 256: fifteen are shown (3840), the sixteenth
// makes 4096 and gives the notice, and later ones are dropped silently.
void EventHooks::logLine(Child& child, std::string_view line)
{
    if (child.logged >= kOutputLimit)
        return;
    child.logged += line.size() + 1;
    const std::string subject = settings_.program + " [" + std::to_string(child.pid) + "]";
    if (child.logged >= kOutputLimit) {
        cli::writeMessage(kProgram, subject, "more output than " + std::to_string(kOutputLimit) + " bytes: the rest is not shown");
        return;
    }
    cli::writeMessage(kProgram, subject, line);
}

// Reads until the pipe is empty or ended, telling whole lines and keeping the rest in partial:
// "a\nbc" tells "a" and keeps "bc", and a following "d\n" tells "bcd". With all set, an empty pipe
// counts as the end, so the unfinished line is told and the pipe closed.
void EventHooks::readOutput(Child& child, bool all)
{
    if (!child.output)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(child.output.get(), buffer, sizeof buffer);
        if (got > 0) {
            child.partial.append(buffer, static_cast<std::size_t>(got));
            std::size_t from = 0;
            for (std::size_t end; (end = child.partial.find('\n', from)) != std::string::npos; from = end + 1)
                logLine(child, std::string_view(child.partial).substr(from, end - from));
            child.partial.erase(0, from);
            // Keeps partial bounded for a program that never writes a newline; the text is then
            // told in pieces.
            if (child.partial.size() > kLineLimit) {
                logLine(child, child.partial);
                child.partial.clear();
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // At the end, or when the program is gone (what it left running may hold the pipe open).
        if (got == 0 || (got < 0 && errno != EAGAIN) || all) {
            if (!child.partial.empty())
                logLine(child, child.partial);
            child.partial.clear();
            child.output.reset();
        }
        return;
    }
}

void EventHooks::reap(Child& child)
{
    siginfo_t info{};
    // With WNOHANG, waitid also succeeds when the program has not ended; si_pid is then 0, and the
    // child stays as it is.
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child.pidfd.get()), &info, WEXITED | WNOHANG) != 0
        || info.si_pid == 0)
        return;
    // The last output is told before the status. The closed pidfd is the mark by which tend
    // removes the child, so it must not be reset before waitid has reaped it.
    readOutput(child, true);
    child.pidfd.reset();
    // Our own kill was already told by tend, so it is not repeated. A program that exited by
    // itself just before the signal still has its non-zero status told.
    const bool killedByUs = child.killed && info.si_code != CLD_EXITED && info.si_status == SIGKILL;
    if (!killedByUs && !(info.si_code == CLD_EXITED && info.si_status == 0))
        cli::writeMessage(kProgram, settings_.program + " [" + std::to_string(child.pid) + "]", describeStatus(info));
}

// The upkeep between events: kills what is over its limit, removes reaped children, fills free
// places from the queue, then tells drops and ended cool-downs. The order matters, since a removed
// child frees a place for the queue. A killed child keeps its place until reap has seen its end.
void EventHooks::tend(Clock::time_point now)
{
    for (const std::unique_ptr<Child>& child : children_) {
        if (!child->killed && now >= child->deadline) {
            child->killed = true;
            cli::writeMessage(kProgram, settings_.program + " [" + std::to_string(child->pid) + "]",
                              "still running after " + std::to_string(settings_.limit.count()) + " ms: killed");
            // The whole group, so that what a script started goes too.
            ::kill(-child->pid, SIGKILL);
            (void)::pidfd_send_signal(child->pidfd.get(), SIGKILL, nullptr, 0);
        }
    }
    std::erase_if(children_, [](const std::unique_ptr<Child>& child) { return !child->pidfd; });
    // A start that fails adds no child, so the loop goes straight on to the next job.
    while (!queue_.empty() && children_.size() < settings_.jobs) {
        start(std::move(queue_.front()));
        queue_.pop_front();
    }
    // Drops are told once the queue has room again, so that a burst gives one message with its
    // total instead of one for each event.
    if (dropped_ != 0 && (queue_.size() < settings_.queue || now == Clock::time_point::max())) {
        cli::writeMessage(kProgram, settings_.program,
                          std::to_string(dropped_) + " events ran no hook: " + std::to_string(settings_.jobs)
                              + " were running and " + std::to_string(settings_.queue) + " waiting");
        dropped_ = 0;
    }
    for (auto at = cooling_.begin(); at != cooling_.end();) {
        if (now < at->second.until) {
            ++at;
            continue;
        }
        if (at->second.held != 0)
            cli::writeMessage(kProgram, settings_.program,
                              std::to_string(at->second.held) + " more events of "
                                  + (at->first.empty() ? std::string("no MAC") : at->first) + " within "
                                  + std::to_string(settings_.cooldown.count()) + " ms of the last run ran no hook");
        at = cooling_.erase(at);
    }
}

// The poll list holds the caller's descriptors first, then one or two entries for each child, with
// owners running parallel to that second part. With two of theirs and one child, waits_[2] is its
// pidfd and waits_[3] its output, and owners[0] and owners[1] both point to it.
void EventHooks::waitBeside(std::span<pollfd> theirs, Clock::time_point deadline)
{
    for (;;) {
        waits_.assign(theirs.begin(), theirs.end());
        std::vector<Child*> owners;
        Clock::time_point wake = deadline;
        for (const std::unique_ptr<Child>& child : children_) {
            // A killed child's deadline has passed already; counting it would make poll return at
            // once, over and over, until the child is reaped.
            if (!child->killed)
                wake = std::min(wake, child->deadline);
            waits_.push_back({child->pidfd.get(), POLLIN, 0});
            owners.push_back(child.get());
            if (child->output) {
                waits_.push_back({child->output.get(), POLLIN, 0});
                owners.push_back(child.get());
            }
        }
        for (const auto& [mac, cooling] : cooling_)
            wake = std::min(wake, cooling.until);
        const Clock::time_point now = Clock::now();
        // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the time is reached.
        // The cap of 60000 keeps the value within an int; a longer wait just takes more rounds.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration::zero()));
        const int ready = ::poll(waits_.data(), waits_.size(), static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR) {
            cli::writeMessage(kProgram, std::string("cannot wait: ") + std::strerror(errno));
            return;
        }
        bool theirsReady = false;
        for (std::size_t n = 0; n < theirs.size(); ++n) {
            // The caller's revents are cleared when poll reports nothing, so that no old result is
            // taken for a new one.
            theirs[n].revents = ready > 0 ? waits_[n].revents : 0;
            theirsReady = theirsReady || theirs[n].revents != 0;
        }
        if (ready > 0) {
            for (std::size_t n = theirs.size(); n < waits_.size(); ++n) {
                if (waits_[n].revents == 0)
                    continue;
                // The pointers stay valid through this loop because children are removed only in
                // tend, after it. If reap has just closed a child's output, readOutput returns at
                // once for its second entry.
                Child& child = *owners[n - theirs.size()];
                if (waits_[n].fd == child.pidfd.get())
                    reap(child);
                else
                    readOutput(child, false);
            }
        }
        tend(Clock::now());
        // A signal (a stop request) ends the wait as it ends any poll.
        if (theirsReady || ready < 0 || Clock::now() >= deadline)
            return;
    }
}

}  // namespace quistral
