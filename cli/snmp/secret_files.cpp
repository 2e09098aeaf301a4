// Each configuration file opened once, its mode taken from the open file and its lines searched for
// the tokens that carry secrets.
#include "cli/snmp/secret_files.h"

#include "platform/fd/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>

namespace cli::snmp {
namespace {

// The tokens of snmp.conf whose values are v3 passphrases or keys.
constexpr std::array<std::string_view, 7> kSecretTokens{"defPassphrase",       "defAuthPassphrase",
                                                        "defPrivPassphrase",   "defAuthMasterKey",
                                                        "defPrivMasterKey",    "defAuthLocalizedKey",
                                                        "defPrivLocalizedKey"};
// Files named directly by a folder enter at depth 0 and each include adds one, so depth 4 is still
// read and depth 5 is not opened.
constexpr int kMaxDepth = 4;

// Strips the carriage return of a CRLF file too: " \tdefVersion 3\r" becomes "defVersion 3". The
// result is a view into the caller's text, and a blank text gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
}

// The lengths are compared first because the views end in no null byte, and a.size() must not run
// past b. Case is ignored, so "defpassphrase" matches "defPassphrase" while "defPass" does not.
bool sameToken(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One instance serves a whole check: file() and includedFolder() call each other as includes nest,
// and seen_ keeps what they have visited across all the folders.
class Checker {
public:
    explicit Checker(std::string application) : application_(std::move(application)) {}

    std::optional<std::string> folder(const std::string& path, int depth)
    {
        for (const std::string& name : {std::string("snmp"), application_})
            for (const char* suffix : {".conf", ".local.conf"})
                if (std::optional<std::string> problem = file(path + "/" + name + suffix, depth))
                    return problem;
        return std::nullopt;
    }

    std::optional<std::string> file(const std::string& path, int depth)
    {
        // A path is read once, which ends include cycles and repeated work. Paths are compared as
        // spelled, so a file that includes itself as "./a.conf" gets a new path each time, and the
        // depth limit ends that one.
        if (depth > kMaxDepth || !seen_.insert(path).second)
            return std::nullopt;
        const SettingsFile read = readSettingsFile(path);
        if (read.error != 0)
            return std::nullopt;  // net-snmp cannot read it either
        // Either read bit is enough: mode 0640 counts as exposed, 0600 does not.
        const bool exposed = (read.status.st_mode & (S_IRGRP | S_IROTH)) != 0;
        // The views below all point into read.text, so read must outlive the loop.
        std::string_view rest = read.text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = trimmed(rest.substr(0, end));
            // A last line without a newline must empty rest here: npos + 1 wraps to 0, and
            // substr(0) would hand back the same text for ever.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            const std::size_t space = line.find_first_of(" \t");
            const std::string_view token = line.substr(0, space);
            // A token alone on its line gets an empty value; substr(npos) would throw.
            const std::string_view value = space == std::string_view::npos ? std::string_view{} : trimmed(line.substr(space));
            if (exposed)
                for (std::string_view secret : kSecretTokens)
                    if (sameToken(token, secret))
                        return path + " holds a passphrase or key (" + std::string(secret)
                               + ") and others can read it: make it readable by its owner alone (chmod go-rwx)";
            // Includes are followed whatever this file's own mode, since each included file is
            // judged by its own. A relative name is taken from the including file's folder:
            // "site.conf" in /etc/snmp/snmp.conf becomes /etc/snmp/site.conf.
            if (sameToken(token, "includeFile") && !value.empty()) {
                const std::string target(value);
                const std::string full = target.front() == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
                if (std::optional<std::string> problem = file(full, depth + 1))
                    return problem;
            } else if (sameToken(token, "includeDir") && !value.empty()) {
                if (std::optional<std::string> problem = includedFolder(std::string(value), depth + 1))
                    return problem;
            }
        }
        return std::nullopt;
    }

private:
    // net-snmp reads every *.conf file of an included folder.
    std::optional<std::string> includedFolder(const std::string& path, int depth)
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir)
            return std::nullopt;
        // The names are copied because readdir may reuse its entry, and the sorted set makes the
        // first problem reported independent of the directory's order.
        std::set<std::string> names;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.size() > 5 && name.substr(name.size() - 5) == ".conf")
                names.emplace(name);
        }
        // The depth is passed on unchanged, as the includeDir line has already added one for these
        // files.
        for (const std::string& name : names)
            if (std::optional<std::string> problem = file(path + "/" + name, depth))
                return problem;
        return std::nullopt;
    }

    std::string application_;
    std::set<std::string> seen_;
};

}  // namespace

std::optional<std::string> exposedSecret(const std::vector<std::string>& folders, const std::string& application)
{
    // A single Checker for all folders, so that a file reached from two of them is read once. The
    // first problem found ends the check.
    Checker checker(application);
    for (const std::string& folder : folders)
        if (std::optional<std::string> problem = checker.folder(folder, 0))
            return problem;
    return std::nullopt;
}

}  // namespace cli::snmp
