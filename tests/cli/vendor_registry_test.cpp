// The vendor lookup over small registry files of our own in the ieee-data CSV format, by search and
// by table alike.
#include "cli/common/vendor_registry.h"

#include "cli/common/ieee_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <cctype>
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

// A folder of our own, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qn-vendor-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    [[nodiscard]] std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Each registry, with the traps the real files hold: quoted names with commas and quotes, a
// private block inside a larger one, a 24-bit parent for every longer block, padding, CRLF.
void writeRegistry(const TempDir& dir)
{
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
    dir.write("mam.csv", std::string(kHeader)
                             + "MA-M,741AE09,Private,\n"
                               "MA-M,70B3D5F,\"Twenty Eight, GmbH\",Somewhere \n");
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

class VendorLookupTest : public testing::TestWithParam<std::tuple<LookupCase, bool>> {};

TEST_P(VendorLookupTest, FindsTheLongestRegisteredPrefix)
{
    const auto& [entry, loaded] = GetParam();
    TempDir dir;
    writeRegistry(dir);
    VendorRegistry registry(dir.path());
    if (loaded)
        registry.loadAll();
    const VendorAnswer answer = registry.lookup(*MacAddress::parse(entry.mac));
    EXPECT_EQ(answer.status, entry.status);
    EXPECT_EQ(answer.name, entry.vendor);
    EXPECT_TRUE(registry.problems().empty());
}

const LookupCase kLookups[] = {
    {"QuotedNameWithComma", "f4:bd:9e:01:02:03", VendorStatus::Found, "Cisco Systems, Inc"},
    {"DoubledQuotes", "00:1a:2b:00:00:01", VendorStatus::Found, "Quote \"Makers\", Ltd"},
    {"MaS36Bits", "70:b3:d5:f2:f0:01", VendorStatus::Found, "TELEPLATFORMS"},
    {"MaS36BitsOtherBlock", "70:b3:d5:71:90:01", VendorStatus::Found, "2M Technology"},
    {"MaM28BitsWhenNo36", "70:b3:d5:f3:00:01", VendorStatus::Found, "Twenty Eight, GmbH"},
    {"MaL24BitsWhenNoLonger", "70:b3:d5:01:00:01", VendorStatus::Found, "IEEE Registration Authority"},
    // The registry lists some of its own MA-L blocks, not all: a finer block may stand alone.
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
    {"Unregistered", "00:00:5e:00:01:01", VendorStatus::Unregistered, ""},
    {"LocallyAdministered", "02:1a:0b:ff:00:7e", VendorStatus::LocallyAdministered, ""},
    {"LocallyAdministeredEvenIfPrefixListed", "f6:bd:9e:01:02:03", VendorStatus::LocallyAdministered, ""},
    {"AllZero", "00:00:00:00:00:00", VendorStatus::NotApplicable, ""},
    {"NotFortyEightBits", "00:50:c2:7d:50:01:02:03", VendorStatus::NotApplicable, ""},
};

INSTANTIATE_TEST_SUITE_P(Registry, VendorLookupTest,
                         testing::Combine(testing::ValuesIn(kLookups), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) ? "_Table" : "_Search");
                         });

TEST(VendorRegistryTest, MissingFolderGivesNoDataAndNamesEveryFile)
{
    TempDir dir;
    VendorRegistry registry(dir.path() + "/absent");
    EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).status, VendorStatus::NoData);
    ASSERT_EQ(registry.problems().size(), 4u);
    EXPECT_EQ(registry.problems()[0], "oui36.csv: No such file or directory");
    EXPECT_FALSE(registry.hasData());
}

TEST(VendorRegistryTest, MissingFilesLeaveTheOthersInUse)
{
    TempDir dir;
    dir.write("oui.csv", std::string(kHeader) + "MA-L,F4BD9E,\"Cisco Systems, Inc\",x\n");
    for (bool loaded : {false, true}) {
        VendorRegistry registry(dir.path());
        if (loaded)
            registry.loadAll();
        const VendorAnswer answer = registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03"));
        EXPECT_EQ(answer.status, VendorStatus::Found);
        EXPECT_EQ(answer.name, "Cisco Systems, Inc");
        ASSERT_EQ(registry.problems().size(), 3u);
        EXPECT_EQ(registry.problems()[2], "mam.csv: No such file or directory");
        EXPECT_TRUE(registry.hasData());
    }
}

TEST(VendorRegistryTest, LocallyAdministeredNeedsNoFiles)
{
    TempDir dir;
    VendorRegistry registry(dir.path() + "/absent");
    EXPECT_EQ(registry.lookup(*MacAddress::parse("02:00:00:00:00:01")).status, VendorStatus::LocallyAdministered);
    EXPECT_TRUE(registry.problems().empty());
}

TEST(VendorRegistryTest, EmptyAndHeaderOnlyFilesHoldNothing)
{
    TempDir dir;
    dir.write("oui.csv", "");
    dir.write("mam.csv", kHeader);
    dir.write("oui36.csv", "garbage without commas\n\"unterminated,quote\n");
    dir.write("iab.csv", kHeader);
    for (bool loaded : {false, true}) {
        VendorRegistry registry(dir.path());
        if (loaded)
            registry.loadAll();
        EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).status, VendorStatus::Unregistered);
        EXPECT_TRUE(registry.problems().empty());
    }
}

// The search reads only what it needs of the real files, on the registry's rule that finer blocks
// lie under its own MA-L blocks; a full read applies the longest prefix to everything. Both must
// give the same answer on the data installed, for finer blocks, their parents and plain MA-L blocks.
TEST(VendorRegistryTest, SearchAgreesWithAFullReadOnTheInstalledData)
{
    const std::string directory = cli::kDefaultVendorDirectory;
    if (!std::filesystem::exists(directory + "/oui.csv"))
        GTEST_SKIP() << "no registry files in " << directory;
    std::vector<std::string> macs;
    std::map<std::string, std::string> owners;  // MA-L assignment to organisation
    for (const char* name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"}) {
        std::ifstream file(directory + "/" + name, std::ios::binary);
        std::vector<std::string> assignments;
        std::deque<std::string> store;
        for (std::string line; std::getline(file, line);) {
            const auto entry = cli::parseRegistryLine(line, store);
            if (!entry)
                continue;
            assignments.emplace_back(entry->assignment);
            const std::string parent(entry->assignment.substr(0, 6));
            if (entry->assignment.size() == 6) {
                owners.emplace(parent, entry->organization);
                continue;
            }
            // The rule the search stands on, for every finer block.
            const auto owner = owners.find(parent);
            if (owner != owners.end()) {
                std::string lower = owner->second;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                EXPECT_EQ(lower, "ieee registration authority") << name << " " << entry->assignment;
            }
        }
        ASSERT_FALSE(assignments.empty()) << name;
        constexpr std::size_t kSamples = 40;
        const std::size_t step = std::max<std::size_t>(1, assignments.size() / kSamples);
        for (std::size_t i = 0; i < assignments.size(); i += step) {
            // Inside the block, and (for a finer block) beside it under the same parent.
            for (const char* tail : {"000000000001", "FFFFFFFFFFFE"}) {
                std::string digits = assignments[i] + std::string(tail).substr(assignments[i].size());
                std::ostringstream mac;
                for (std::size_t at = 0; at < 12; at += 2)
                    mac << (at == 0 ? "" : ":") << digits.substr(at, 2);
                macs.push_back(mac.str());
            }
        }
    }
    VendorRegistry loaded(directory);
    loaded.loadAll();
    VendorRegistry searched(directory);
    for (const std::string& text : macs) {
        const MacAddress mac = *MacAddress::parse(text);
        const VendorAnswer full = loaded.lookup(mac);
        const VendorAnswer search = searched.lookup(mac);
        EXPECT_EQ(search.status, full.status) << text;
        EXPECT_EQ(search.name, full.name) << text;
    }
    EXPECT_TRUE(searched.problems().empty());
}

}  // namespace
