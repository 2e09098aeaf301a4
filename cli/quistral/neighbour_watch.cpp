// What a notification means depends on what the entry held before, so the watch keeps every entry's
// last MAC; a lost notification is made good by comparing a fresh dump with that memory.
#include "cli/quistral/neighbour_watch.h"

#include <sys/socket.h>

#include <algorithm>
#include <set>

namespace quistral {
namespace {

using platform::rtnl::Neighbour;
using platform::rtnl::NetlinkError;

}  // namespace

bool NeighbourWatch::wanted(const Neighbour& neighbour) const
{
    const int family = neighbour.address.family;
    // Bridge forwarding entries come on the same group; they are not neighbours of an address.
    if (family != AF_INET && family != AF_INET6)
        return false;
    return family_ == AF_UNSPEC || family == family_;
}

std::vector<Neighbour> NeighbourWatch::hosts() const
{
    std::vector<Neighbour> found;
    for (const auto& [key, known] : known_) {
        if (known.host)
            found.push_back(known.entry);
    }
    return found;
}

std::optional<NetlinkError> NeighbourWatch::start()
{
    if (std::optional<NetlinkError> error = monitor_.open(platform::rtnl::NeighbourMonitor::Links::Followed,
                                                                  platform::rtnl::RouteSocket::Room::Most))
        return error;
    if (std::optional<NetlinkError> error = readLinks())
        return error;
    return readTable(nullptr);
}

std::optional<NetlinkError> NeighbourWatch::readLinks()
{
    std::vector<platform::rtnl::Link> links;
    if (std::optional<NetlinkError> error =
            socket_.dumpLinks(links, platform::rtnl::RouteSocket::WirelessLinks::AsReported))
        return error;
    links_.clear();
    for (platform::rtnl::Link& link : links)
        links_[link.index] = std::move(link);
    return std::nullopt;
}

std::string NeighbourWatch::interfaceName(std::uint32_t ifindex) const
{
    const auto found = links_.find(ifindex);
    return found != links_.end() ? found->second.name : "[" + std::to_string(ifindex) + "]";
}

// Events are about hosts, as the table lists them (Neighbour::isHost): an entry that holds no MAC
// makes none of its own, a failure included. A host's entry keeps its last MAC while it holds
// none, so that its removal says which host went and another MAC later is a change.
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
        if (found->second.host)
            events.push_back({WatchEventKind::Gone, found->second.entry, {}});
        known_.erase(found);
        return;
    }
    if (found == known_.end()) {
        Known& now = known_[key];
        now.entry = entry;
        now.host = entry.isHost();
        if (now.host)
            events.push_back({WatchEventKind::New, entry, {}});
        return;
    }
    Known& known = found->second;
    if (entry.isHost()) {
        if (!known.host)
            events.push_back({WatchEventKind::New, entry, {}});
        else if (!(known.entry.linkAddress == entry.linkAddress))
            events.push_back({WatchEventKind::Changed, entry, known.entry.linkAddress});
        else
            events.push_back({WatchEventKind::Seen, entry, {}});
        known.entry = entry;
        known.host = true;
        return;
    }
    if (!known.host) {
        known.entry = entry;
        return;
    }
    const platform::rtnl::MacAddress last = known.entry.linkAddress;
    known.entry = entry;
    known.entry.hasLinkAddress = true;
    known.entry.linkAddress = last;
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
            known.host = entry.isHost();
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
        if (at->second.host)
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
    linkChanges_.clear();
    bool overrun = false;
    if (std::optional<NetlinkError> error = monitor_.receive(deadline, changes_, linkChanges_, overrun))
        return error;
    for (platform::rtnl::LinkChange& change : linkChanges_) {
        if (change.removed)
            links_.erase(change.link.index);
        else
            links_[change.link.index] = std::move(change.link);
    }
    // Changes read before the overrun are older than the dump; they are taken first.
    for (const platform::rtnl::NeighbourChange& change : changes_)
        take(change, events);
    if (overrun) {
        if (std::optional<NetlinkError> error = readLinks())
            return error;
        return readTable(&events);
    }
    return std::nullopt;
}

}  // namespace quistral
