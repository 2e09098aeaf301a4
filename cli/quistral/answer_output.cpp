// Rendering of host answers: the columns people read and the members scripts read.
#include "cli/quistral/answer_output.h"

#include "cli/common/host_input.h"
#include "cli/common/neighbour_json.h"
#include "cli/common/text_table.h"
#include "cli/common/vendor_text.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <cstdio>

namespace quistral {
namespace {

std::string stateCell(const HostAnswer& answer)
{
    if (answer.outcome == Outcome::Local)
        return "LOCAL";
    if (!answer.hasState)
        return "-";
    std::string cell;
    for (std::string_view name : platform::rtnl::neighbourStateNames(answer.state)) {
        if (!cell.empty())
            cell += ',';
        cell += name;
    }
    if (cell.empty())
        cell = "NONE";
    if (answer.router)
        cell += ",router";
    return cell;
}

std::string nameCell(const HostAnswer& answer)
{
    if (answer.name)
        return *answer.name;
    if (!platform::rtnl::IpAddress::parse(answer.query))
        return answer.query;
    return "-";
}

std::string noteCell(const HostAnswer& answer)
{
    if (answer.outcome == Outcome::Local) {
        if (answer.mac.empty())
            return "(this machine, no MAC address)";
        const std::string vendor = cli::vendorCell(answer.vendor);
        return vendor.empty() ? "(this machine)" : vendor + " (this machine)";
    }
    if (answer.outcome == Outcome::Found)
        return cli::vendorCell(answer.vendor);
    return answer.error;
}

bool answeredWithAddress(const HostAnswer& answer)
{
    return answer.outcome != Outcome::BadInput && answer.outcome != Outcome::NotResolved;
}

}  // namespace

void writeAnswersText(const std::vector<HostAnswer>& answers, cli::OutputBuffer& out)
{
    cli::TextTable table(6);
    for (const HostAnswer& answer : answers) {
        if (!answeredWithAddress(answer)) {
            std::fprintf(stderr, "quistral-cli: %s: %s\n", cli::printable(answer.query).c_str(),
                         answer.error.c_str());
            continue;
        }
        table.addRow({nameCell(answer), answer.address.text(), answer.mac.empty() ? "-" : answer.mac.colonText(),
                      stateCell(answer), answer.dev.empty() ? "-" : answer.dev, noteCell(answer)});
    }
    table.render(out);
}

void writeAnswersJson(const std::vector<HostAnswer>& answers, cli::OutputBuffer& out)
{
    cli::JsonStream stream(out);
    cli::JsonWriter writer(stream);
    writer.StartArray();
    for (const HostAnswer& answer : answers) {
        writer.StartObject();
        cli::writeKey(writer, "query");
        cli::writeString(writer, answer.query);
        if (answer.name) {
            cli::writeKey(writer, "name");
            cli::writeString(writer, *answer.name);
        }
        if (answer.address.family != 0) {
            cli::writeKey(writer, "dst");
            cli::writeString(writer, answer.address.text());
            cli::writeKey(writer, "family");
            writer.String(cli::familyName(answer.address));
        }
        if (!answer.dev.empty()) {
            cli::writeKey(writer, "dev");
            cli::writeString(writer, answer.dev);
            cli::writeKey(writer, "ifindex");
            writer.Uint(answer.ifindex);
        }
        if (answer.gateway.family != 0) {
            cli::writeKey(writer, "gateway");
            cli::writeString(writer, answer.gateway.text());
        }
        if (!answer.mac.empty())
            cli::writeLinkAddressMembers(writer, answer.mac, answer.vendor);
        if (answer.hasState)
            cli::writeStateMember(writer, answer.state);
        if (answeredWithAddress(answer)) {
            cli::writeKey(writer, "router");
            writer.Bool(answer.router);
            cli::writeKey(writer, "local");
            writer.Bool(answer.outcome == Outcome::Local);
        }
        if (!answer.hasMac()) {
            cli::writeKey(writer, "error");
            cli::writeString(writer, answer.error);
        }
        writer.EndObject();
        stream.flushIfLarge();
    }
    writer.EndArray();
    stream.flush();
    out.push('\n');
}

}  // namespace quistral
