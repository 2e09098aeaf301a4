// The watch's events on standard output: one row each, text, JSON lines or CSV, through the one
// renderer of every mode; a change says loudly what it may mean, since that is how ARP spoofing shows.
#pragma once

#include "cli/common/neighbour_rows.h"
#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/vendor_registry.h"
#include "cli/quistral/event_hook.h"
#include "cli/stations/event_filter.h"
#include "cli/stations/event_sink.h"

#include <cstdint>
#include <memory>

namespace quistral {

class EventPrinter final : public stations::EventSink {
public:
    // vendors may be null; names: the name column is shown in text. hooks, when not null, run for
    // each event printed. journal: each goes to the journal, with its fields, instead of to out.
    EventPrinter(cli::Format format, cli::OutputBuffer& out, cli::VendorRegistry* vendors,
                 stations::EventFilter filter, bool names, EventHooks* hooks, bool journal = false);

    void deliver(const stations::StationEvent& event) override;
    // The events printed so far, resynchronisations not counted.
    [[nodiscard]] std::uint64_t printed() const { return printed_; }
    void finish() { renderer_->finish(); }

private:
    void emit(bool warning, std::string_view mac);

    cli::OutputBuffer& out_;
    bool journal_;
    bool journalRefused_ = false;
    cli::VendorRegistry* vendors_;
    EventHooks* hooks_;
    stations::EventFilter filter_;
    std::unique_ptr<cli::RowRenderer> renderer_;
    cli::NeighbourRow row_;
    std::string note_;
    std::string oldMac_;
    std::string time_;
    std::string lastSeen_;
    std::uint64_t printed_ = 0;
};

}  // namespace quistral
