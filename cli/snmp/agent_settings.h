// Settings of one agent at a time, from a file of ours beside net-snmp's: lines of
// "AGENT KEY VALUE" (version, community, context, user, level, auth TYPE PASSPHRASE,
// priv TYPE PASSPHRASE), "#" comments. A file that holds a community or a passphrase and that
// group or others can read is refused, as net-snmp's own are.
#pragma once

#include "cli/snmp/agent_walks.h"

#include <map>
#include <optional>
#include <string>

namespace cli::snmp {

using AgentSettings = std::map<std::string, AgentSpec>;

// $XDG_CONFIG_HOME/quistral-nembrin/agents.conf, else ~/.config/quistral-nembrin/agents.conf;
// empty when neither can be named.
[[nodiscard]] std::string agentSettingsPath();

// The settings of path by agent (each AgentSpec holding only what the file sets); an absent file
// is no settings. The problem, when the file cannot be used: exposed, unreadable, or a bad line.
[[nodiscard]] std::optional<std::string> readAgentSettings(const std::string& path, AgentSettings& settings);

// agent with what settings give for it, where the command line left it unset.
void applyAgentSettings(const AgentSettings& settings, AgentSpec& agent);

}  // namespace cli::snmp
