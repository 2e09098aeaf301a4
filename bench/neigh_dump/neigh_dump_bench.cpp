// Times GetIpNetTable's size probe plus fetch against a bare libmnl dump and `ip -4 neigh show`
// in the calling process's namespace; run.sh sets the table up.
#include "bench/support/bench_module.h"
#include "bench/support/bench_rounds.h"
#include "platform/iphlpapi/iphlpapi.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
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

// Three ways of reading the IPv4 neighbour table take turns under runRounds: the module's two-call
// sequence, a raw netlink dump and a child process. The first two return their row counts, and
// main refuses to print any timing unless these agree, since a ratio between reads of different
// tables would mean nothing. This callback does the counting for bareDump, which passes the
// address of its long through mnl_cb_run.
int countNeighbour(const nlmsghdr* header, void* data)
{
    if (header->nlmsg_type == RTM_NEWNEIGH)
        ++*static_cast<long*>(data);
    return MNL_CB_OK;
}

// The least a reader can do: one IPv4 dump, messages only counted. -1 on failure.
long bareDump()
{
    std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket(mnl_socket_open(NETLINK_ROUTE), mnl_socket_close);
    if (!socket || mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0)
        return -1;
    // No attribute follows the fixed header, so unlike a request with a filter mask this one needs
    // no spare room.
    alignas(nlmsghdr) std::uint8_t request[NLMSG_SPACE(sizeof(ndmsg))] = {};
    nlmsghdr* header = mnl_nlmsg_put_header(request);
    header->nlmsg_type = RTM_GETNEIGH;
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    const unsigned sequence = static_cast<unsigned>(std::time(nullptr));
    header->nlmsg_seq = sequence;
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ndmsg)));
    // Limits the dump to IPv4. With AF_UNSPEC the kernel would also send other families'
    // neighbours, and the row comparison in main could fail.
    neighbour->ndm_family = AF_INET;
    if (mnl_socket_sendto(socket.get(), header, header->nlmsg_len) < 0)
        return -1;
    std::vector<std::uint8_t> buffer(kBufferSize);
    // Binding let the kernel choose the port id, so it has to be read back for mnl_cb_run to match
    // replies against it.
    const unsigned portId = mnl_socket_get_portid(socket.get());
    long count = 0;
    for (;;) {
        const ssize_t received = mnl_socket_recvfrom(socket.get(), buffer.data(), buffer.size());
        if (received < 0)
            return -1;
        const int result = mnl_cb_run(buffer.data(), static_cast<std::size_t>(received), sequence, portId,
                                      countNeighbour, &count);
        if (result < 0)
            return -1;
        // Reached when the kernel's end-of-dump message has been handled; until then each datagram
        // adds its rows to count.
        if (result == MNL_CB_STOP)
            return count;
    }
}

// Probe and fetch as the lookup does them. -1 on failure.
long probeAndFetch(PFNGETIPNETTABLE getIpNetTable)
{
    // A null table and a size of 0 ask only for the size. The probe has to end in
    // ERROR_INSUFFICIENT_BUFFER, with the needed bytes in size; another status counts as a failed
    // read.
    ULONG size = 0;
    if (getIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
    auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.get());
    // Nothing is retried: if the table no longer fits or the call fails otherwise, the reader
    // returns -1 and runRounds ends the benchmark.
    if (getIpNetTable(table, &size, FALSE) != NO_ERROR)
        return -1;
    return table->dwNumEntries;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const char* modulePath = argc > 2 ? argv[2] : QN_IPHLPAPI_MODULE_PATH;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [rounds] [module]\n", argv[0]);
        return 2;
    }
    const qnbench::BenchModule module(modulePath);
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(module.entry("GetIpNetTable"));
    if (!getIpNetTable)
        return 1;

    const char* const kModule = "GetIpNetTable probe+fetch";
    const char* const kBare = "bare libmnl dump";
    const char* const kIp = "ip -4 neigh show";
    // The child process reader returns 0 on success, so its lastCount is not a row count and takes
    // no part in the check below. Its time includes starting the process and waiting for its end.
    std::vector<qnbench::Reader> readers = {
        {kModule, [&] { return probeAndFetch(getIpNetTable); }, {}, 0},
        {kBare, bareDump, {}, 0},
        {kIp, [] { return qnbench::runQuietly({"ip", "-4", "neigh", "show"}); }, {}, 0},
    };
    if (!qnbench::runRounds(readers, rounds))
        return 1;
    // These are the counts of each reader's last run, so a table that changes during the final
    // round can also make them differ.
    const long moduleRows = qnbench::readerNamed(readers, kModule).lastCount;
    const long bareRows = qnbench::readerNamed(readers, kBare).lastCount;
    if (moduleRows != bareRows) {
        std::fprintf(stderr, "row counts differ: module %ld, bare dump %ld\n", moduleRows, bareRows);
        return 1;
    }

    std::printf("neighbour rows: %ld, rounds: %d, readers in random order each round\n", bareRows, rounds);
    for (const qnbench::Reader& reader : readers)
        std::printf("%-28s median %9.3f ms\n", reader.name.c_str(), qnbench::median(reader.times));
    const double moduleTime = qnbench::median(qnbench::readerNamed(readers, kModule).times);
    const double bare = qnbench::median(qnbench::readerNamed(readers, kBare).times);
    const double ip = qnbench::median(qnbench::readerNamed(readers, kIp).times);
    // For example, medians of 23 ms and 20 ms print as 1.15, just on the target.
    std::printf("probe+fetch / bare dump     %6.2f  (target <= 1.15 at 100 000 rows)\n", moduleTime / bare);
    std::printf("probe+fetch / ip neigh show %6.2f\n", moduleTime / ip);
    return 0;
}
