// What the table path's batched prefetch of vendor lookups buys, for tables of 10, 1 000 and
// 100 000 neighbours: lookups of MACs spread over every MA-L assignment, in blocks of 400 (one dump
// datagram's rows), each block after a sweep through 64 MiB that leaves the index out of the
// caches, as the kernel's walk of the table does. One by one (the plain lookup) against batches of
// 32 prefetched first, in a fresh random order each round; only the lookups are timed.
// Run by hand: qn_bench_cli_vendor_prefetch [rounds] [ieee-data folder]
#include "cli/common/vendor_registry.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLookups = 100000;
constexpr std::size_t kBlock = 400;
constexpr std::size_t kBatch = 32;

std::vector<platform::MacAddress> spreadMacs(const std::string& folder)
{
    std::vector<platform::MacAddress> assigned;
    std::ifstream csv(folder + "/oui.csv");
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        const std::size_t comma = line.find(',');
        const std::string hex = comma == std::string::npos ? std::string() : line.substr(comma + 1, 6);
        if (hex.size() != 6 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            continue;
        const unsigned long oui = std::stoul(hex, nullptr, 16);
        const std::uint8_t bytes[6] = {static_cast<std::uint8_t>(oui >> 16), static_cast<std::uint8_t>(oui >> 8),
                                       static_cast<std::uint8_t>(oui), 0x12, 0x34, 0x56};
        assigned.emplace_back(bytes);
    }
    std::vector<platform::MacAddress> macs;
    for (std::size_t i = 0; !assigned.empty() && i < kLookups; ++i)
        macs.push_back(assigned[i % assigned.size()]);
    // The kernel dumps in the order of its hash table, not of the file.
    std::shuffle(macs.begin(), macs.end(), std::mt19937(7));
    return macs;
}

double lookUp(cli::VendorRegistry& registry, const std::vector<platform::MacAddress>& macs, bool prefetch,
              std::vector<unsigned char>& sweep, std::size_t& named)
{
    double total = 0;
    for (std::size_t block = 0; block < macs.size(); block += kBlock) {
        for (std::size_t i = 0; i < sweep.size(); i += 64)
            sweep[i] = static_cast<unsigned char>(sweep[i] + 1);
        const auto start = std::chrono::steady_clock::now();
        const std::size_t end = std::min(block + kBlock, macs.size());
        for (std::size_t batch = block; batch < end; batch += kBatch) {
            const std::size_t size = std::min(kBatch, end - batch);
            if (prefetch)
                registry.prefetch(std::span(macs).subspan(batch, size));
            for (std::size_t i = batch; i < batch + size; ++i)
                named += registry.lookupName(macs[i]).name.size();
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    const std::string folder = argc > 2 ? argv[2] : cli::defaultVendorDirectory();
    const std::vector<platform::MacAddress> macs = spreadMacs(folder);
    if (macs.empty()) {
        std::fprintf(stderr, "no MA-L assignment in %s/oui.csv\n", folder.c_str());
        return 1;
    }
    // The index is built into a folder of the run's own, under TMPDIR when it is set.
    std::string cache = (std::filesystem::temp_directory_path() / "qn-bench-prefetch-XXXXXX").string();
    if (::mkdtemp(cache.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<unsigned char> sweep(64u << 20, 1);
    std::size_t named = 0;
    std::printf("lookups of MACs spread over every MA-L assignment, in blocks of %zu after a cache sweep\n", kBlock);
    std::printf("%10s %8s %18s %18s %8s\n", "table", "rounds", "one by one ns", "prefetched ns", "ratio");
    {
        cli::VendorRegistry registry(folder, cache);
        std::mt19937 order(std::random_device{}());
        (void)lookUp(registry, macs, true, sweep, named);  // warm-up: builds and maps the index
        for (const std::size_t size : {std::size_t{10}, std::size_t{1000}, kLookups}) {
            const std::vector<platform::MacAddress> table(macs.begin(), macs.begin() + static_cast<long>(std::min(size, macs.size())));
            // Small tables are timed over more rounds: each is over in microseconds.
            const int times = size >= kLookups ? rounds : rounds * 10;
            std::vector<double> plain;
            std::vector<double> prefetched;
            for (int round = 0; round < times; ++round) {
                const bool prefetchFirst = order() % 2 == 0;
                for (const bool prefetch : {prefetchFirst, !prefetchFirst})
                    (prefetch ? prefetched : plain).push_back(lookUp(registry, table, prefetch, sweep, named));
            }
            const double each = 1e6 / static_cast<double>(table.size());
            std::printf("%10zu %8d %18.1f %18.1f %8.2f\n", table.size(), times, median(plain) * each,
                        median(prefetched) * each, median(prefetched) / median(plain));
        }
    }
    std::filesystem::remove_all(cache);
    std::printf("(%zu name bytes read)\n", named);
    return 0;
}
