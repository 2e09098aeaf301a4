// Host answers as neighbour rows: the columns people read and the members scripts read.
#include "cli/quistral/answer_output.h"

#include "cli/common/host_input.h"
#include "cli/common/mac_input.h"
#include "cli/common/neighbour_rows.h"
#include "cli/common/standard_streams.h"

#include <linux/neighbour.h>

#include <cstdio>
#include <string>

namespace quistral {
namespace {

using enum cli::NeighbourColumn;

// Turns answers into rows for one renderer. writeAnswers() reuses a single row and note string,
// lets fill() set the cells of each answer and passes the row on before the next answer overwrites
// it. In text, answers that fail this test become messages instead of rows. explainPrefix() has to
// run before the writing, because fill() shows the error it leaves in a prefix answer.
bool answeredWithAddress(const HostAnswer& answer)
{
    return answer.outcome != Outcome::BadInput && answer.outcome != Outcome::NotResolved;
}

// Fills row from answer; note keeps the text of a note made here. An OUI is shown in the MAC
// column of text and as "oui" in the data formats.
void fill(const HostAnswer& answer, bool text, cli::NeighbourRow& row, std::string& note)
{
    row.clear();
    row[Query] = cli::Value::ofText(answer.query);
    if (answer.name) {
        row[Name] = cli::Value::ofText(*answer.name);
        row[Host] = cli::Value::ofText(*answer.name);
    } else if (!platform::rtnl::IpAddress::parse(answer.query) && !cli::parseMacInput(answer.query)) {
        row[Host] = cli::Value::ofText(answer.query);
    } else {
        row[Host] = cli::Value::ofText("-");
    }
    if (answer.address.family != 0)
        row.setAddress(answer.address);
    if (!answer.dev.empty())
        row.setDev(answer.dev, answer.ifindex);
    if (answer.gateway.family != 0)
        row.setGateway(answer.gateway);
    const cli::VendorRegistry::NameView vendor{answer.vendor.status, answer.vendor.name};
    if (answer.outcome == Outcome::Prefix) {
        row.setLinkAddress(answer.mac, vendor);
        if (!text) {
            row[Oui] = row[Lladdr];
            row[Lladdr] = {};
        }
    } else if (!answer.mac.empty()) {
        row.setLinkAddress(answer.mac, vendor);
    }
    if (answer.hasState)
        row.setState(answer.state, answer.router);
    if (answer.address.family != 0) {
        row[Router] = cli::Value::ofFlag(answer.router);
        row[Local] = cli::Value::ofFlag(answer.outcome == Outcome::Local);
    }
    if (!answer.hasMac() && !answer.error.empty())
        row[Error] = cli::Value::ofText(answer.error);
    if (answer.outcome == Outcome::Local) {
        row[StateText] = cli::Value::ofText("LOCAL");
        if (answer.mac.empty()) {
            row[Note] = cli::Value::ofText("(this machine, no MAC address)");
        } else {
            const cli::Value named = cli::vendorNote(vendor);
            note = named.present() ? std::string(named.text) + " (this machine)" : "(this machine)";
            row[Note] = cli::Value::ofText(note);
        }
    } else if (answer.outcome == Outcome::MacNotHeld) {
        const cli::Value named = cli::vendorNote(vendor);
        note = named.present() ? std::string(named.text) + "; " + answer.error : answer.error;
        row[Note] = cli::Value::ofText(note);
    } else if (answer.outcome == Outcome::Prefix) {
        if (!answer.error.empty())
            row[Note] = cli::Value::ofText(answer.error);
    } else if (answer.outcome != Outcome::Found) {
        row[Note] = cli::Value::ofText(answer.error);
    } else if (!answer.mark.empty()) {
        const cli::Value named = cli::vendorNote(vendor);
        note = named.present() ? std::string(named.text) + " " + answer.mark : answer.mark;
        row[Note] = cli::Value::ofText(note);
    }
    if (!answer.warning.empty())
        row[Warning] = cli::Value::ofText(answer.warning);
}

}  // namespace

// Whether a lookup was made is tested first, since without one the vendor status says nothing
// about the prefix. A status of Found leaves the error as it was.
void explainPrefix(HostAnswer& answer, bool looked)
{
    if (!looked)
        answer.error = "vendor names are off (--no-vendor)";
    else if (answer.vendor.status == cli::VendorStatus::Unregistered)
        answer.error = "no registry holds this prefix";
    else if (answer.vendor.status == cli::VendorStatus::LocallyAdministered)
        answer.error = "a locally administered prefix has no vendor";
    else if (answer.vendor.status == cli::VendorStatus::NoData)
        answer.error = "no vendor data";
    else if (answer.vendor.status == cli::VendorStatus::Multicast
             || answer.vendor.status == cli::VendorStatus::Broadcast)
        answer.error = "a multicast prefix has no vendor";
    else if (answer.vendor.status != cli::VendorStatus::Found)
        answer.error = "not a vendor prefix";
}

void writeAnswers(const std::vector<HostAnswer>& answers, cli::Format format, cli::OutputBuffer& out)
{
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, cli::neighbourSchema(), out);
    const bool text = format == cli::Format::Text;
    cli::NeighbourRow row;
    std::string note;
    for (const HostAnswer& answer : answers) {
        if (text && !answeredWithAddress(answer)) {
            cli::writeMessage("quistral-cli", answer.query, answer.error);
            continue;
        }
        fill(answer, text, row, note);
        renderer->writeAligned(row.row());
    }
    renderer->finish();
}

AnswerStream::AnswerStream(cli::Format format, cli::OutputBuffer& out)
    : renderer_(cli::makeRenderer(format, cli::neighbourSchema(), out)), out_(out), text_(format == cli::Format::Text)
{
    if (!renderer_->wantsMeasure())
        return;
    // The columns of a host found, at their usual widths: rows that come later widen them.
    HostAnswer host;
    host.outcome = Outcome::Found;
    host.query = "255.255.255.255";
    host.address = platform::rtnl::IpAddress::v4(0xffffffff);
    host.dev = "-";
    host.mac = *platform::rtnl::MacAddress::parse("00:00:00:00:00:00");
    host.hasState = true;
    host.state = NUD_REACHABLE;
    host.vendor = {cli::VendorStatus::Found, "-"};
    cli::NeighbourRow row;
    std::string note;
    fill(host, text_, row, note);
    renderer_->measure(row.row());
}

AnswerStream::~AnswerStream() = default;

bool AnswerStream::write(const HostAnswer& answer)
{
    cli::NeighbourRow row;
    std::string note;
    fill(answer, text_, row, note);
    renderer_->write(row.row());
    return out_.flush();
}

void AnswerStream::finish()
{
    renderer_->finish();
}

}  // namespace quistral
