// Timing of readers that take turns, in a fresh random order each round, and their medians.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qnbench {

struct Reader {
    std::string name;
    std::function<long()> run;  // what it read (a count), or -1 on failure
    std::vector<double> times;  // milliseconds, one per timed round
    long lastCount = 0;
};

// One warm-up round, then `rounds` timed ones; each round shuffles the readers anew, so that
// none always runs right after the same other (a process start warms or cools caches). Prints
// the reader that failed and returns false when one does.
[[nodiscard]] bool runRounds(std::vector<Reader>& readers, int rounds);

[[nodiscard]] double median(std::vector<double> values);
[[nodiscard]] const Reader& readerNamed(const std::vector<Reader>& readers, const std::string& name);

// Runs a program with its output thrown away; 0 when it exits with status 0, else -1.
[[nodiscard]] long runQuietly(std::vector<std::string> argv);

}  // namespace qnbench
