// The per-agent file read whole from one descriptor, its mode checked on that descriptor.
#include "cli/snmp/agent_settings.h"

#include "cli/snmp/secret_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace cli::snmp {
namespace {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// The words from the n-th on, joined by single spaces (a passphrase may hold spaces).
std::string rest(const std::vector<std::string>& words, std::size_t n)
{
    std::string text;
    for (std::size_t i = n; i < words.size(); ++i)
        text += (i > n ? " " : "") + words[i];
    return text;
}

}  // namespace

std::string agentSettingsPath()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/quistral-nembrin/agents.conf";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/quistral-nembrin/agents.conf";
    return {};
}

std::optional<std::string> readAgentSettings(const std::string& path, AgentSettings& settings)
{
    const SettingsFile read = readSettingsFile(path);
    if (read.error != 0) {
        // A folder on the way that this user cannot enter ($HOME of another user) holds no settings of theirs.
        if (read.error == ENOENT || read.error == ENOTDIR || read.error == EACCES)
            return std::nullopt;
        return path + ": " + std::strerror(read.error);
    }
    if (!read.regular)
        return path + ": not a regular file";
    const bool exposed = (read.status.st_mode & (S_IRGRP | S_IROTH)) != 0;
    std::istringstream lines(read.text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        if (w.size() < 3)
            return where + ": give AGENT KEY VALUE";
        AgentSpec& agent = settings[w[0]];
        const std::string& key = w[1];
        const bool secret = key == "community" || key == "auth" || key == "priv";
        if (secret && exposed)
            return path + " holds a community or passphrase and others can read it: make it readable by its owner alone (chmod go-rwx)";
        if (key == "version") {
            if (w[2] == "1")
                agent.version = Version::V1;
            else if (w[2] == "2c")
                agent.version = Version::V2c;
            else if (w[2] == "3")
                agent.version = Version::V3;
            else
                return where + ": the version is 1, 2c or 3";
        } else if (key == "community") {
            agent.community = rest(w, 2);
        } else if (key == "context") {
            agent.context = w[2];
        } else if (key == "user") {
            agent.user = w[2];
        } else if (key == "level") {
            if (::strcasecmp(w[2].c_str(), "noAuthNoPriv") == 0)
                agent.level = 1;
            else if (::strcasecmp(w[2].c_str(), "authNoPriv") == 0)
                agent.level = 2;
            else if (::strcasecmp(w[2].c_str(), "authPriv") == 0)
                agent.level = 3;
            else
                return where + ": the level is noAuthNoPriv, authNoPriv or authPriv";
        } else if (key == "auth" || key == "priv") {
            if (w.size() < 4)
                return where + ": give " + key + " TYPE PASSPHRASE";
            (key == "auth" ? agent.authType : agent.privType) = w[2];
            (key == "auth" ? agent.authPassphrase : agent.privPassphrase) = rest(w, 3);
        } else {
            return where + ": unknown setting '" + key + "'";
        }
    }
    return std::nullopt;
}

void applyAgentSettings(const AgentSettings& settings, AgentSpec& agent)
{
    const auto found = settings.find(agent.peer);
    if (found == settings.end())
        return;
    const AgentSpec& set = found->second;
    if (agent.version == Version::Configured)
        agent.version = set.version;
    const auto take = [](std::optional<std::string>& to, const std::optional<std::string>& from) {
        if (!to)
            to = from;
    };
    take(agent.community, set.community);
    take(agent.context, set.context);
    take(agent.user, set.user);
    take(agent.authType, set.authType);
    take(agent.authPassphrase, set.authPassphrase);
    take(agent.privType, set.privType);
    take(agent.privPassphrase, set.privPassphrase);
    if (agent.level == 0)
        agent.level = set.level;
}

}  // namespace cli::snmp
