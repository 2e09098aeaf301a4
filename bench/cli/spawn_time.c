/* Times programs started side by side: each round starts every command once, in a fresh random
 * order, inside the network namespace it names, with standard output to /dev/null or to a pipe
 * that this program drains; after one warm-up round it prints each command's median wall time and
 * quartiles, its median CPU time (user + system, from wait4), its largest peak resident set, and
 * the ratios of its medians to the first command's.
 * A command whose PROGRAM is preceded by --one-cpu runs bound to one CPU, as on a machine with a
 * single one (quistral-cli then reads its dumps without a second thread).
 * Each --pair I/J (commands counted from 1) also prints the median of the ratios of command I's
 * wall and CPU times to command J's in the same round, with a 95 % interval of that median from
 * the order statistics: the two ran side by side in every round, so the machine's drift from
 * round to round cancels out of each ratio.
 * Usage: spawn_time [--pipe] [--seed N] [--pair I/J]... ROUNDS LABEL NAMESPACE [--one-cpu] PROGRAM [ARGS...] [:: LABEL ...] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <math.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_COMMANDS 32
#define MAX_PAIRS 32

struct command {
    const char* label;
    int netns;
    int one_cpu;
    char** argv;
    double* times;
    double* cpu;
    long max_rss_kb;
    int status;
};

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double tv_us(struct timeval tv)
{
    return tv.tv_sec * 1e6 + tv.tv_usec;
}

/* The median of the per-round ratios x[r] / y[r] and the ranks around it that hold the true median
 * with 95 % confidence (n / 2 -+ 1.96 sqrt(n) / 2, from the binomial order statistics). */
static void paired_ratio(const double* x, const double* y, int rounds, double* ratios, double out[3])
{
    for (int r = 0; r < rounds; ++r)
        ratios[r] = x[r] / y[r];
    qsort(ratios, (size_t)rounds, sizeof(double), compare);
    const double half = 0.98 * sqrt((double)rounds);
    int low = (int)floor(rounds / 2.0 - half);
    int high = (int)ceil(rounds / 2.0 + half);
    if (low < 0)
        low = 0;
    if (high > rounds - 1)
        high = rounds - 1;
    out[0] = ratios[rounds / 2];
    out[1] = ratios[low];
    out[2] = ratios[high];
}

/* One run; its CPU time goes to *cpu. With a pipe, the reading is part of the wall time, as it
 * is for any pipeline. */
static double run_once(struct command* c, int devnull, int use_pipe, double* cpu)
{
    static char sink[1 << 16];
    int fds[2] = {-1, -1};
    if (use_pipe && pipe2(fds, O_CLOEXEC) != 0) {
        perror("pipe");
        exit(2);
    }
    const double start = now_us();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(2);
    }
    if (pid == 0) {
        if (setns(c->netns, CLONE_NEWNET) != 0) {
            perror("setns");
            _exit(127);
        }
        dup2(use_pipe ? fds[1] : devnull, STDOUT_FILENO);
        if (c->one_cpu) {
            /* The CPU the child is on already, so that binding moves nothing. */
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(sched_getcpu(), &cpus);
            if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
                perror("sched_setaffinity");
                _exit(127);
            }
        }
        execv(c->argv[0], c->argv);
        perror(c->argv[0]);
        _exit(127);
    }
    if (use_pipe) {
        close(fds[1]);
        while (read(fds[0], sink, sizeof sink) > 0) {
        }
        close(fds[0]);
    }
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const double elapsed = now_us() - start;
    *cpu = tv_us(usage.ru_utime) + tv_us(usage.ru_stime);
    if (usage.ru_maxrss > c->max_rss_kb)
        c->max_rss_kb = usage.ru_maxrss;
    c->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return elapsed;
}

int main(int argc, char** argv)
{
    int use_pipe = 0;
    unsigned seed = (unsigned)time(NULL);
    int first = 1;
    int pairs[MAX_PAIRS][2];
    int pair_count = 0;
    while (first < argc && strncmp(argv[first], "--", 2) == 0) {
        if (strcmp(argv[first], "--pipe") == 0) {
            use_pipe = 1;
            ++first;
        } else if (strcmp(argv[first], "--seed") == 0 && first + 1 < argc) {
            seed = (unsigned)strtoul(argv[first + 1], NULL, 10);
            first += 2;
        } else if (strcmp(argv[first], "--pair") == 0 && first + 1 < argc && pair_count < MAX_PAIRS) {
            if (sscanf(argv[first + 1], "%d/%d", &pairs[pair_count][0], &pairs[pair_count][1]) != 2) {
                fprintf(stderr, "--pair wants I/J, not '%s'\n", argv[first + 1]);
                return 2;
            }
            ++pair_count;
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 4) {
        fprintf(stderr, "usage: %s [--pipe] [--seed N] [--pair I/J]... ROUNDS LABEL NAMESPACE [--one-cpu] PROGRAM [ARGS...] [:: ...]\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[first]);
    struct command commands[MAX_COMMANDS];
    int count = 0;
    for (int i = first + 1; i < argc && count < MAX_COMMANDS;) {
        if (i + 2 >= argc) {
            fprintf(stderr, "incomplete command at '%s'\n", argv[i]);
            return 2;
        }
        struct command* c = &commands[count++];
        memset(c, 0, sizeof *c);
        c->label = argv[i];
        char path[256];
        snprintf(path, sizeof path, "/run/netns/%s", argv[i + 1]);
        c->netns = open(path, O_RDONLY | O_CLOEXEC);
        if (c->netns < 0) {
            perror(path);
            return 2;
        }
        c->one_cpu = strcmp(argv[i + 2], "--one-cpu") == 0;
        c->argv = &argv[i + 2 + c->one_cpu];
        int end = i + 2 + c->one_cpu;
        while (end < argc && strcmp(argv[end], "::") != 0)
            ++end;
        if (end < argc)
            argv[end] = NULL;
        c->times = calloc((size_t)rounds, sizeof(double));
        c->cpu = calloc((size_t)rounds, sizeof(double));
        i = end + 1;
    }
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    srand(seed);
    int order[MAX_COMMANDS];
    double ignored;
    for (int k = 0; k < count; ++k)
        run_once(&commands[k], devnull, use_pipe, &ignored);
    for (int r = 0; r < rounds; ++r) {
        /* A fresh order each round (Fisher-Yates), so that no command always follows another. */
        for (int k = 0; k < count; ++k)
            order[k] = k;
        for (int k = count - 1; k > 0; --k) {
            const int j = rand() % (k + 1);
            const int t = order[k];
            order[k] = order[j];
            order[j] = t;
        }
        for (int k = 0; k < count; ++k) {
            struct command* c = &commands[order[k]];
            c->times[r] = run_once(c, devnull, use_pipe, &c->cpu[r]);
        }
    }
    for (int p = 0; p < pair_count; ++p) {
        if (pairs[p][0] < 1 || pairs[p][0] > count || pairs[p][1] < 1 || pairs[p][1] > count) {
            fprintf(stderr, "--pair %d/%d names a command beyond the %d given\n", pairs[p][0], pairs[p][1], count);
            return 2;
        }
    }
    /* The pairs before the sorting below, which loses the rounds. */
    double paired[MAX_PAIRS][2][3];
    double* ratios = calloc((size_t)rounds, sizeof(double));
    for (int p = 0; p < pair_count; ++p) {
        const struct command* x = &commands[pairs[p][0] - 1];
        const struct command* y = &commands[pairs[p][1] - 1];
        paired_ratio(x->times, y->times, rounds, ratios, paired[p][0]);
        paired_ratio(x->cpu, y->cpu, rounds, ratios, paired[p][1]);
    }
    free(ratios);
    double base = 0, base_cpu = 0;
    printf("sink: %s; %d rounds after one warm-up, commands shuffled in each round (seed %u)\n",
           use_pipe ? "a pipe drained by the timer" : "/dev/null", rounds, seed);
    printf("%-52s %10s %9s %9s %7s %9s %7s %8s %5s\n", "command", "median us", "q1", "q3", "ratio", "cpu us",
           "cpu x", "rss KB", "exit");
    for (int k = 0; k < count; ++k) {
        struct command* c = &commands[k];
        qsort(c->times, (size_t)rounds, sizeof(double), compare);
        qsort(c->cpu, (size_t)rounds, sizeof(double), compare);
        const double median = c->times[rounds / 2];
        const double cpu = c->cpu[rounds / 2];
        if (k == 0) {
            base = median;
            base_cpu = cpu;
        }
        printf("%-52s %10.1f %9.1f %9.1f %7.2f %9.1f %7.2f %8ld %5d\n", c->label, median, c->times[rounds / 4],
               c->times[(3 * rounds) / 4], median / base, cpu, base_cpu > 0 ? cpu / base_cpu : 0.0, c->max_rss_kb,
               c->status);
    }
    if (pair_count > 0)
        printf("\npaired: median of the per-round ratios [95 %% interval], wall and CPU\n");
    for (int p = 0; p < pair_count; ++p) {
        printf("%s / %s: wall %.3f [%.3f, %.3f], cpu %.3f [%.3f, %.3f]\n", commands[pairs[p][0] - 1].label,
               commands[pairs[p][1] - 1].label, paired[p][0][0], paired[p][0][1], paired[p][0][2], paired[p][1][0],
               paired[p][1][1], paired[p][1][2]);
    }
    return 0;
}
