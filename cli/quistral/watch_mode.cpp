// The watch loop and its lines: one per event, with the time, the entry and its vendor; a changed MAC
// says so loudly, since that is how ARP spoofing shows.
#include "cli/quistral/watch_mode.h"

#include "cli/common/host_input.h"
#include "cli/common/neighbour_rows.h"
#include "cli/common/renderer.h"
#include "cli/common/standard_streams.h"
#include "cli/common/vendor_text.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/neighbour_watch.h"
#include "cli/quistral/stop_signals.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>

namespace quistral {
namespace {

// How often the loop looks at the stop flag while no notification comes.
constexpr std::chrono::milliseconds kStopCheck{200};

const char* kindName(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::New:
        return "new";
    case WatchEventKind::Changed:
        return "changed";
    case WatchEventKind::Gone:
        return "gone";
    case WatchEventKind::Resync:
        return "resync";
    }
    return "?";
}

// "2026-12-26T06:52:24.123Z"
std::string timestamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", std::string_view(text, n), now.tv_nsec / 1000000);
}

constexpr const char* kResyncText = "neighbour notifications were lost; the table was read again";
constexpr const char* kChangedText = "the MAC address of a known address changed (another device, or ARP spoofing)";

bool hasMac(const WatchEvent& event)
{
    return event.entry.hasLinkAddress && !event.entry.linkAddress.empty();
}

// The columns an event fills, for the text renderer to measure once: only these are shown.
void prototype(cli::NeighbourRow& row)
{
    using enum cli::NeighbourColumn;
    row.clear();
    row[Time] = cli::Value::ofText("2000-01-01T00:00:00.000Z");
    row[Event] = cli::Value::ofText("changed");
    row[Dst] = cli::Value::ofText("0.0.0.0");
    row[Lladdr] = cli::Value::ofText("00:00:00:00:00:00");
    row[StateText] = cli::Value::ofText("REACHABLE");
    row[Dev] = cli::Value::ofText("-");
    row[Note] = cli::Value::ofText("-");
}

void fill(const WatchEvent& event, const std::string& time, const std::string& dev,
          const cli::VendorRegistry::NameView& vendor, std::string& previous, std::string& note,
          cli::NeighbourRow& row)
{
    using enum cli::NeighbourColumn;
    row.clear();
    row[Time] = cli::Value::ofText(time);
    row[Event] = cli::Value::ofText(kindName(event.kind));
    if (event.kind == WatchEventKind::Resync) {
        row[Warning] = cli::Value::ofText(kResyncText);
        row[Note] = cli::Value::ofText(kResyncText);
        return;
    }
    const platform::rtnl::Neighbour& entry = event.entry;
    row.setAddress(entry.address);
    if (hasMac(event))
        row.setLinkAddress(entry.linkAddress, vendor);
    row.setDev(dev, entry.ifindex);
    row.setState(entry.state, entry.router());
    if (event.kind == WatchEventKind::Changed) {
        previous = event.previous.colonText();
        row[OldLladdr] = cli::Value::ofText(previous);
        row[Warning] = cli::Value::ofText(kChangedText);
        const cli::Value named = cli::vendorNote(vendor);
        note = (named.present() ? std::string(named.text) + " " : std::string()) + "(was " + event.previous.colonText()
               + ": " + kChangedText + ")";
        row[Note] = cli::Value::ofText(note);
    }
}

}  // namespace

int runWatch(platform::rtnl::RouteSocket& socket, const WatchSettings& settings, cli::VendorRegistry* vendors,
             cli::OutputBuffer& out)
{
    catchStopSignals();

    NeighbourWatch watch(socket, settings.family);
    if (std::optional<platform::rtnl::NetlinkError> error = watch.start()) {
        cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
        return 2;
    }
    const cli::Format format = settings.format == cli::Format::Json ? cli::Format::JsonLines : settings.format;
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, cli::neighbourSchema(), out);
    cli::NeighbourRow row;
    if (renderer->wantsMeasure()) {
        prototype(row);
        renderer->measure(row.row());
    }
    std::string previous;
    std::string note;
    std::uint64_t seen = 0;
    std::vector<WatchEvent> events;
    while (stopSignal() == 0) {
        events.clear();
        if (std::optional<platform::rtnl::NetlinkError> error =
                watch.next(std::chrono::steady_clock::now() + kStopCheck, events)) {
            cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
            return 2;
        }
        for (const WatchEvent& event : events) {
            cli::VendorRegistry::NameView vendor{cli::VendorStatus::NotApplicable, {}};
            if (vendors && hasMac(event))
                vendor = vendors->lookupName(event.entry.linkAddress);
            const std::string time = timestamp();
            const std::string dev = interfaceName(event.entry.ifindex);
            fill(event, time, dev, vendor, previous, note, row);
            renderer->write(row.row());
            if (event.kind != WatchEventKind::Resync && ++seen == settings.count)
                break;
        }
        // The caller says why, once, as after any other mode.
        if (!out.flush())
            return 2;
        if (settings.count != 0 && seen >= settings.count)
            break;
    }
    renderer->finish();
    return 0;
}

}  // namespace quistral
