// Readers in random order per round, medians, and quiet child processes.
#include "bench/support/bench_rounds.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

// Runs interchangeable readers in shuffled turns, keeps their times in the Reader objects, and
// offers the lookup and median with which callers turn those times into results. A reader can also
// be a child process, started and awaited by runQuietly, whose 0 or -1 fits the count-or-failure
// result that runRounds expects.
extern char** environ;

namespace qnbench {

bool runRounds(std::vector<Reader>& readers, int rounds)
{
    using Clock = std::chrono::steady_clock;
    std::mt19937 random{std::random_device{}()};
    // Indices are shuffled instead of the readers, so the caller's vector keeps its order for
    // printing.
    std::vector<std::size_t> order(readers.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Round -1 is the warm-up: with rounds at 3 the loop runs -1, 0, 1, 2 and stores three times
    // per reader. Its counts and failures still matter.
    for (int round = -1; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t index : order) {
            Reader& reader = readers[index];
            const auto start = Clock::now();
            const long count = reader.run();
            const auto stop = Clock::now();
            if (count < 0) {
                std::fprintf(stderr, "%s failed\n", reader.name.c_str());
                return false;
            }
            reader.lastCount = count;
            if (round >= 0)
                reader.times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
    }
    return true;
}

double median(std::vector<double> values)
{
    // Without this check an empty list would be indexed out of range below. Sorting touches only
    // the by-value copy; 1, 2, 3, 4 give (2 + 3) / 2 = 2.5.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const Reader& readerNamed(const std::vector<Reader>& readers, const std::string& name)
{
    // The reference returned points into the caller's vector and is good only until that vector
    // reallocates or goes away.
    for (const Reader& reader : readers) {
        if (reader.name == name)
            return reader;
    }
    throw std::logic_error("no reader named " + name);
}

long runQuietly(std::vector<std::string> argv)
{
    // posix_spawnp wants a null-terminated array of writable strings; these point into argv, which
    // must stay unchanged until the spawn.
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    const int spawned = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status;
    // Waiting also reaps the child, and death by a signal counts as failure just like a nonzero
    // status.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return 0;
}

}  // namespace qnbench
