// gethostbyname / gethostbyaddr over a fake resolver: the shared per-thread record, the last
// error, and what input reaches the resolver.
#include "platform/net/winsock.h"
#include "tests/support/net/fake_resolver.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Address = std::array<std::uint8_t, 4>;

// Copies the first address out, so the result outlives the next lookup on this thread. The record
// must not be null and must hold at least one address.
Address firstAddress(const ws::hostent* record)
{
    Address a{};
    std::memcpy(a.data(), record->h_addr_list[0], a.size());
    return a;
}

// Counts up to the null pointer that ends a hostent list, leaving that pointer out. The list
// itself must not be null.
std::size_t countEntries(char** list)
{
    std::size_t n = 0;
    while (list[n] != nullptr)
        ++n;
    return n;
}

TEST(HostRecord, ReverseLookupOverwritesTheForwardRecord)
{
    qntest::FakeResolver fake;
    fake.names["alpha"] = qntest::FakeResolver::host("alpha", {{10, 0, 0, 1}, {10, 0, 0, 2}});
    fake.addresses[{10, 0, 0, 1}] = qntest::FakeResolver::host("beta.lan", {{10, 0, 0, 9}});

    ws::hostent* forward = ws::gethostbyname("alpha");
    ASSERT_NE(forward, nullptr);
    EXPECT_STREQ(forward->h_name, "alpha");
    EXPECT_EQ(countEntries(forward->h_addr_list), 2u);
    // The argument points into the record that this same call overwrites, so the address has to be
    // read before the record is refilled. The resolver must have been asked for 10.0.0.1.
    ws::hostent* reverse = ws::gethostbyaddr(forward->h_addr_list[0], 4, AF_INET);
    ASSERT_NE(reverse, nullptr);

    EXPECT_EQ(forward, reverse) << "one record per thread";
    EXPECT_STREQ(forward->h_name, "beta.lan");
    EXPECT_EQ(firstAddress(forward), (Address{10, 0, 0, 9}));
    // The list shrinks from two entries to one, so nothing of the forward answer may remain in it.
    EXPECT_EQ(countEntries(forward->h_addr_list), 1u);
    ASSERT_EQ(fake.addressesAsked.size(), 1u);
    EXPECT_EQ(fake.addressesAsked[0], (Address{10, 0, 0, 1}));
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    EXPECT_EQ(ws::WSAGetLastError(), 0) << "reading the last error does not change it";
}

TEST(HostRecord, CarriesTheAnswersFields)
{
    qntest::FakeResolver fake;
    // The answer's name differs from the name asked, and h_name must carry the answer's.
    ws::HostAnswer answer = qntest::FakeResolver::host("gamma.lan", {{192, 0, 2, 7}, {198, 51, 100, 1}});
    answer.aliases = {"gamma", "g"};
    fake.names["gamma"] = answer;

    ws::hostent* record = ws::gethostbyname("gamma");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->h_name, "gamma.lan");
    EXPECT_EQ(record->h_addrtype, AF_INET);
    EXPECT_EQ(record->h_length, 4);
    ASSERT_EQ(countEntries(record->h_aliases), 2u);
    EXPECT_STREQ(record->h_aliases[0], "gamma");
    EXPECT_STREQ(record->h_aliases[1], "g");
    ASSERT_EQ(countEntries(record->h_addr_list), 2u);
    EXPECT_EQ(std::memcmp(record->h_addr_list[1], "\xc6\x33\x64\x01", 4), 0);
}

TEST(HostRecord, FailedLookupLeavesTheEarlierRecord)
{
    qntest::FakeResolver fake;
    fake.addHost("delta", {10, 1, 2, 3});
    ws::hostent* record = ws::gethostbyname("delta");
    ASSERT_NE(record, nullptr);
    // A miss sets the last error but does not clear the record, so pointers from the earlier
    // success still read the same values.
    EXPECT_EQ(ws::gethostbyname("nowhere"), nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAHOST_NOT_FOUND);
    EXPECT_STREQ(record->h_name, "delta");
    EXPECT_EQ(firstAddress(record), (Address{10, 1, 2, 3}));
}

TEST(HostRecord, ThreadsKeepTheirOwnRecordAndLastError)
{
    qntest::FakeResolver fake;
    fake.addHost("main-host", {10, 0, 0, 1});
    fake.addHost("other-host", {10, 0, 0, 2});

    ws::hostent* mine = ws::gethostbyname("main-host");
    ASSERT_NE(mine, nullptr);

    ws::hostent* theirs = nullptr;
    std::string theirName;
    // Starts at a value that no lookup is expected to give, so a thread body that never stored its
    // error would be noticed.
    int theirErrorAfterMiss = -1;
    std::thread other([&] {
        theirs = ws::gethostbyname("other-host");
        // The name is copied while the thread runs, because the record is that thread's own. After
        // the join the pointer is only compared.
        if (theirs != nullptr)
            theirName = theirs->h_name;
        // The result is ignored: this miss is there to set the thread's last error after a
        // success.
        ws::gethostbyname("unknown-host");
        theirErrorAfterMiss = ws::WSAGetLastError();
    });
    other.join();

    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirName, "other-host");
    EXPECT_EQ(theirErrorAfterMiss, ws::WSAHOST_NOT_FOUND);
    EXPECT_STREQ(mine->h_name, "main-host") << "another thread's lookups leave this record alone";
    EXPECT_EQ(ws::WSAGetLastError(), 0) << "another thread's failure leaves this last error alone";
}

// One resolver answer and what the caller must see of it. The test installs the same answer under
// a name and an address, so both directions share one expectation.
struct OutcomeCase {
    const char* label;
    ws::HostAnswer answer;
    bool expectRecord;
    int expectedError;
};

class LookupOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Each lookup sets the last error, whatever it held before, forward and reverse alike.
TEST_P(LookupOutcome, SetsTheLastError)
{
    const OutcomeCase& c = GetParam();
    qntest::FakeResolver fake;
    fake.names["host"] = c.answer;
    fake.addresses[{10, 9, 8, 7}] = c.answer;
    const char reverseAddress[4] = {10, 9, 8, 7};

    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "reverse");
        // A value no case expects. It proves that a lookup writes the last error even on success,
        // where it must become 0.
        ws::WSASetLastError(4242);
        ws::hostent* record =
            forward ? ws::gethostbyname("host") : ws::gethostbyaddr(reverseAddress, 4, AF_INET);
        EXPECT_EQ(record != nullptr, c.expectRecord);
        EXPECT_EQ(ws::WSAGetLastError(), c.expectedError);
        EXPECT_EQ(ws::WSAGetLastError(), c.expectedError);
    }
}

// An answer with no error code that still carries no record. The caller gets a null pointer with a
// last error of 0, so a zero error alone does not mean success.
ws::HostAnswer noRecord()
{
    ws::HostAnswer answer;
    answer.noRecord = true;
    return answer;
}

// A successful answer with no addresses still gives a record, so a non-null result does not
// promise an entry in h_addr_list.
INSTANTIATE_TEST_SUITE_P(
    Answers, LookupOutcome,
    ::testing::Values(
        OutcomeCase{"success", qntest::FakeResolver::host("host", {{10, 9, 8, 7}}), true, 0},
        OutcomeCase{"success_without_addresses", qntest::FakeResolver::host("host", {}), true, 0},
        OutcomeCase{"not_found", qntest::FakeResolver::failure(ws::WSAHOST_NOT_FOUND), false,
                    ws::WSAHOST_NOT_FOUND},
        OutcomeCase{"try_again", qntest::FakeResolver::failure(ws::WSATRY_AGAIN), false, ws::WSATRY_AGAIN},
        OutcomeCase{"no_recovery", qntest::FakeResolver::failure(ws::WSANO_RECOVERY), false,
                    ws::WSANO_RECOVERY},
        OutcomeCase{"no_data", qntest::FakeResolver::failure(ws::WSANO_DATA), false, ws::WSANO_DATA},
        OutcomeCase{"out_of_memory", qntest::FakeResolver::failure(ws::WSA_NOT_ENOUGH_MEMORY), false,
                    ws::WSA_NOT_ENOUGH_MEMORY},
        OutcomeCase{"no_record_no_error", noRecord(), false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

struct NameCase {
    const char* label;
    std::optional<std::string> name;  // nullopt: a null pointer
    // Set for names that must be refused, too: the fake could answer them, so a refusal has to
    // come from the input check and not from a miss. It needs a name, since the test dereferences
    // it.
    bool inTable;                     // the fake knows the name
    bool reachesResolver;
    int expectedError;
};

// Gives a name of exactly the length asked by filling up to the eight-character tail. For 253 it
// writes 245 characters, "a.a.…a", and then the tail.
std::string longName(std::size_t length)
{
    // Labels of "a" with dots, under the reserved .invalid domain.
    std::string name;
    const std::string tail = ".invalid";
    while (name.size() + tail.size() < length)
        name += (name.size() % 2 == 0) ? 'a' : '.';
    // An even fill ends in a dot, which would meet the tail's dot and leave an empty label. For
    // 254 the fill is 246 characters, and its last dot becomes 'b'.
    if (!name.empty() && name.back() == '.')
        name.back() = 'b';
    name += tail;
    // Changes something only below eight characters, where the tail alone is too long: longName(1)
    // is just ".".
    name.resize(length, 'c');
    return name;
}

class NameInput : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameInput, NeverCrashesAndSetsASocketLayerCode)
{
    const NameCase& c = GetParam();
    qntest::FakeResolver fake;
    if (c.inTable)
        fake.addHost(*c.name, {10, 0, 0, 5});

    // Shows that every row writes the last error, including those refused before the resolver is
    // asked.
    ws::WSASetLastError(4242);
    ws::hostent* record = ws::gethostbyname(c.name ? c.name->c_str() : nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), c.expectedError);
    if (c.expectedError == 0) {
        ASSERT_NE(record, nullptr);
        // Compares the name in full, so format directives and high bytes must come back unchanged.
        EXPECT_EQ(std::string(record->h_name), *c.name);
    } else {
        EXPECT_EQ(record, nullptr);
    }
    if (c.reachesResolver) {
        ASSERT_EQ(fake.namesAsked.size(), 1u);
        EXPECT_EQ(fake.namesAsked[0], *c.name) << "the name reaches the resolver byte for byte";
    } else {
        EXPECT_TRUE(fake.namesAsked.empty());
    }
}

// Lengths up to 255 reach the resolver; 256 and above are refused with WSAEINVAL. Null gives
// WSAEFAULT. An empty name, or one with a tab, newline, escape or delete character, is reported as
// not found without being asked. Blanks, percent signs and UTF-8 bytes pass through as ordinary
// text.
INSTANTIATE_TEST_SUITE_P(
    Names, NameInput,
    ::testing::Values(
        NameCase{"null", std::nullopt, false, false, ws::WSAEFAULT},
        NameCase{"empty", std::string(), false, false, ws::WSAHOST_NOT_FOUND},
        NameCase{"one_char_unknown", std::string("x"), false, true, ws::WSAHOST_NOT_FOUND},
        NameCase{"one_char_known", std::string("x"), true, true, 0},
        NameCase{"len_253", longName(253), false, true, ws::WSAHOST_NOT_FOUND},
        NameCase{"len_254_known", longName(254), true, true, 0},
        NameCase{"len_255_known", longName(255), true, true, 0},
        NameCase{"len_256", longName(256), true, false, ws::WSAEINVAL},
        NameCase{"len_100000", longName(100000), true, false, ws::WSAEINVAL},
        NameCase{"format_directives", std::string("%s%n"), false, true, ws::WSAHOST_NOT_FOUND},
        NameCase{"format_directives_known", std::string("%s%n%x%p"), true, true, 0},
        NameCase{"blanks", std::string("   "), false, true, ws::WSAHOST_NOT_FOUND},
        NameCase{"tab", std::string("host\tname"), true, false, ws::WSAHOST_NOT_FOUND},
        NameCase{"newline", std::string("host\n"), true, false, ws::WSAHOST_NOT_FOUND},
        NameCase{"escape", std::string("\x1b[2Jhost"), true, false, ws::WSAHOST_NOT_FOUND},
        NameCase{"delete", std::string("host\x7f"), true, false, ws::WSAHOST_NOT_FOUND},
        NameCase{"high_bytes_utf8", std::string("h\xc3\xb6st"), true, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The boundary rows around 255 mean nothing if the helper is off by one. Length 1 takes the
// cutting path, and 9 is the shortest with a character before the tail.
TEST(NameInput, LongNameHelperGivesTheLengthAsked)
{
    for (const std::size_t length : {1u, 9u, 253u, 254u, 256u, 100000u})
        EXPECT_EQ(longName(length).size(), length);
}

struct AddressCase {
    const char* label;
    bool nullAddress;
    int len;
    int type;
    // 0 also means that a record is expected; with any other value the result must be null.
    int expectedError;
    bool reachesResolver;
};

class AddressInput : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressInput, ChecksLengthAndFamily)
{
    const AddressCase& c = GetParam();
    qntest::FakeResolver fake;
    // The address is known to the fake, so the valid row succeeds and a refusal cannot be mistaken
    // for a miss.
    fake.addHost("epsilon", {10, 20, 30, 40});
    // Sixteen bytes, so that the longest length in the table stays within the array. The bytes
    // after the first four are zero.
    const char bytes[16] = {10, 20, 30, 40};

    ws::WSASetLastError(4242);
    ws::hostent* record = ws::gethostbyaddr(c.nullAddress ? nullptr : bytes, c.len, c.type);
    EXPECT_EQ(ws::WSAGetLastError(), c.expectedError);
    EXPECT_EQ(record != nullptr, c.expectedError == 0);
    EXPECT_EQ(fake.addressesAsked.size(), c.reachesResolver ? 1u : 0u);
}

// Only a length of exactly 4 is accepted: 5 and 16 are refused rather than cut to four bytes, and
// a negative length is an error like the rest. No row breaks two rules at once, so the order of
// the checks is not fixed here.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AddressInput,
    ::testing::Values(AddressCase{"ipv4", false, 4, AF_INET, 0, true},
                      AddressCase{"null_address", true, 4, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"len_0", false, 0, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"len_3", false, 3, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"len_5", false, 5, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"len_16", false, 16, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"len_negative", false, -4, AF_INET, ws::WSAEFAULT, false},
                      AddressCase{"family_unset", false, 4, 0, ws::WSAEAFNOSUPPORT, false},
                      AddressCase{"family_inet6", false, 4, 10, ws::WSAEAFNOSUPPORT, false},
                      AddressCase{"family_ipx", false, 4, 6, ws::WSAEAFNOSUPPORT, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
