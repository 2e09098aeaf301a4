// Regular files through the settings reader (one descriptor, checked as it is read); standard input
// read to its end, so that a pipe works as well.
#include "cli/quistral/scan_target_file.h"

#include "cli/common/settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace quistral {
namespace {

std::optional<std::string> readStandardInput(std::string& text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string("cannot read standard input: ") + std::strerror(errno);
        if (n == 0)
            return std::nullopt;
        if (text.size() + static_cast<std::size_t>(n) > kLargestTargetFile)
            return "standard input holds more than " + std::to_string(kLargestTargetFile >> 20) + " MiB of targets";
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string_view trimmed(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == line.npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::string> readTargetFile(const std::string& path, std::vector<PlanTarget>& targets)
{
    std::string text;
    if (path == "-") {
        if (std::optional<std::string> problem = readStandardInput(text))
            return problem;
    } else {
        cli::SettingsFile file = cli::readSettingsFile(path, kLargestTargetFile + 1);
        if (file.error != 0)
            return "cannot read " + path + ": " + std::strerror(file.error);
        if (!file.regular)
            return path + ": not a regular file (give - to read the targets from standard input)";
        if (file.text.size() > kLargestTargetFile)
            return path + ": more than " + std::to_string(kLargestTargetFile >> 20) + " MiB of targets";
        text = std::move(file.text);
    }
    const std::string name = path == "-" ? "standard input" : path;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == text.npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (line.find('\0') != line.npos)
            return name + ":" + std::to_string(number) + ": a NUL byte: not a file of targets";
        line = trimmed(line.substr(0, line.find('#')));
        if (!line.empty())
            targets.push_back({std::string(line), name + ":" + std::to_string(number)});
    }
    return std::nullopt;
}

}  // namespace quistral
