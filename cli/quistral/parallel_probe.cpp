// The probe: the kernel resolves every target side by side, and its notifications say when.
#include "cli/quistral/parallel_probe.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/target_sweep.h"

#include <linux/neighbour.h>

#include <string>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;
using platform::rtnl::Neighbour;

std::string seconds(std::chrono::milliseconds timeout)
{
    const long long ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros of the fraction: for 1050 ms the remainder 50
        // becomes "1050", then "050", then "05", so the text is "1.05 s". The remainder is not 0
        // here, so the trimming loop stops at a non-zero digit.
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// An entry can settle without giving an address; whatever outcome takeNeighbour left is then
// replaced by NoAnswer, with the entry's state in the text.
void answer(const Neighbour& neighbour, HostAnswer& answer)
{
    takeNeighbour(neighbour, answer);
    if (answer.outcome != Outcome::Found) {
        answer.outcome = Outcome::NoAnswer;
        answer.error = "no answer to the probe (" + stateWords(neighbour.state) + ")";
    }
}

// Each target is asked on the link of its entry; an answer is an entry that has settled there.
class ProbeTargets final : public SweepTargets {
public:
    ProbeTargets(platform::rtnl::RouteSocket& socket, std::vector<ProbeTarget>& targets)
        : socket_(socket), targets_(targets), answered_(targets.size(), false)
    {
    }

    [[nodiscard]] bool answered(std::size_t target) const { return answered_[target]; }

    std::optional<TargetKey> next() override
    {
        // Only looks at the target: next_ moves in send(), which must therefore follow before the
        // next target can be seen.
        if (next_ == targets_.size())
            return std::nullopt;
        return keyOf(targets_[next_]);
    }

    SendOutcome send(const TargetKey&) override
    {
        ProbeTarget& target = targets_[next_];
        std::optional<std::string> problem = sendDiscardDatagram(target.address);
        if (!problem) {
            ++next_;
            return SendOutcome::Sent;
        }
        // Marked as answered so that neither a later notification nor the closing loop of
        // probeAll() overwrites the send error.
        answered_[next_++] = true;
        target.answer->outcome = Outcome::NoAnswer;
        target.answer->error = std::move(*problem);
        return SendOutcome::Done;
    }

    void take(const Neighbour& neighbour, TargetSweep& sweep) override
    {
        if (!neighbour.settled())
            return;
        const TargetKey key{neighbour.address, neighbour.ifindex};
        if (!sweep.waiting(key))
            return;
        // No break at the first match: the same address on the same link may be listed twice, and
        // one entry answers both.
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (!answered_[i] && keyOf(targets_[i]) == key) {
                answer(neighbour, *targets_[i].answer);
                answered_[i] = true;
            }
        }
        sweep.settle(key);
    }

    // Some notifications were dropped, perhaps the very answers waited for: ask for each entry.
    std::optional<NetlinkError> resync(TargetSweep& sweep) override
    {
        // Collected first, because take() settles keys in the sweep whose waiting targets are
        // being walked.
        std::vector<Neighbour> entries;
        for (const auto& [key, deadline] : sweep.waitingTargets()) {
            std::optional<Neighbour> entry;
            // A read that fails or finds no entry leaves the target waiting instead of ending the
            // sweep for the others.
            if (!socket_.getNeighbour(key.address, key.ifindex, entry) && entry)
                entries.push_back(*entry);
        }
        for (const Neighbour& entry : entries)
            take(entry, sweep);
        return std::nullopt;
    }

    // Nothing to record: the target stays unanswered, and probeAll() words that after the run.
    void expired(const TargetKey&) override {}

private:
    // The link is part of the key, so one address on two interfaces makes two separate targets.
    static TargetKey keyOf(const ProbeTarget& target) { return {target.address.address, target.ifindex}; }

    platform::rtnl::RouteSocket& socket_;
    std::vector<ProbeTarget>& targets_;
    std::size_t next_ = 0;
    // Runs parallel to targets_ by index, so that vector must keep its size and order during the
    // sweep.
    std::vector<bool> answered_;
};

}  // namespace

void probeAll(platform::rtnl::RouteSocket& socket, std::vector<ProbeTarget>& targets, std::chrono::milliseconds timeout)
{
    if (targets.empty())
        return;
    ProbeTargets probe(socket, targets);
    // Every datagram at once, and one wait for all of them.
    SweepPace pace;
    pace.wait = timeout;
    // Fixed before the first datagram goes out, so time spent sending counts against timeout.
    pace.end = SweepClock::now() + timeout;
    TargetSweep sweep(probe, pace);
    const std::optional<NetlinkError> error = sweep.run();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (probe.answered(i))
            continue;
        ProbeTarget& target = targets[i];
        // A failed sweep marks only the targets still open; answers that came before the failure
        // stand.
        if (error) {
            target.answer->outcome = Outcome::SystemFailure;
            target.answer->error = platform::rtnl::describe(*error);
        } else {
            target.answer->outcome = Outcome::NoAnswer;
            target.answer->error = "no answer to the probe within " + seconds(timeout);
        }
    }
}

}  // namespace quistral
