// What a notification means depends on what the entry held before, so the watch keeps every entry's
// last MAC; a lost notification is made good by comparing a fresh dump with that memory.
#include "cli/quistral/neighbour_watch.h"

#include <linux/neighbour.h>
#include <sys/socket.h>

#include <algorithm>
#include <set>

namespace quistral {
namespace {

using platform::rtnl::Neighbour;
using platform::rtnl::NetlinkError;

constexpr std::chrono::milliseconds kRemovalGrace{20};

bool holdsMac(const Neighbour& neighbour)
{
    return !(neighbour.state & (NUD_INCOMPLETE | NUD_FAILED)) && neighbour.hasLinkAddress
           && !neighbour.linkAddress.empty() && !neighbour.linkAddress.allZero();
}

}  // namespace

bool NeighbourWatch::wanted(const Neighbour& neighbour) const
{
    const int family = neighbour.address.family;
    // Bridge forwarding entries come on the same group; they are not neighbours of an address.
    if (family != AF_INET && family != AF_INET6)
        return false;
    // Entries of multicast groups (NOARP, a MAC made from the group) are no devices.
    const std::uint8_t first = neighbour.address.bytes[0];
    if ((family == AF_INET && (first & 0xf0) == 0xe0) || (family == AF_INET6 && first == 0xff))
        return false;
    return family_ == AF_UNSPEC || family == family_;
}

std::optional<NetlinkError> NeighbourWatch::start()
{
    if (std::optional<NetlinkError> error = monitor_.open())
        return error;
    return readTable(nullptr);
}

void NeighbourWatch::take(const platform::rtnl::NeighbourChange& change, std::vector<WatchEvent>& events)
{
    const Neighbour& entry = change.neighbour;
    if (!wanted(entry))
        return;
    const Key key{entry.address.family, entry.address.bytes, entry.ifindex};
    const auto found = known_.find(key);
    if (change.removed) {
        if (found == known_.end())
            return;
        const Known& was = found->second;
        if (was.failed || holdsMac(was.entry))
            events.push_back({WatchEventKind::Gone, was.entry, {}});
        known_.erase(found);
        return;
    }
    if (found == known_.end()) {
        Known& now = known_[key];
        now.entry = entry;
        if (holdsMac(entry)) {
            events.push_back({WatchEventKind::New, entry, {}});
        } else if (entry.state & NUD_FAILED) {
            now.failed = true;
            events.push_back({WatchEventKind::Failed, entry, {}});
        }
        return;
    }
    Known& known = found->second;
    if (holdsMac(entry)) {
        // The last MAC is kept through a failure, so that a device taking over the address is
        // seen as a change however it happened.
        const bool hadMac = known.entry.hasLinkAddress && !known.entry.linkAddress.empty()
                            && !known.entry.linkAddress.allZero();
        if (hadMac && !(known.entry.linkAddress == entry.linkAddress))
            events.push_back({WatchEventKind::Changed, entry, known.entry.linkAddress});
        else if (!hadMac || known.failed || !holdsMac(known.entry))
            events.push_back({WatchEventKind::New, entry, {}});
        known.entry = entry;
        known.failed = false;
        return;
    }
    if (entry.state & NUD_FAILED) {
        // A static entry is never resolved, so it cannot fail: it is being removed.
        const bool isStatic = (known.entry.state & (NUD_PERMANENT | NUD_NOARP)) != 0;
        if (!known.failed && !isStatic)
            events.push_back({WatchEventKind::Failed, entry, {}});
        known.failed = true;
    }
    // Keep the last MAC the entry held; the kernel's record of a failed entry may have none.
    if (holdsMac(known.entry) || (known.entry.hasLinkAddress && !known.entry.linkAddress.empty())) {
        const platform::rtnl::MacAddress last = known.entry.linkAddress;
        known.entry = entry;
        known.entry.hasLinkAddress = true;
        known.entry.linkAddress = last;
    } else {
        known.entry = entry;
    }
}

std::optional<NetlinkError> NeighbourWatch::readTable(std::vector<WatchEvent>* events)
{
    std::vector<Neighbour> table;
    if (std::optional<NetlinkError> error = socket_.dumpNeighbours(static_cast<std::uint8_t>(family_), table))
        return error;
    std::set<Key> present;
    std::vector<WatchEvent> found;
    for (const Neighbour& entry : table) {
        if (!wanted(entry))
            continue;
        present.insert(Key{entry.address.family, entry.address.bytes, entry.ifindex});
        if (events == nullptr) {
            Known& known = known_[Key{entry.address.family, entry.address.bytes, entry.ifindex}];
            known.entry = entry;
            known.failed = (entry.state & NUD_FAILED) != 0;
        } else {
            take({false, entry}, found);
        }
    }
    if (events == nullptr)
        return std::nullopt;
    for (auto at = known_.begin(); at != known_.end();) {
        if (present.count(at->first) != 0) {
            ++at;
            continue;
        }
        if (at->second.failed || holdsMac(at->second.entry))
            found.push_back({WatchEventKind::Gone, at->second.entry, {}});
        at = known_.erase(at);
    }
    events->push_back({WatchEventKind::Resync, {}, {}});
    events->insert(events->end(), found.begin(), found.end());
    return std::nullopt;
}

std::optional<NetlinkError> NeighbourWatch::next(std::chrono::steady_clock::time_point deadline,
                                                 std::vector<WatchEvent>& events)
{
    changes_.clear();
    bool overrun = false;
    if (std::optional<NetlinkError> error = monitor_.receive(deadline, changes_, overrun))
        return error;
    // A removal comes as a failure and then the removal; should the second not be queued yet,
    // a moment's wait lets it come.
    const bool failure = std::any_of(changes_.begin(), changes_.end(), [](const platform::rtnl::NeighbourChange& c) {
        return !c.removed && (c.neighbour.state & NUD_FAILED);
    });
    if (failure && !overrun) {
        if (std::optional<NetlinkError> error =
                monitor_.receive(std::chrono::steady_clock::now() + kRemovalGrace, changes_, overrun))
            return error;
    }
    // Removing an entry first marks it failed: that is no failure to resolve it, so a failure that
    // the same read removes is left out.
    std::set<Key> removed;
    for (const platform::rtnl::NeighbourChange& change : changes_) {
        if (change.removed)
            removed.insert(Key{change.neighbour.address.family, change.neighbour.address.bytes, change.neighbour.ifindex});
    }
    // Changes read before the overrun are older than the dump; they are taken first.
    for (const platform::rtnl::NeighbourChange& change : changes_) {
        const Neighbour& n = change.neighbour;
        if (!change.removed && (n.state & NUD_FAILED) && removed.count(Key{n.address.family, n.address.bytes, n.ifindex}))
            continue;
        take(change, events);
    }
    if (overrun)
        return readTable(&events);
    return std::nullopt;
}

}  // namespace quistral
