// Times GetAdaptersInfo against a bare libmnl link dump without statistics in the calling
// process's namespace; run.sh sets the links up.
#include "bench/support/bench_module.h"
#include "bench/support/bench_rounds.h"
#include "platform/iphlpapi/iphlpapi.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The core's receive size, so that both read the kernel's batches alike.
constexpr std::size_t kBufferSize = 32 * 1024;

// Four readers cover the same links: the adapter call with room for 16 records, the same call with
// room for 1024, and a raw netlink dump with and without statistics. Each is a callable that
// returns a count or -1; runRounds times them, and main then finds them by name to print medians
// and ratios over the dump without statistics. This callback is handed to mnl_cb_run by bareDump
// and counts through the untyped pointer, so what that points to must be a long.
int countLink(const nlmsghdr* header, void* data)
{
    if (header->nlmsg_type == RTM_NEWLINK)
        ++*static_cast<long*>(data);
    return MNL_CB_OK;
}

// One link dump, messages only counted; with or without the kernel's statistics. -1 on failure.
long bareDump(bool statistics)
{
    // The socket closes itself on each return path, and a failed open leaves a null pointer for
    // which the deleter is not run.
    std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket(mnl_socket_open(NETLINK_ROUTE), mnl_socket_close);
    if (!socket || mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0)
        return -1;
    // The 64 spare bytes take the optional attribute, which needs 8: a 4-byte attribute header and
    // a 4-byte mask. The alignment is needed because the bytes are accessed as an nlmsghdr.
    alignas(nlmsghdr) std::uint8_t request[NLMSG_SPACE(sizeof(ifinfomsg)) + 64] = {};
    nlmsghdr* header = mnl_nlmsg_put_header(request);
    header->nlmsg_type = RTM_GETLINK;
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // mnl_cb_run compares each message with this number and the port id, and reports an error for
    // a reply that belongs to another request.
    const unsigned sequence = static_cast<unsigned>(std::time(nullptr));
    header->nlmsg_seq = sequence;
    auto* link = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ifinfomsg)));
    link->ifi_family = AF_UNSPEC;
    // Must come before the send: adding the attribute raises nlmsg_len, which is the length sent.
    if (!statistics)
        mnl_attr_put_u32(header, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
    if (mnl_socket_sendto(socket.get(), header, header->nlmsg_len) < 0)
        return -1;
    std::vector<std::uint8_t> buffer(kBufferSize);
    const unsigned portId = mnl_socket_get_portid(socket.get());
    long count = 0;
    // A dump comes in as many datagrams as the kernel needs, so count adds up across receives
    // until the closing message makes mnl_cb_run return MNL_CB_STOP.
    for (;;) {
        const ssize_t received = mnl_socket_recvfrom(socket.get(), buffer.data(), buffer.size());
        if (received < 0)
            return -1;
        const int result =
            mnl_cb_run(buffer.data(), static_cast<std::size_t>(received), sequence, portId, countLink, &count);
        if (result < 0)
            return -1;
        if (result == MNL_CB_STOP)
            return count;
    }
}

// One call into a buffer of `room` records, as the adapter list makes it with 16; the number of
// adapters the call says there are. -1 on failure.
long adaptersInto(PFNGETADAPTERSINFO getAdaptersInfo, std::vector<IP_ADAPTER_INFO>& buffer)
{
    ULONG size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
    const DWORD status = getAdaptersInfo(buffer.data(), &size);
    if (status == NO_ERROR) {
        long count = 0;
        // On success the records form a list through Next, so the number filled in comes from
        // walking it, not from the buffer's size.
        for (const IP_ADAPTER_INFO* record = buffer.data(); record != nullptr; record = record->Next)
            ++count;
        return count;
    }
    // Too small a buffer is a valid outcome here, not a failure: size now holds the bytes needed.
    // With 40 adapters and room for 16, it is 40 records' worth and the division gives 40.
    if (status == ERROR_BUFFER_OVERFLOW)
        return static_cast<long>(size / sizeof(IP_ADAPTER_INFO));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which the check below turns into the usage message.
    // An odd default makes the median a measured time, not the mean of two.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 51;
    const char* modulePath = argc > 2 ? argv[2] : QN_IPHLPAPI_MODULE_PATH;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [rounds] [module]\n", argv[0]);
        return 2;
    }
    // Must stay alive as long as getAdaptersInfo is called, since its destructor unloads the code
    // behind that pointer.
    const qnbench::BenchModule module(modulePath);
    auto getAdaptersInfo = reinterpret_cast<PFNGETADAPTERSINFO>(module.entry("GetAdaptersInfo"));
    if (!getAdaptersInfo)
        return 1;

    // Both buffers are allocated once and captured by reference, so no reader's time includes
    // allocating them.
    std::vector<IP_ADAPTER_INFO> sixteen(16);
    std::vector<IP_ADAPTER_INFO> all(1024);
    const char* const kDialog = "GetAdaptersInfo, 16 records";
    const char* const kAll = "GetAdaptersInfo, room for all";
    const char* const kBare = "bare dump without statistics";
    const char* const kStatistics = "bare dump with statistics";
    std::vector<qnbench::Reader> readers = {
        {kDialog, [&] { return adaptersInto(getAdaptersInfo, sixteen); }, {}, 0},
        {kAll, [&] { return adaptersInto(getAdaptersInfo, all); }, {}, 0},
        {kBare, [] { return bareDump(false); }, {}, 0},
        {kStatistics, [] { return bareDump(true); }, {}, 0},
    };
    if (!qnbench::runRounds(readers, rounds))
        return 1;

    std::printf("links: %ld, adapters: %ld, rounds: %d, readers in random order each round\n",
                qnbench::readerNamed(readers, kBare).lastCount, qnbench::readerNamed(readers, kAll).lastCount,
                rounds);
    for (const qnbench::Reader& reader : readers)
        std::printf("%-30s median %9.3f ms\n", reader.name.c_str(), qnbench::median(reader.times));
    const double bare = qnbench::median(qnbench::readerNamed(readers, kBare).times);
    std::printf("16 records / bare dump        %6.2f  (target <= 1.2)\n",
                qnbench::median(qnbench::readerNamed(readers, kDialog).times) / bare);
    std::printf("room for all / bare dump      %6.2f\n", qnbench::median(qnbench::readerNamed(readers, kAll).times) / bare);
    std::printf("with statistics / without     %6.2f\n",
                qnbench::median(qnbench::readerNamed(readers, kStatistics).times) / bare);
    return 0;
}
