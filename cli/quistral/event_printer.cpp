/*
 * Turns the station events that pass the filter into neighbour rows and hands each row to its
 * outputs. Ordinary events and warnings share one path: deliver fills row_ and builds the note,
 * then emit renders the row and passes it on to the journal and the hooks where these are in use.
 * A lost-notifications event takes a shorter way with just time, event, warning and note. The row
 * and its strings are members reused from event to event, so deliver must clear the row first and
 * finish with it before the next event.
 */
#include "cli/quistral/event_printer.h"

#include "cli/common/vendor_text.h"
#include "cli/quistral/journal_sink.h"
#include "cli/stations/event_time.h"

namespace quistral {
namespace {

using enum cli::NeighbourColumn;
using stations::EventKind;

constexpr const char* kResyncText = "neighbour notifications were lost; the table was read again";
constexpr const char* kChangedText = "the MAC address of a known address changed (another device, or ARP spoofing)";
constexpr const char* kFlipFlopText = "the address went back to the MAC it had before (two devices, or ARP spoofing)";
constexpr const char* kConflictText = "two MAC addresses answer for one address (an address conflict, or ARP spoofing)";
constexpr const char* kBogonText = "the address lies outside every subnet of the interface";

// The null result for the other kinds is also the test for a warning: deliver passes it on to emit
// as a flag.
const char* warningOf(EventKind kind)
{
    switch (kind) {
    case EventKind::Changed:
        return kChangedText;
    case EventKind::FlipFlop:
        return kFlipFlopText;
    case EventKind::Conflict:
        return kConflictText;
    case EventKind::Bogon:
        return kBogonText;
    case EventKind::Resync:
        return kResyncText;
    default:
        return nullptr;
    }
}

// The columns an event fills, for the text renderer to measure once: only these are shown.
void prototype(cli::NeighbourRow& row, bool names)
{
    row.clear();
    // Sample values that are measured and not printed; the time, for instance, stands for the 24
    // characters of a real one. A column left out here is not measured.
    row[Time] = cli::Value::ofText("2000-01-01T00:00:00.000Z");
    row[Event] = cli::Value::ofText("new-address");
    if (names)
        row[Host] = cli::Value::ofText("-");
    row[Dst] = cli::Value::ofText("0.0.0.0");
    row[Lladdr] = cli::Value::ofText("00:00:00:00:00:00");
    row[StateText] = cli::Value::ofText("REACHABLE");
    row[Dev] = cli::Value::ofText("-");
    row[Note] = cli::Value::ofText("-");
}

}  // namespace

EventPrinter::EventPrinter(cli::Format format, cli::OutputBuffer& out, cli::VendorRegistry* vendors,
                           stations::EventFilter filter, bool names, EventHooks* hooks, bool journal)
    : out_(out), journal_(journal), vendors_(vendors), hooks_(hooks), filter_(std::move(filter))
{
    // Plain JSON becomes one object per line, so that each event is complete as soon as it is
    // written, without an enclosing array to close.
    renderer_ = cli::makeRenderer(format == cli::Format::Json ? cli::Format::JsonLines : format, cli::neighbourSchema(),
                                  out);
    if (renderer_->wantsMeasure()) {
        prototype(row_, names);
        renderer_->measure(row_.row());
    }
}

void EventPrinter::deliver(const stations::StationEvent& event)
{
    if (!filter_.wants(event))
        return;
    row_.clear();
    time_ = stations::formatTime(event.time);
    row_[Time] = cli::Value::ofText(time_);
    row_[Event] = cli::Value::ofText(stations::eventName(event.kind));
    const char* warning = warningOf(event.kind);
    // This kind concerns the whole table, so the address fields of the event are not read. It
    // passes an empty MAC to the hooks and returns before printed_ is increased.
    if (event.kind == EventKind::Resync) {
        row_[Warning] = cli::Value::ofText(warning);
        row_[Note] = cli::Value::ofText(warning);
        emit(true, {});
        return;
    }
    // Without a registry this status stays, and the row is filled as for an address to which no
    // vendor applies.
    cli::VendorRegistry::NameView vendor{cli::VendorStatus::NotApplicable, {}};
    if (vendors_)
        vendor = vendors_->lookupName(event.mac);
    row_.setAddress(event.address);
    row_.setLinkAddress(event.mac, vendor);
    row_.setDev(event.interface, event.ifindex);
    if (event.state)
        row_.setState(*event.state, event.router);
    if (event.name) {
        row_[Name] = cli::Value::ofText(*event.name);
        row_[Host] = cli::Value::ofText(*event.name);
    }
    row_[Randomized] = cli::Value::ofFlag(event.randomized);
    row_[Source] = cli::Value::ofText(stations::sourceName(event.source));
    if (event.lastSeen) {
        // Kept in a member because the text is needed after this block has ended, by emit and by
        // the note below.
        lastSeen_ = stations::formatTime(*event.lastSeen);
        row_[LastSeen] = cli::Value::ofText(lastSeen_);
    }
    // The note grows from left to right, with a space before a part only if something precedes it.
    // With vendor V, old MAC M, warning W and last-seen time T it reads "V (was M: W) (last seen
    // T)"; without an old MAC the middle is "(W)", and without a warning "(was M)".
    const cli::Value named = cli::vendorNote(vendor);
    note_ = named.present() ? std::string(named.text) : std::string();
    if (event.oldMac) {
        oldMac_ = event.oldMac->colonText();
        row_[OldLladdr] = cli::Value::ofText(oldMac_);
        note_ += std::string(note_.empty() ? "" : " ") + "(was " + oldMac_ + (warning ? std::string(": ") + warning : "")
                 + ")";
    } else if (warning) {
        note_ += std::string(note_.empty() ? "" : " ") + "(" + warning + ")";
    }
    if (warning)
        row_[Warning] = cli::Value::ofText(warning);
    if (event.lastSeen)
        note_ += std::string(note_.empty() ? "" : " ") + "(last seen " + lastSeen_ + ")";
    if (!note_.empty())
        row_[Note] = cli::Value::ofText(note_);
    emit(warning != nullptr, row_[Lladdr].text);
    ++printed_;
}

// The row is rendered into out_ before journalLine is given that buffer. journalRefused_ is passed
// along so that its state lasts from one event to the next.
void EventPrinter::emit(bool warning, std::string_view mac)
{
    renderer_->write(row_.row());
    if (journal_)
        journalLine(out_, warning, cli::neighbourSchema(), row_.row(), journalRefused_);
    if (hooks_)
        hooks_->run(row_.row(), mac);
}

}  // namespace quistral
