// The probe: the kernel resolves every target side by side, and its notifications say when.
#include "cli/quistral/parallel_probe.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/host_lookup.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <linux/neighbour.h>

#include <string>

namespace quistral {
namespace {

using Clock = std::chrono::steady_clock;
using platform::rtnl::NetlinkError;
using platform::rtnl::Neighbour;

// Resolves many neighbours in one wait. probeAll sends each target a datagram and keeps those sent
// in a waiting list; a settled notification that matches a target fills its HostAnswer through
// answer and takes it off the list. The loop ends when the list is empty or the shared deadline
// passes, and what is left is reported as unanswered. Results go out only through each target's
// answer pointer, which must not be null.
std::string seconds(std::chrono::milliseconds timeout)
{
    const long long ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 2050 ms leaves 50, "1050" becomes "050", then "05",
        // and the text is "2.05 s". The trimming stops in time because the remainder is not 0.
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// Called only with settled entries, so an entry that takeNeighbour does not count as Found is
// final and becomes NoAnswer.
void answer(const Neighbour& neighbour, HostAnswer& answer)
{
    takeNeighbour(neighbour, answer);
    if (answer.outcome != Outcome::Found) {
        answer.outcome = Outcome::NoAnswer;
        answer.error = "no answer to the probe (" + stateWords(neighbour.state) + ")";
    }
}

// The interface counts too, since the same link-local address can exist on several links.
bool matches(const ProbeTarget& target, const Neighbour& neighbour)
{
    return neighbour.address == target.address.address && neighbour.ifindex == target.ifindex;
}

}  // namespace

void probeAll(platform::rtnl::RouteSocket& socket, std::vector<ProbeTarget>& targets, std::chrono::milliseconds timeout)
{
    if (targets.empty())
        return;
    platform::rtnl::NeighbourMonitor monitor;
    // Subscribed before the datagrams leave, so that no answer can come first.
    if (std::optional<NetlinkError> error = monitor.open()) {
        for (ProbeTarget& target : targets) {
            target.answer->outcome = Outcome::SystemFailure;
            target.answer->error = platform::rtnl::describe(*error);
        }
        return;
    }
    // Points into targets, which must not grow or move while this list is in use.
    std::vector<ProbeTarget*> waiting;
    for (ProbeTarget& target : targets) {
        if (std::optional<std::string> problem = sendDiscardDatagram(target.address)) {
            target.answer->outcome = Outcome::NoAnswer;
            target.answer->error = *problem;
            continue;
        }
        waiting.push_back(&target);
    }
    // Taken after the last datagram, so the time spent sending a long list does not shorten the
    // wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<platform::rtnl::NeighbourChange> changes;
    while (!waiting.empty() && Clock::now() < deadline) {
        changes.clear();
        bool overrun = false;
        if (std::optional<NetlinkError> error = monitor.receive(deadline, changes, overrun)) {
            // Targets already answered keep their answers; only those still waiting get the
            // failure.
            for (ProbeTarget* target : waiting) {
                target->answer->outcome = Outcome::SystemFailure;
                target->answer->error = platform::rtnl::describe(*error);
            }
            return;
        }
        for (const platform::rtnl::NeighbourChange& change : changes) {
            // An entry still being resolved or just removed says nothing final, so its target goes
            // on waiting.
            if (change.removed || !change.neighbour.settled())
                continue;
            // Goes through the whole list because two targets may name the same address and
            // interface, and one notification then answers both.
            std::erase_if(waiting, [&](ProbeTarget* target) {
                if (!matches(*target, change.neighbour))
                    return false;
                answer(change.neighbour, *target->answer);
                return true;
            });
        }
        if (!overrun)
            continue;
        // Some notifications were dropped, perhaps the very answers waited for: ask for each entry.
        std::erase_if(waiting, [&](ProbeTarget* target) {
            std::optional<Neighbour> entry;
            // An error, a missing entry or an unsettled one leaves the target waiting for a later
            // notification or the deadline.
            if (socket.getNeighbour(target->address.address, target->ifindex, entry) || !entry || !entry->settled())
                return false;
            answer(*entry, *target->answer);
            return true;
        });
    }
    for (ProbeTarget* target : waiting) {
        target->answer->outcome = Outcome::NoAnswer;
        target->answer->error = "no answer to the probe within " + seconds(timeout);
    }
}

}  // namespace quistral
