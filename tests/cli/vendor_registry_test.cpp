// The vendor lookup over small registry files of our own in the ieee-data CSV format: through an
// index made now, through the kept one, and without a place to keep one; and the index kept in
// step with the files, never trusted when damaged.
#include "cli/common/vendor_registry.h"

#include "cli/common/file_reader.h"
#include "cli/common/ieee_csv.h"
#include "cli/common/vendor_index.h"
#include "tests/cli/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli::VendorAnswer;
using cli::VendorRegistry;
using cli::VendorStatus;
using platform::rtnl::MacAddress;

constexpr const char* kHeader = "Registry,Assignment,Organization Name,Organization Address\n";
// As far as a lookup probes the slots.
constexpr std::size_t kProbeReach = cli::kMaxProbes;

// Each registry, with the traps the real files hold: quoted names with commas and quotes, a
// private block inside a larger one, a 24-bit parent for every longer block, padding, CRLF.
void writeRegistry(const TempDir& dir)
{
    // The line of 001122 holds ,0C0B0A, twice in front of the real entry, so a bare search for
    // that key stops inside the wrong line first. The real entry comes last and has no line end,
    // which also tests the end of the file.
    dir.write("oui.csv", std::string(kHeader)
                             + "MA-L,F4BD9E,\"Cisco Systems, Inc\",80 West Tasman Drive San Jose CA US 94568 \n"
                               "MA-L,70B3D5,IEEE Registration Authority,445 Hoes Lane Piscataway NJ US 08554 \n"
                               "MA-L,0050C2,IEEE REGISTRATION AUTHORITY,445 Hoes Lane Piscataway NJ US 08554 \n"
                               "MA-L,001A2B,\"Quote \"\"Makers\"\", Ltd\",\"Street 1, Town\"\n"
                               "MA-L,ACDE48,Private,\n"
                               "MA-L,741AE0,IEEE Registration Authority,445 Hoes Lane\n"
                               "MA-L,00AB12,Carriage Return Co,Somewhere\r\n"
                               "MA-L,00ab13,Lower Case Hex Inc,Somewhere\n"
                               "MA-L,001122,Address Mentions ,0C0B0A, Inside,\"Road ,0C0B0A, 5\"\n"
                               "MA-L,0C0B0A,Last Line Without End,Nowhere");
    // With this file 70B3D5 is listed at all three lengths. An address that goes on with F2F
    // belongs to a 36-bit block, one with F30 falls back to the 28-bit block 70B3D5F, and one with
    // 010 to the 24-bit parent.
    dir.write("mam.csv", std::string(kHeader)
                             + "MA-M,741AE09,Private,\n"
                               "MA-M,70B3D5F,\"Twenty Eight, GmbH\",Somewhere \n");
    // 8C1F64ABC has no parent in oui.csv, so a lookup that first asked for the 24-bit block would
    // miss it.
    dir.write("oui36.csv", std::string(kHeader)
                               + "MA-S,70B3D5F2F,TELEPLATFORMS,\"Polbina st., 3/1 Moscow  RU 109388 \"\n"
                                 "MA-S,70B3D5719,2M Technology,802 Greenview Drive\n"
                                 "MA-S,8C1F64ABC,Unlisted Parent Ltd,Somewhere\n");
    dir.write("iab.csv", std::string(kHeader) + "IAB,0050C27D5,DEUTA-WERKE GmbH,Paffrather Strasse 140\n");
}

struct LookupCase {
    const char* name;
    const char* mac;
    VendorStatus status;
    const char* vendor;
};

// How the registry finds its index: made now and kept, the kept one read by a second run, or
// made in memory for want of a writable cache.
enum class Source { Made, Kept, NoCache };

class VendorLookupTest : public testing::TestWithParam<std::tuple<LookupCase, Source>> {};

TEST_P(VendorLookupTest, FindsTheLongestRegisteredPrefix)
{
    const auto& [entry, source] = GetParam();
    TempDir dir;
    writeRegistry(dir);
    // A regular file where the cache folder would be: nothing can be kept under it.
    dir.write("blocked", "");
    // A path that leads through a regular file cannot be created by any user, while missing write
    // permission would not stop root.
    const std::string cache = source == Source::NoCache ? dir.file("blocked") + "/cache" : dir.file("cache");
    // This run serves only to leave an index behind. The asserts prove that it did; without them a
    // Kept case could pass while it merely repeats Made.
    if (source == Source::Kept) {
        VendorRegistry first(dir.path(), cache);
        (void)first.lookup(*MacAddress::parse("f4:bd:9e:01:02:03"));
        ASSERT_TRUE(first.cacheProblem().empty()) << first.cacheProblem();
        ASSERT_TRUE(std::filesystem::exists(cli::vendorIndexPath(cache, dir.path())));
    }
    VendorRegistry registry(dir.path(), cache);
    const VendorAnswer answer = registry.lookup(*MacAddress::parse(entry.mac));
    EXPECT_EQ(answer.status, entry.status);
    EXPECT_EQ(answer.name, entry.vendor);
    EXPECT_TRUE(registry.problems().empty());
    // Stays false when the address bits alone decide, as for broadcast. No file is opened then, no
    // index is made, and so even NoCache has no cache problem to report.
    const bool opened = registry.hasData();
    EXPECT_EQ(!registry.cacheProblem().empty(), source == Source::NoCache && opened) << registry.cacheProblem();
}

// The longest match is looked for at 9, 7 and 6 hex digits. For 70:b3:d5:f3:00:01 these are
// 70B3D5F30, which is not listed, and then 70B3D5F, which is. The first byte is judged before the
// files: f6 is f4 with the local bit 0x02 set, so a listed neighbour does not matter, and 33 has
// both 0x01 and 0x02, where multicast comes first.
const LookupCase kLookups[] = {
    {"QuotedNameWithComma", "f4:bd:9e:01:02:03", VendorStatus::Found, "Cisco Systems, Inc"},
    {"DoubledQuotes", "00:1a:2b:00:00:01", VendorStatus::Found, "Quote \"Makers\", Ltd"},
    {"MaS36Bits", "70:b3:d5:f2:f0:01", VendorStatus::Found, "TELEPLATFORMS"},
    {"MaS36BitsOtherBlock", "70:b3:d5:71:90:01", VendorStatus::Found, "2M Technology"},
    {"MaM28BitsWhenNo36", "70:b3:d5:f3:00:01", VendorStatus::Found, "Twenty Eight, GmbH"},
    {"MaL24BitsWhenNoLonger", "70:b3:d5:01:00:01", VendorStatus::Found, "IEEE Registration Authority"},
    {"MaS36BitsWithoutListedParent", "8c:1f:64:ab:c0:01", VendorStatus::Found, "Unlisted Parent Ltd"},
    {"UnlistedParentItself", "8c:1f:64:ab:d0:01", VendorStatus::Unregistered, ""},
    {"Iab36Bits", "00:50:c2:7d:50:01", VendorStatus::Found, "DEUTA-WERKE GmbH"},
    {"IabParent", "00:50:c2:7d:60:01", VendorStatus::Found, "IEEE REGISTRATION AUTHORITY"},
    {"PrivateBlockInsideAParent", "74:1a:e0:90:00:01", VendorStatus::Found, "Private"},
    {"PrivateMaL", "ac:de:48:00:00:01", VendorStatus::Found, "Private"},
    {"CarriageReturnLine", "00:ab:12:00:00:01", VendorStatus::Found, "Carriage Return Co"},
    // The registry writes assignments in capitals; a line that does not is not one of its lines.
    {"LowerCaseAssignmentIsNotRead", "00:ab:13:00:00:01", VendorStatus::Unregistered, ""},
    {"KeyInsideAnotherLineIsNotAMatch", "0c:0b:0a:00:00:01", VendorStatus::Found, "Last Line Without End"},
    {"FirstLineOfAPrefixWins", "00:11:22:00:00:01", VendorStatus::Found, "Address Mentions"},
    {"Unregistered", "00:00:5e:00:01:01", VendorStatus::Unregistered, ""},
    {"LocallyAdministered", "02:1a:0b:ff:00:7e", VendorStatus::LocallyAdministered, ""},
    {"LocallyAdministeredEvenIfPrefixListed", "f6:bd:9e:01:02:03", VendorStatus::LocallyAdministered, ""},
    {"Multicast", "01:00:5e:00:00:fb", VendorStatus::Multicast, ""},
    {"MulticastWithTheLocalBit", "33:33:00:00:00:01", VendorStatus::Multicast, ""},
    {"Broadcast", "ff:ff:ff:ff:ff:ff", VendorStatus::Broadcast, ""},
    {"AllZero", "00:00:00:00:00:00", VendorStatus::NotApplicable, ""},
    {"NotFortyEightBits", "00:50:c2:7d:50:01:02:03", VendorStatus::NotApplicable, ""},
};

std::string lookupCaseName(const testing::TestParamInfo<std::tuple<LookupCase, Source>>& info)
{
    // Indexed by the value of Source, so the order must follow its enumerators.
    static const char* const kSources[] = {"_Made", "_Kept", "_NoCache"};
    return std::string(std::get<0>(info.param).name) + kSources[static_cast<int>(std::get<1>(info.param))];
}

// Every address runs with every source, so an index that answers differently once it has been
// written and mapped again shows up as a failing _Kept case beside a passing _Made one.
INSTANTIATE_TEST_SUITE_P(Registry, VendorLookupTest,
                         testing::Combine(testing::ValuesIn(kLookups),
                                          testing::Values(Source::Made, Source::Kept, Source::NoCache)),
                         lookupCaseName);

TEST(VendorRegistryTest, MissingFolderGivesNoDataAndNamesEveryFile)
{
    TempDir dir;
    // Both runs share the cache folder. What the first one leaves there must not hide the missing
    // files from the second.
    for (int run = 0; run < 2; ++run) {
        VendorRegistry registry(dir.path() + "/absent", dir.file("cache"));
        EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).status, VendorStatus::NoData);
        ASSERT_EQ(registry.problems().size(), 4u) << run;
        // The order of the problems is checked as well: oui36.csv, with the longest prefixes,
        // comes first. The text behind the colon is the system's message for ENOENT.
        EXPECT_EQ(registry.problems()[0], "oui36.csv: No such file or directory");
        EXPECT_FALSE(registry.hasData());
    }
}

TEST(VendorRegistryTest, MissingFilesLeaveTheOthersInUse)
{
    TempDir dir;
    dir.write("oui.csv", std::string(kHeader) + "MA-L,F4BD9E,\"Cisco Systems, Inc\",x\n");
    // The second run answers from the kept index and still names the missing files.
    for (int run = 0; run < 2; ++run) {
        VendorRegistry registry(dir.path(), dir.file("cache"));
        const VendorAnswer answer = registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03"));
        EXPECT_EQ(answer.status, VendorStatus::Found);
        EXPECT_EQ(answer.name, "Cisco Systems, Inc");
        ASSERT_EQ(registry.problems().size(), 3u);
        // Of the four files only oui.csv exists, and mam.csv is the last of the three others in
        // the registry's order.
        EXPECT_EQ(registry.problems()[2], "mam.csv: No such file or directory");
        EXPECT_TRUE(registry.hasData());
    }
}

TEST(VendorRegistryTest, AddressesWithoutAVendorNeedNoFiles)
{
    TempDir dir;
    VendorRegistry registry(dir.path() + "/absent", dir.file("cache"));
    // The files are absent, so any answer that needed them would be NoData. Local, multicast and
    // broadcast addresses must be settled before that.
    for (const char* mac : {"02:00:00:00:00:01", "01:00:5e:00:00:01", "ff:ff:ff:ff:ff:ff"})
        EXPECT_NE(registry.lookup(*MacAddress::parse(mac)).status, VendorStatus::NoData) << mac;
    EXPECT_TRUE(registry.problems().empty());
    // No index may be made either, and the cache folder is not even created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cache")));
}

TEST(VendorRegistryTest, EmptyAndHeaderOnlyFilesHoldNothing)
{
    TempDir dir;
    dir.write("oui.csv", "");
    dir.write("mam.csv", kHeader);
    // Neither line yields an entry: one has no fields to split, the other a quote that is never
    // closed. Such lines are passed over and are not reported as problems.
    dir.write("oui36.csv", "garbage without commas\n\"unterminated,quote\n");
    dir.write("iab.csv", kHeader);
    VendorRegistry registry(dir.path(), dir.file("cache"));
    // Unregistered and not NoData, because the files could be read and merely hold no entry.
    EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).status, VendorStatus::Unregistered);
    EXPECT_TRUE(registry.problems().empty());
}

std::string fileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string here, so a comparison with a real index
    // fails.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// oui.csv with the lines given, the other files with their header only.
void writeMaL(const TempDir& dir, const std::string& lines)
{
    dir.write("oui.csv", std::string(kHeader) + lines);
    for (const char* name : {"mam.csv", "oui36.csv", "iab.csv"})
        dir.write(name, kHeader);
}

// The kept index follows the files: a changed registry file is read again at the next run.
TEST(VendorIndexKeepingTest, ChangedFileMakesTheIndexAnew)
{
    TempDir dir;
    writeMaL(dir, "MA-L,F4BD9E,Old Name,x\n");
    const MacAddress mac = *MacAddress::parse("f4:bd:9e:01:02:03");
    // The registry is a temporary that lives to the end of the statement, so one line is one whole
    // run, and the name is compared while the registry still exists.
    EXPECT_EQ(VendorRegistry(dir.path(), dir.file("cache")).lookup(mac).name, "Old Name");
    // The new name also changes the size of the file, so the change can be noticed even if both
    // writes get the same timestamp.
    dir.write("oui.csv", std::string(kHeader) + "MA-L,F4BD9E,A Longer New Name,x\n");
    EXPECT_EQ(VendorRegistry(dir.path(), dir.file("cache")).lookup(mac).name, "A Longer New Name");
    // A change in any of the files must count, not just in oui.csv. The new block F4BD9E0 covers
    // addresses that begin with f4:bd:9e:0 and is longer than the 24-bit entry, so it now wins.
    dir.write("mam.csv", std::string(kHeader) + "MA-M,F4BD9E0,Finer Block,x\n");
    EXPECT_EQ(VendorRegistry(dir.path(), dir.file("cache")).lookup(mac).name, "Finer Block");
    // Nothing but the index is left in the cache folder: no temporary file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.file("cache")))
        ++files;
    EXPECT_EQ(files, 1u);
}

// Debian's /var/lib/ieee-data: links to the packaged files. They are read through, and the index
// made of them serves the next run as it is.
TEST(VendorIndexKeepingTest, ARegistryOfLinksIsReadAndItsIndexKept)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("packaged"));
    dir.write("packaged/oui.csv", std::string(kHeader) + "MA-L,F4BD9E,Linked Name,x\n");
    for (const char* name : {"mam.csv", "oui36.csv", "iab.csv"})
        dir.write(std::string("packaged/") + name, kHeader);
    std::filesystem::create_directories(dir.file("updated"));
    for (const char* name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"})
        ASSERT_EQ(::symlink(dir.file(std::string("packaged/") + name).c_str(), dir.file(std::string("updated/") + name).c_str()), 0);
    const MacAddress mac = *MacAddress::parse("f4:bd:9e:01:02:03");
    {
        VendorRegistry first(dir.file("updated"), dir.file("cache"));
        EXPECT_EQ(first.lookup(mac).name, "Linked Name");
        EXPECT_TRUE(first.problems().empty()) << first.problems().front();
    }
    const std::string index = cli::vendorIndexPath(dir.file("cache"), dir.file("updated"));
    struct stat before {};
    ASSERT_EQ(::stat(index.c_str(), &before), 0);
    VendorRegistry second(dir.file("updated"), dir.file("cache"));
    EXPECT_EQ(second.lookup(mac).name, "Linked Name");
    struct stat after {};
    ASSERT_EQ(::stat(index.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the index was made again";
}

// A cache folder that is not there yet is made for its user alone, every missing parent too.
TEST(VendorIndexKeepingTest, MissingCacheFoldersAreTheUsersAlone)
{
    TempDir dir;
    writeMaL(dir, "MA-L,F4BD9E,Some Name,x\n");
    const std::string cache = dir.file("home/.cache/quistral-nembrin");
    // The umask belongs to the whole process, so the old one is put back right after the lookup.
    // With 022 a folder created with mode 0777 would end up as 0755; finding 0700 therefore shows
    // that the narrow mode was asked for and did not come from the environment.
    const ::mode_t mask = ::umask(022);
    EXPECT_EQ(VendorRegistry(dir.path(), cache).lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).name, "Some Name");
    ::umask(mask);
    ASSERT_TRUE(std::filesystem::exists(cli::vendorIndexPath(cache, dir.path())));
    for (const std::string& folder : {dir.file("home"), dir.file("home/.cache"), cache}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        // The mask 07777 takes in the setuid, setgid and sticky bits too, which must be clear.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
}

// The registry of the damage cases: a 24-bit block with 28-bit ones under it (so that the sorted
// tables are searched) and enough other blocks for 128 slots, more than a probe may walk.
void writeDamageRegistry(const TempDir& dir)
{
    std::string oui = std::string(kHeader) + "MA-L,F4BD9E,Only Name,x\n";
    for (int i = 0; i < 40; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "MA-L,1000%02X,Filler,x\n", i);
        oui += line;
    }
    dir.write("oui.csv", oui);
    dir.write("mam.csv", std::string(kHeader)
                             + "MA-M,F4BD9E1,Finer One,x\nMA-M,F4BD9E2,Finer Two,x\nMA-M,F4BD9E3,Finer Three,x\n");
    for (const char* name : {"oui36.csv", "iab.csv"})
        dir.write(name, kHeader);
}

// The tables of an index's bytes (0 and 1 the sorted ones, 2 the slots, 3 the names), to damage.
struct IndexParts {
    explicit IndexParts(std::string& bytes) : bytes(bytes) { std::memcpy(&header, bytes.data(), sizeof header); }
    [[nodiscard]] std::size_t slots() const { return header.counts[2]; }
    [[nodiscard]] std::size_t at(std::size_t table, std::size_t n) const
    {
        std::size_t first = 0;
        for (std::size_t t = 0; t < table; ++t)
            first += header.counts[t];
        return sizeof header + 8 * (first + n);
    }
    [[nodiscard]] std::uint64_t get(std::size_t table, std::size_t n) const
    {
        std::uint64_t entry;
        std::memcpy(&entry, bytes.data() + at(table, n), 8);
        return entry;
    }
    void set(std::size_t table, std::size_t n, std::uint64_t entry) { std::memcpy(bytes.data() + at(table, n), &entry, 8); }
    [[nodiscard]] std::size_t slotHolding(std::uint64_t prefix) const
    {
        for (std::size_t n = 0; n < slots(); ++n) {
            if (get(2, n) != cli::kEmptySlot && get(2, n) >> cli::kPrefixShift == prefix)
                return n;
        }
        ADD_FAILURE() << "no slot holds " << prefix;
        return 0;
    }
    // An entry with a name of the index, for a prefix that no case looks up.
    [[nodiscard]] std::uint64_t stranger() const
    {
        return std::uint64_t{0xabcdef} << cli::kPrefixShift | (get(2, slotHolding(0x100000)) & cli::kOffsetMask);
    }

    std::string& bytes;
    cli::IndexHeader header;
};

// Damage of each kind to the kept index, and an address whose lookup reads the damaged part; each
// run must answer right and keep a sound index again.
struct Damage {
    const char* name;
    void (*apply)(std::string& bytes);
    const char* mac = "f4:bd:9e:01:02:03";
    const char* vendor = "Only Name";  // null: unregistered
};

const Damage kDamages[] = {
    {"Truncated", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
    {"Empty", [](std::string& bytes) { bytes.clear(); }},
    {"BadMagic", [](std::string& bytes) { bytes[0] = 'X'; }},
    {"CountTooLarge", [](std::string& bytes) { bytes[offsetof(cli::IndexHeader, counts) + 8] = '\x7f'; }},
    {"NameOffsetOutOfRange",
     [](std::string& bytes) {
         // Every entry's name offset set past every name (but not to the mark of none).
         IndexParts parts(bytes);
         for (std::size_t table = 0; table < 3; ++table) {
             for (std::size_t n = 0; n < parts.header.counts[table]; ++n) {
                 const std::uint64_t entry = parts.get(table, n);
                 if (entry != cli::kEmptySlot)
                     parts.set(table, n, (entry & ~cli::kOffsetMask) | (cli::kNoName - 1));
             }
         }
     }},
    // The first name is the first MA-M block's.
    {"NameLengthPastTheEnd", [](std::string& bytes) { bytes[IndexParts(bytes).at(3, 0) + 1] = '\x7f'; },
     "f4:bd:9e:10:00:01", "Finer One"},
    // A lookup of an unregistered prefix would walk every slot.
    {"NoEmptySlot",
     [](std::string& bytes) {
         IndexParts parts(bytes);
         const std::uint64_t stranger = parts.stranger();
         for (std::size_t n = 0; n < parts.slots(); ++n) {
             if (parts.get(2, n) == cli::kEmptySlot)
                 parts.set(2, n, stranger);
         }
     },
     "00:00:5e:00:01:01", nullptr},
    // Empty slots are left, but none within a probe's reach of this prefix's first slot.
    {"RunLongerThanAProbe",
     [](std::string& bytes) {
         IndexParts parts(bytes);
         const std::uint64_t stranger = parts.stranger();
         const std::size_t home = cli::slotOf(0x00005e, parts.slots());
         for (std::size_t n = 0; n < kProbeReach; ++n) {
             const std::size_t slot = (home + n) % parts.slots();
             if (parts.get(2, slot) == cli::kEmptySlot)
                 parts.set(2, slot, stranger);
         }
     },
     "00:00:5e:00:01:01", nullptr},
    // The MA-M table backwards: a search for its last block misses it.
    {"SortedTableOutOfOrder",
     [](std::string& bytes) {
         IndexParts parts(bytes);
         const std::uint64_t first = parts.get(1, 0);
         parts.set(1, 0, parts.get(1, 2));
         parts.set(1, 2, first);
     },
     "f4:bd:9e:30:00:01", "Finer Three"},
    {"SortedPrefixOutOfRange",
     [](std::string& bytes) {
         IndexParts parts(bytes);
         parts.set(1, 2, parts.get(1, 2) | std::uint64_t{1} << 63);
     },
     "f4:bd:9e:30:00:01", "Finer Three"},
    // A prefix listed without a name and without longer ones under it.
    {"NamelessSlotWithoutFinerBlocks",
     [](std::string& bytes) {
         IndexParts parts(bytes);
         const std::size_t slot = parts.slotHolding(0x100000);
         parts.set(2, slot, parts.get(2, slot) | cli::kNoName);
     },
     "10:00:00:00:00:01", "Filler"},
};

class DamagedIndexTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedIndexTest, IsMadeAnewAndNeverTrusted)
{
    TempDir dir;
    writeDamageRegistry(dir);
    const Damage& damage = GetParam();
    const MacAddress mac = *MacAddress::parse(damage.mac);
    const std::string vendor = damage.vendor == nullptr ? "" : damage.vendor;
    const std::string index = cli::vendorIndexPath(dir.file("cache"), dir.path());
    EXPECT_EQ(VendorRegistry(dir.path(), dir.file("cache")).lookup(mac).name, vendor);
    const std::string sound = fileText(index);
    std::string damaged = sound;
    damage.apply(damaged);
    ASSERT_NE(damaged, sound);
    {
        std::ofstream(index, std::ios::binary | std::ios::trunc) << damaged;
    }
    VendorRegistry registry(dir.path(), dir.file("cache"));
    const VendorAnswer answer = registry.lookup(mac);
    EXPECT_EQ(answer.status, damage.vendor == nullptr ? VendorStatus::Unregistered : VendorStatus::Found);
    EXPECT_EQ(answer.name, vendor);
    EXPECT_TRUE(registry.problems().empty());
    EXPECT_EQ(fileText(index), sound);
}

INSTANTIATE_TEST_SUITE_P(Index, DamagedIndexTest, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A kept index cut short between two lookups of a run: the second one's read comes back short,
// and the run goes on with an index made anew from the files (and kept), without a signal.
TEST(VendorIndexKeepingTest, IndexCutShortBetweenLookupsIsMadeAnew)
{
    TempDir dir;
    writeMaL(dir, "MA-L,F4BD9E,Only Name,x\n");
    const MacAddress mac = *MacAddress::parse("f4:bd:9e:01:02:03");
    const std::string index = cli::vendorIndexPath(dir.file("cache"), dir.path());
    (void)VendorRegistry(dir.path(), dir.file("cache")).lookup(mac);
    const std::string sound = fileText(index);
    VendorRegistry registry(dir.path(), dir.file("cache"));
    EXPECT_EQ(registry.lookup(*MacAddress::parse("00:00:5e:00:00:01")).status, VendorStatus::Unregistered);
    ASSERT_EQ(::truncate(index.c_str(), sizeof(cli::IndexHeader)), 0);
    EXPECT_EQ(registry.lookup(mac).name, "Only Name");
    EXPECT_TRUE(registry.problems().empty());
    EXPECT_EQ(fileText(index), sound);
}

// A reader that cuts its file to nothing before its read number cut (the first read is
// the header's).
class ShrinkingReader : public cli::FileReader {
public:
    ShrinkingReader(const std::string& path, std::size_t cut, std::size_t& reads)
        : cli::FileReader(cli::openDataFile(path).fd, std::filesystem::file_size(path)), path_(path), cut_(cut),
          reads_(reads)
    {
    }
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        if (++reads_ == cut_ && ::truncate(path_.c_str(), 0) != 0)
            ADD_FAILURE() << "cannot truncate " << path_;
        return cli::FileReader::read(offset, into);
    }

private:
    std::string path_;
    std::size_t cut_;
    std::size_t& reads_;
};

// An index read in parts and cut short before any one of its reads (the header's, a slot's, the
// sorted tables', a name's, or the whole file's once enough lookups were made): every answer
// before the cut is the sound one, and every answer from the cut on is Bad, never a name.
TEST(VendorIndexReadsTest, FileCutShortBetweenReadsAnswersBadFromThenOn)
{
    TempDir dir;
    writeDamageRegistry(dir);
    const std::string index = cli::vendorIndexPath(dir.file("cache"), dir.path());
    (void)VendorRegistry(dir.path(), dir.file("cache")).lookup(*MacAddress::parse("f4:bd:9e:01:02:03"));
    const std::string sound = fileText(index);
    // A registered block, a 28-bit one, an unregistered prefix, in turn; the last lookup reads
    // the whole file.
    const std::array<std::uint64_t, 3> kinds{0xf4bd9e010203, 0xf4bd9e200001, 0x00005e000101};
    std::vector<std::uint64_t> addresses;
    for (std::size_t i = 0; i <= cli::kLookupsInParts; ++i)
        addresses.push_back(kinds[i % kinds.size()]);
    cli::VendorIndex whole;
    std::string problem;
    ASSERT_TRUE(whole.attach({reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size()}, problem)) << problem;
    std::vector<cli::VendorIndex::Answer> expected;
    for (std::uint64_t address : addresses)
        expected.push_back(whole.find(address));
    ASSERT_EQ(expected[1].name, "Finer Two");
    ASSERT_EQ(expected[2].found, cli::VendorIndex::Found::None);
    std::size_t reads = 0;
    for (std::size_t cut = 1;; ++cut) {
        std::ofstream(index, std::ios::binary | std::ios::trunc) << sound;
        reads = 0;
        cli::VendorIndex parts;
        const bool attached = parts.attach(std::make_unique<ShrinkingReader>(index, cut, reads), problem);
        EXPECT_EQ(attached, cut > 1) << cut;
        for (std::size_t i = 0; attached && i < addresses.size(); ++i) {
            const std::size_t before = reads;
            const cli::VendorIndex::Answer answer = parts.find(addresses[i]);
            if (before >= cut || reads >= cut) {
                EXPECT_EQ(answer.found, cli::VendorIndex::Found::Bad) << "cut " << cut << ", lookup " << i;
            } else {
                EXPECT_EQ(answer.found, expected[i].found) << "cut " << cut << ", lookup " << i;
                EXPECT_EQ(answer.name, expected[i].name) << "cut " << cut << ", lookup " << i;
            }
        }
        // Every read was cut before once.
        if (reads < cut)
            break;
    }
    // The header, each lookup's slot and name, the sorted tables once, the whole file once.
    EXPECT_GT(reads, cli::kLookupsInParts + 2);
}

// Registry files that are no files to read: each is refused at once with a reason, none hangs or
// kills the lookup, and the other files still answer.
struct HostileFile {
    const char* name;
    bool (*make)(const std::string& path);  // false: cannot be made here (skipped)
    // Expected text behind "oui.csv: ", the name under which the test puts the file.
    const char* problem;
};

const HostileFile kHostileFiles[] = {
    {"Fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }, "not a regular file"},
    {"Directory", [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }, "not a regular file"},
    {"LinkToDevZero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; },
     "not a regular file"},
    {"LinkToAFolder", [](const std::string& path) { return ::symlink("/", path.c_str()) == 0; }, "not a regular file"},
    {"LinkToAFifo",
     [](const std::string& path) {
         return ::mkfifo((path + ".fifo").c_str(), 0644) == 0 && ::symlink((path + ".fifo").c_str(), path.c_str()) == 0;
     },
     "not a regular file"},
    {"HugeSparseFile",
     [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         const bool made = fd >= 0 && ::ftruncate(fd, off_t{1} << 30) == 0;
         if (fd >= 0)
             ::close(fd);
         return made;
     },
     "too large to be a registry file (1073741824 bytes)"},
    {"Unreadable",
     [](const std::string& path) {
         // Root reads it all the same: the case stands only for other users.
         if (::geteuid() == 0)
             return false;
         std::ofstream(path) << kHeader;
         return ::chmod(path.c_str(), 0) == 0;
     },
     "Permission denied"},
};

class HostileFileTest : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFileTest, IsRefusedWithItsReason)
{
    TempDir dir;
    dir.write("mam.csv", std::string(kHeader) + "MA-M,F4BD9E0,Finer Block,x\n");
    // A false result skips the case and does not fail it, for instance Unreadable when the tests
    // run as root.
    if (!GetParam().make(dir.file("oui.csv")))
        GTEST_SKIP() << "cannot make it here";
    VendorRegistry registry(dir.path(), dir.file("cache"));
    EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).name, "Finer Block");
    // The digits F4BD9EF are outside the block F4BD9E0, and oui.csv gave nothing. One readable
    // file is enough for Unregistered in place of NoData.
    EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:f1:02:03")).status, VendorStatus::Unregistered);
    const auto& problems = registry.problems();
    // Searched for and not taken by position, since oui36.csv and iab.csv are missing here and add
    // problems of their own.
    EXPECT_NE(std::find(problems.begin(), problems.end(), std::string("oui.csv: ") + GetParam().problem), problems.end())
        << (problems.empty() ? "" : problems.back());
}

INSTANTIATE_TEST_SUITE_P(Registry, HostileFileTest, testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The index against a plain map made from the installed files by the longest-prefix rule, at
// addresses inside and beside every few blocks of each file.
TEST(VendorRegistryTest, IndexAgreesWithAPlainMapOnTheInstalledData)
{
    const std::string directory = cli::defaultVendorDirectory();
    if (!std::filesystem::exists(directory + "/oui.csv"))
        GTEST_SKIP() << "no registry files in " << directory;
    std::map<std::string, std::string> owners;  // assignment (hex digits) to organisation, first line
    std::vector<std::string> macs;
    for (const char* name : {"oui36.csv", "iab.csv", "mam.csv", "oui.csv"}) {
        std::ifstream file(directory + "/" + name, std::ios::binary);
        std::vector<std::string> assignments;
        std::deque<std::string> store;
        for (std::string line; std::getline(file, line);) {
            const auto entry = cli::parseRegistryLine(line, store);
            if (!entry)
                continue;
            assignments.emplace_back(entry->assignment);
            owners.emplace(std::string(entry->assignment), std::string(entry->organization));
        }
        ASSERT_FALSE(assignments.empty()) << name;
        const std::size_t step = std::max<std::size_t>(1, assignments.size() / 200);
        for (std::size_t i = 0; i < assignments.size(); i += step) {
            for (const char* tail : {"000000000001", "FFFFFFFFFFFE"})
                macs.push_back(assignments[i] + std::string(tail).substr(assignments[i].size()));
        }
    }
    TempDir cache;
    VendorRegistry registry(directory, cache.path());
    for (const std::string& digits : macs) {
        std::ostringstream text;
        for (std::size_t at = 0; at < 12; at += 2)
            text << (at == 0 ? "" : ":") << digits.substr(at, 2);
        const MacAddress mac = *MacAddress::parse(text.str());
        std::string expected;
        for (std::size_t length : {9u, 7u, 6u}) {
            const auto owner = owners.find(digits.substr(0, length));
            if (owner != owners.end()) {
                expected = owner->second;
                break;
            }
        }
        const VendorAnswer answer = registry.lookup(mac);
        if (mac.multicast() || mac.locallyAdministered())
            continue;
        EXPECT_EQ(answer.status, expected.empty() ? VendorStatus::Unregistered : VendorStatus::Found) << text.str();
        EXPECT_EQ(answer.name, expected) << text.str();
    }
    EXPECT_TRUE(registry.problems().empty());
}

}  // namespace
