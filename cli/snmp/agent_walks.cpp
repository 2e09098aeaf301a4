// The module opened and checked by descriptor, as the dialogs' IP Helper module is, then asked
// once for every walk.
#include "cli/snmp/agent_walks.h"

#include "cli/common/standard_streams.h"
#include "cli/snmp/walk_abi.h"
#include "platform/net/module_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

namespace cli::snmp {
namespace {

constexpr const char* kModuleFile = "snmp.so";

struct Module {
    platform::UniqueFd file;  // open while the module is loaded, so its name stays this file's
    void* handle = nullptr;
    QnSnmpWalkFunction walk = nullptr;
    QnSnmpConfigurationPathFunction path = nullptr;
};

// The module stays loaded until the program ends: net-snmp keeps state of its own there.
Module* loadModule(std::string& problem)
{
    static Module module;
    if (module.walk != nullptr)
        return &module;
    const std::string path = modulePath();
    if (path.empty()) {
        problem = "cannot find the running program";
        return nullptr;
    }
    platform::OpenedModule opened = platform::openModuleFile(path);
    if (opened.missing) {
        problem = "the SNMP module " + path + " is not installed";
        return nullptr;
    }
    if (!opened.file) {
        problem = "cannot load the SNMP module " + path + ": " + opened.problem;
        return nullptr;
    }
    const std::string checked = "/proc/self/fd/" + std::to_string(opened.file.get());
    void* handle = ::dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        problem = "cannot load the SNMP module " + path + ": " + (error != nullptr ? error : "unknown error")
                  + " (is net-snmp's library, libsnmp40, installed?)";
        return nullptr;
    }
    auto* walk = reinterpret_cast<QnSnmpWalkFunction>(::dlsym(handle, QN_SNMP_WALK_SYMBOL));
    auto* configurationPath = reinterpret_cast<QnSnmpConfigurationPathFunction>(::dlsym(handle, QN_SNMP_PATH_SYMBOL));
    if (walk == nullptr || configurationPath == nullptr) {
        ::dlclose(handle);
        problem = "the SNMP module " + path + " has no entry point";
        return nullptr;
    }
    module.file = std::move(opened.file);
    module.handle = handle;
    module.walk = walk;
    module.path = configurationPath;
    return &module;
}

int versionCode(Version version)
{
    switch (version) {
    case Version::V1:
        return kQnSnmpVersion1;
    case Version::V2c:
        return kQnSnmpVersion2c;
    case Version::V3:
        return kQnSnmpVersion3;
    case Version::Configured:
        break;
    }
    return kQnSnmpVersionConfigured;
}

struct Collector {
    Walks* walks;
    std::span<const Ask> subtrees;

    static void value(void* context, std::size_t agent, std::size_t subtree, const QnSnmpValue* value)
    {
        auto& self = *static_cast<Collector*>(context);
        const oid::Oid root = self.subtrees[subtree].oid;
        if (value->oidLength < root.size())
            return;
        Varbind varbind;
        varbind.index.assign(value->oid + root.size(), value->oid + value->oidLength);
        varbind.type = value->type;
        varbind.integer = value->integer;
        if (value->bytes != nullptr)
            varbind.bytes.assign(reinterpret_cast<const char*>(value->bytes), value->size);
        self.walks->agents[agent].subtrees[subtree].values.push_back(std::move(varbind));
    }

    static void end(void* context, std::size_t agent, std::size_t subtree, int end, const char* text)
    {
        SubtreeWalk& walk = static_cast<Collector*>(context)->walks->agents[agent].subtrees[subtree];
        walk.failed = end != kQnSnmpEndComplete;
        if (walk.failed)
            walk.problem = text != nullptr ? text : "the walk failed";
    }

    static void warning(void* context, std::size_t agent, const char* text)
    {
        static_cast<Collector*>(context)->walks->agents[agent].warnings.emplace_back(text);
    }

    static void library(void*, const char* text)
    {
        std::string_view line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        if (!line.empty())
            cli::writeMessage("quistral-cli", "net-snmp", line);
    }
};

std::uint32_t milliseconds(std::chrono::milliseconds duration)
{
    return static_cast<std::uint32_t>(std::clamp<std::chrono::milliseconds::rep>(duration.count(), 1, UINT32_MAX));
}

}  // namespace

std::string modulePath()
{
    std::array<char, PATH_MAX> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return {};
    std::string path(self.data(), static_cast<std::size_t>(length));
    path.resize(path.rfind('/') + 1);
    return path + QN_MODULE_RELDIR "/" + kModuleFile;
}

std::optional<std::vector<std::string>> configurationFolders(std::string& problem)
{
    Module* module = loadModule(problem);
    if (module == nullptr)
        return std::nullopt;
    std::vector<std::string> folders;
    const char* path = module->path();
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (const std::string_view folder = rest.substr(0, colon); !folder.empty())
            folders.emplace_back(folder);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return folders;
}

Walks walkAgents(std::span<const AgentSpec> agents, std::span<const Ask> subtrees, const Timing& timing)
{
    Walks walks;
    Module* module = loadModule(walks.problem);
    if (module == nullptr)
        return walks;
    walks.agents.resize(agents.size());
    for (AgentWalk& agent : walks.agents)
        agent.subtrees.resize(subtrees.size());

    std::vector<QnSnmpAgent> specs;
    specs.reserve(agents.size());
    const auto c = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
    for (const AgentSpec& agent : agents)
        specs.push_back({agent.peer.c_str(), c(agent.community), versionCode(agent.version), c(agent.context),
                         agent.subtrees.size() == subtrees.size() ? agent.subtrees.data() : nullptr, agent.vlan, c(agent.user), agent.level, c(agent.authType),
                         c(agent.authPassphrase), c(agent.privType), c(agent.privPassphrase)});
    std::vector<QnSnmpSubtree> roots;
    roots.reserve(subtrees.size());
    for (const Ask& ask : subtrees)
        roots.push_back({ask.oid.data(), ask.oid.size(), ask.get ? 1 : 0, ask.repetitions});
    const QnSnmpRequest request{specs.data(),
                                specs.size(),
                                roots.data(),
                                roots.size(),
                                milliseconds(timing.perTry),
                                timing.retries,
                                milliseconds(timing.deadline),
                                std::max(1u, timing.repetitions)};
    Collector collector{&walks, subtrees};
    const QnSnmpSink sink{&collector, &Collector::value, &Collector::end, &Collector::warning, &Collector::library};
    const char* text = nullptr;
    if (module->walk(&request, &sink, &text) != 0) {
        walks.agents.clear();
        walks.problem = text != nullptr ? text : "the SNMP module failed";
    }
    return walks;
}

}  // namespace cli::snmp
