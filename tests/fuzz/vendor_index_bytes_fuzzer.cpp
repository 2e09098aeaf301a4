// Fuzzes the vendor index reader over raw bytes, not only over indexes that the builder made: the
// same bytes are read whole from memory and in parts from a file (a memfd), and every lookup must
// end within a bounded number of reads, give a name that stands in the bytes (or none, or Bad),
// give the same answer both ways and the same answer when asked again.
#include "cli/common/file_reader.h"
#include "cli/common/vendor_index.h"
#include "tests/fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input: a byte of flags, then the index bytes. Flag 1 mends the header's magic, version and
// sizes, so that the fuzzer reaches the tables instead of the header's checks most of the time.
std::vector<std::uint8_t> indexBytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) == 0 || bytes.size() < sizeof(cli::IndexHeader))
        return bytes;
    cli::IndexHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.magic = cli::kIndexMagic;
    header.version = cli::kIndexVersion;
    header.headerSize = sizeof header;
    header.totalSize = bytes.size();
    std::uint64_t tables = sizeof header;
    for (std::uint32_t& count : header.counts) {
        count %= static_cast<std::uint32_t>(bytes.size() / 8 + 1);
        tables += std::uint64_t{count} * 8;
    }
    if (tables <= bytes.size())
        header.nameBytes = static_cast<std::uint32_t>(bytes.size() - tables);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// A reader of a memfd that counts its reads.
class CountingReader : public cli::FileReader {
public:
    CountingReader(platform::UniqueFd fd, std::uint64_t size, std::size_t& reads)
        : cli::FileReader(std::move(fd), size), reads_(reads)
    {
    }
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        ++reads_;
        return cli::FileReader::read(offset, into);
    }

private:
    std::size_t& reads_;
};

platform::UniqueFd memoryFile(const std::vector<std::uint8_t>& bytes)
{
    platform::UniqueFd fd(::memfd_create("vendor-index", MFD_CLOEXEC));
    QN_FUZZ_CHECK(fd.valid());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        QN_FUZZ_CHECK(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
    return fd;
}

// Addresses under the prefixes that the index's entries hold, and a few from the input's last bytes.
std::vector<std::uint64_t> probes(const std::vector<std::uint8_t>& bytes, const cli::IndexHeader& header)
{
    std::vector<std::uint64_t> addresses;
    const std::size_t entries = std::min<std::size_t>((bytes.size() - sizeof header) / 8,
                                                      std::size_t{header.counts[0]} + header.counts[1] + header.counts[2]);
    for (std::size_t n = 0; n < entries && addresses.size() < 3 * cli::kLookupsInParts; ++n) {
        std::uint64_t entry;
        std::memcpy(&entry, bytes.data() + sizeof header + 8 * n, 8);
        const std::uint64_t prefix = entry >> cli::kPrefixShift;
        const unsigned bits = n < header.counts[0] ? 36 : n < std::size_t{header.counts[0]} + header.counts[1] ? 28 : 24;
        const std::uint64_t address = (prefix << (48 - bits)) & ((std::uint64_t{1} << 48) - 1);
        addresses.push_back(address);
        addresses.push_back(address | ((std::uint64_t{1} << (48 - bits)) - 1));
    }
    for (std::size_t at = bytes.size() >= 6 ? bytes.size() - 6 : 0; at + 6 <= bytes.size() && addresses.size() < 4; ++at) {
        std::uint64_t address = 0;
        for (std::size_t i = 0; i < 6; ++i)
            address = address << 8 | bytes[at + i];
        addresses.push_back(address);
    }
    return addresses;
}

bool sameAnswer(const cli::VendorIndex::Answer& a, const cli::VendorIndex::Answer& b)
{
    return a.found == b.found && a.name == b.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes = indexBytes(data, size);
    std::string problem;
    cli::VendorIndex whole;
    const bool wholeAttached = whole.attach(bytes, problem);
    std::size_t reads = 0;
    cli::VendorIndex parts;
    const bool partsAttached =
        parts.attach(std::make_unique<CountingReader>(memoryFile(bytes), bytes.size(), reads), problem);
    // Only the header decides, both ways.
    QN_FUZZ_CHECK(wholeAttached == partsAttached);
    if (!wholeAttached)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Past kLookupsInParts the parts reader reads the whole file: both ways are met.
    for (std::uint64_t address : probes(bytes, whole.header())) {
        const std::size_t before = reads;
        const cli::VendorIndex::Answer fromParts = parts.find(address);
        // A probe's slots, the sorted tables, a name's head and text, and the whole file once.
        QN_FUZZ_CHECK(reads - before <= cli::kMaxProbes + 4);
        const cli::VendorIndex::Answer fromWhole = whole.find(address);
        QN_FUZZ_CHECK(sameAnswer(fromParts, fromWhole));
        QN_FUZZ_CHECK(sameAnswer(whole.find(address), fromWhole));
        if (fromWhole.found == cli::VendorIndex::Found::Name) {
            // The text stands in the names, after at least one name's length.
            const std::size_t names = bytes.size() - whole.header().nameBytes;
            QN_FUZZ_CHECK(text.find(fromWhole.name, names + 2) != std::string_view::npos);
        }
    }
    return 0;
}
