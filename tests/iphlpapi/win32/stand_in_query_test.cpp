// Both dialogs' queries against a stand-in of the system's IP Helper library, loaded by name
// through a DLL override: each status of the table and adapter calls, the rows that are no MAC,
// and the table or list that grows between the two calls. A missing library and a missing entry
// point are the loader's.
#include "adapter_list/adapter_query.h"
#include "frame/module_handle.h"
#include "remote_lookup/mac_query.h"

#include "platform/net/message_text.h"
#include "platform/net/module.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string systemText(DWORD status)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, status,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = length != 0 && text != nullptr ? std::string(text, length) : "Error #" + std::to_string(status);
    LocalFree(text);
    return result;
}

void play(const char* scenario) { ASSERT_TRUE(SetEnvironmentVariableA("QN_STAND_IN", scenario)); }

std::string adapterLine(int i)
{
    char line[32];
    std::snprintf(line, sizeof line, "02 - 4e - 00 - 00 - 00 - %02x", i);
    return line;
}

std::vector<std::string> adapterLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(adapterLine(i));
    return lines;
}

struct TableCase {
    const char* name;
    const char* address;
    std::string mac;
    std::vector<std::string> reports;
};

class StandInTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(StandInTable, Query)
{
    const TableCase& c = GetParam();
    play(c.name);
    const remote_lookup::MacQuery query = remote_lookup::QueryMacAddress(c.address);
    EXPECT_EQ(query.mac, c.mac);
    EXPECT_EQ(query.reports, c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StandInTable,
    ::testing::Values(
        // The unresolved row (zeros) and the invalid one come first; neither is a MAC.
        TableCase{"found", "192.0.2.7", "02 - 4e - 00 - 00 - 00 - 07", {}},
        TableCase{"other_row", "192.0.2.8", "02 - 4e - 00 - 00 - 00 - 08", {}},
        TableCase{"no_row", "192.0.2.99", "", {}},
        // No kept rows: a table that grew between the calls is a failed fetch, and says so.
        TableCase{"table-grows", "192.0.2.7", "", {systemText(ERROR_INSUFFICIENT_BUFFER)}},
        TableCase{"probe-not-supported", "192.0.2.7", "",
                  {remote_lookup::kNotSupported, systemText(ERROR_INSUFFICIENT_BUFFER)}},
        TableCase{"probe-invalid-parameter", "192.0.2.7", "",
                  {remote_lookup::kInvalidParameter, systemText(ERROR_INSUFFICIENT_BUFFER)}},
        TableCase{"fetch-failed", "192.0.2.7", "", {systemText(ERROR_GEN_FAILURE)}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

struct AdapterCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> reports;
};

class StandInAdapters : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(StandInAdapters, Query)
{
    const AdapterCase& c = GetParam();
    play(c.name);
    const adapter_list::AdapterQuery query = adapter_list::QueryAdapterMacs();
    EXPECT_EQ(query.lines, c.lines);
    EXPECT_EQ(query.reports, c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StandInAdapters,
    ::testing::Values(AdapterCase{"adapters-2", adapterLines(2), {}},
                      AdapterCase{"adapters-none", {}, {}},
                      // Nothing written with 111: asked again with the room the library asked for.
                      AdapterCase{"adapters-17", adapterLines(16), {adapter_list::kOnlySixteen}},
                      AdapterCase{"adapters-grow", {}, {systemText(ERROR_BUFFER_OVERFLOW)}},
                      AdapterCase{"adapters-invalid-parameter", {}, {systemText(ERROR_INVALID_PARAMETER)}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// The library or its entry point missing: the loader's answers, through the seam inside platform/.
class Missing final : public platform::ModuleLoader {
public:
    explicit Missing(bool library) : library_(library) {}
    HMODULE load(const char*) override { return library_ ? nullptr : reinterpret_cast<HMODULE>(this); }
    FARPROC symbol(HMODULE, const char*) override { return nullptr; }
    BOOL release(HMODULE) override
    {
        ++released;
        return TRUE;
    }
    int released = 0;

private:
    bool library_;
};

TEST(StandInMissing, LibraryOrEntryPoint)
{
    for (const bool library : {true, false}) {
        Missing loader(library);
        platform::setModuleLoader(&loader);
        const remote_lookup::MacQuery table = remote_lookup::QueryMacAddress("192.0.2.7");
        const adapter_list::AdapterQuery adapters = adapter_list::QueryAdapterMacs();
        platform::setModuleLoader(nullptr);
        EXPECT_EQ(table.reports, std::vector<std::string>{frame::kUnableToLink}) << "library missing: " << library;
        EXPECT_EQ(adapters.reports, std::vector<std::string>{frame::kUnableToLink}) << "library missing: " << library;
        EXPECT_EQ(loader.released, library ? 0 : 2) << "a loaded library is released on every path";
    }
}

}  // namespace
