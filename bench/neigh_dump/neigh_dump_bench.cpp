// Times GetIpNetTable's size probe plus fetch against a bare libmnl dump and `ip -4 neigh show`
// in the calling process's namespace; run.sh sets the table up.
#include "platform/iphlpapi/iphlpapi.h"

#include <dlfcn.h>
#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Same receive size as the module, so that both read the kernel's batches alike.
constexpr std::size_t kBufferSize = 64 * 1024;

int countNeighbour(const nlmsghdr* header, void* data)
{
    if (header->nlmsg_type == RTM_NEWNEIGH)
        ++*static_cast<long*>(data);
    return MNL_CB_OK;
}

// The least a reader can do: one dump, messages only counted. -1 on failure.
long bareDump()
{
    std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket(mnl_socket_open(NETLINK_ROUTE), mnl_socket_close);
    if (!socket || mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0)
        return -1;
    alignas(nlmsghdr) std::uint8_t request[NLMSG_SPACE(sizeof(ndmsg))] = {};
    nlmsghdr* header = mnl_nlmsg_put_header(request);
    header->nlmsg_type = RTM_GETNEIGH;
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    const unsigned sequence = static_cast<unsigned>(std::time(nullptr));
    header->nlmsg_seq = sequence;
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ndmsg)));
    neighbour->ndm_family = AF_INET;
    if (mnl_socket_sendto(socket.get(), header, header->nlmsg_len) < 0)
        return -1;
    std::vector<std::uint8_t> buffer(kBufferSize);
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
        if (result == MNL_CB_STOP)
            return count;
    }
}

// Probe and fetch as the lookup does them. -1 on failure.
long probeAndFetch(PFNGETIPNETTABLE getIpNetTable)
{
    ULONG size = 0;
    if (getIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
    auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.get());
    if (getIpNetTable(table, &size, FALSE) != NO_ERROR)
        return -1;
    return table->dwNumEntries;
}

// The size probe alone: one dump through the module. -1 on failure.
long probeOnly(PFNGETIPNETTABLE getIpNetTable)
{
    ULONG size = 0;
    if (getIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    return static_cast<long>((size - kIpNetTableHeaderSize) / sizeof(MIB_IPNETROW));
}

// `ip -4 neigh show` with its output thrown away. -1 on failure.
long ipNeighShow()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char ip[] = "ip", four[] = "-4", neigh[] = "neigh", show[] = "show";
    char* argv[] = {ip, four, neigh, show, nullptr};
    pid_t child;
    const int spawned = posix_spawnp(&child, "ip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", modulePath, dlerror());
        return 1;
    }
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(dlsym(module, "GetIpNetTable"));
    if (!getIpNetTable) {
        std::fprintf(stderr, "%s has no GetIpNetTable\n", modulePath);
        return 1;
    }

    struct Reader {
        const char* name;
        std::function<long()> run;
        std::vector<double> times;
        long lastCount;
    };
    std::vector<Reader> readers = {
        {"GetIpNetTable probe+fetch", [&] { return probeAndFetch(getIpNetTable); }, {}, 0},
        {"bare libmnl dump", bareDump, {}, 0},
        {"GetIpNetTable probe alone", [&] { return probeOnly(getIpNetTable); }, {}, 0},
        {"ip -4 neigh show", ipNeighShow, {}, 0},
    };
    // One warm-up round, then the readers take turns so that all see the same table state.
    for (int round = -1; round < rounds; ++round) {
        for (Reader& reader : readers) {
            const auto start = Clock::now();
            const long count = reader.run();
            const auto stop = Clock::now();
            if (count < 0) {
                std::fprintf(stderr, "%s failed\n", reader.name);
                return 1;
            }
            reader.lastCount = count;
            if (round >= 0)
                reader.times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
    }
    if (readers[0].lastCount != readers[1].lastCount) {
        std::fprintf(stderr, "row counts differ: module %ld, bare dump %ld\n", readers[0].lastCount,
                     readers[1].lastCount);
        return 1;
    }

    std::printf("neighbour rows: %ld, rounds: %d\n", readers[1].lastCount, rounds);
    for (const Reader& reader : readers)
        std::printf("%-28s median %9.3f ms\n", reader.name, median(reader.times));
    const double module_ = median(readers[0].times);
    const double bare = median(readers[1].times);
    const double ip = median(readers[3].times);

    std::printf("probe+fetch / bare dump     %6.2f  (target <= 2.30)\n", module_ / bare);
    std::printf("probe alone / bare dump     %6.2f\n", median(readers[2].times) / bare);
    std::printf("probe+fetch / ip neigh show %6.2f  (target about 0.67)\n", module_ / ip);
    dlclose(module);
    return 0;
}
