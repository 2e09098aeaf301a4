// Walks on agents through the SNMP module, which is loaded from the program's own place the first
// time it is needed, so that the local modes never load net-snmp.
#pragma once

#include "cli/snmp/oids.h"
#include "cli/snmp/varbind.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli::snmp {

enum class Version { Configured, V1, V2c, V3 };

struct AgentSpec {
    std::string peer;                      // as net-snmp writes it
    std::optional<std::string> community;  // --community; otherwise net-snmp's configuration
    Version version = Version::Configured;
    std::optional<std::string> context;    // a v3 context
    std::vector<std::uint8_t> subtrees;    // [s] non-zero: ask for subtree s; empty: every one
    std::uint32_t vlan = 0;                // non-zero: the agent's per-VLAN view (walk_abi.h)
    // v3 settings from our per-agent file; unset: net-snmp's configuration.
    std::optional<std::string> user;
    int level = 0;  // 1 noAuthNoPriv, 2 authNoPriv, 3 authPriv; 0: unset
    std::optional<std::string> authType;
    std::optional<std::string> authPassphrase;
    std::optional<std::string> privType;
    std::optional<std::string> privPassphrase;
};

struct Timing {
    std::chrono::milliseconds deadline{3000};  // every walk ends by then
    std::chrono::milliseconds perTry{1000};
    unsigned retries = 2;
    unsigned repetitions = 50;
};

struct SubtreeWalk {
    Column values;
    bool failed = false;   // the values taken before the failure stand
    std::string problem;   // why, when failed
};

struct AgentWalk {
    std::vector<SubtreeWalk> subtrees;  // in the order asked
    std::vector<std::string> warnings;  // about the agent's settings
};

struct Walks {
    std::vector<AgentWalk> agents;  // in the order asked; empty when problem is set
    std::string problem;            // the module could not be loaded or set up
};

// What an agent is asked for: a subtree to walk, or one instance to GET, whose value (if the agent
// has it) comes back with an empty index.
struct Ask {
    oid::Oid oid;
    bool get = false;
    std::uint32_t repetitions = 0;  // of this walk's GETBULK requests; 0: the timing's
};

[[nodiscard]] Walks walkAgents(std::span<const AgentSpec> agents, std::span<const Ask> asks, const Timing& timing);

// The folders net-snmp will read its configuration files from, as the module's net-snmp says
// before it reads any; nullopt with problem set when the module cannot be loaded.
[[nodiscard]] std::optional<std::vector<std::string>> configurationFolders(std::string& problem);

// Where the module is looked for: beside the IP Helper module, from the running program's place.
[[nodiscard]] std::string modulePath();

}  // namespace cli::snmp
