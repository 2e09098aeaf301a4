/* Times programs started side by side: each round starts every command once, in turn, inside the
 * network namespace it names, with standard output to /dev/null; after one warm-up round it prints
 * each command's median and quartiles and its ratio to the first command's median.
 * Usage: spawn_time ROUNDS LABEL NAMESPACE PROGRAM [ARGS...] [:: LABEL NAMESPACE PROGRAM ...] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_COMMANDS 16

struct command {
    const char* label;
    int netns;
    char** argv;
    double* times;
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

static double run_once(struct command* c, int devnull)
{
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
        dup2(devnull, STDOUT_FILENO);
        execv(c->argv[0], c->argv);
        perror(c->argv[0]);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = now_us() - start;
    c->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return elapsed;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s ROUNDS LABEL NAMESPACE PROGRAM [ARGS...] [:: ...]\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[1]);
    struct command commands[MAX_COMMANDS];
    int count = 0;
    for (int i = 2; i < argc && count < MAX_COMMANDS;) {
        if (i + 2 >= argc) {
            fprintf(stderr, "incomplete command at '%s'\n", argv[i]);
            return 2;
        }
        struct command* c = &commands[count++];
        c->label = argv[i];
        char path[256];
        snprintf(path, sizeof path, "/run/netns/%s", argv[i + 1]);
        c->netns = open(path, O_RDONLY | O_CLOEXEC);
        if (c->netns < 0) {
            perror(path);
            return 2;
        }
        c->argv = &argv[i + 2];
        int end = i + 2;
        while (end < argc && strcmp(argv[end], "::") != 0)
            ++end;
        if (end < argc)
            argv[end] = NULL;
        c->times = calloc((size_t)rounds, sizeof(double));
        i = end + 1;
    }
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int k = 0; k < count; ++k)
        run_once(&commands[k], devnull);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < count; ++k)
            commands[k].times[r] = run_once(&commands[k], devnull);
    double base = 0;
    printf("%-44s %10s %10s %10s %7s %6s\n", "command", "median us", "q1", "q3", "ratio", "exit");
    for (int k = 0; k < count; ++k) {
        struct command* c = &commands[k];
        qsort(c->times, (size_t)rounds, sizeof(double), compare);
        const double median = c->times[rounds / 2];
        if (k == 0)
            base = median;
        printf("%-44s %10.1f %10.1f %10.1f %7.2f %6d\n", c->label, median, c->times[rounds / 4],
               c->times[(3 * rounds) / 4], median / base, c->status);
    }
    return 0;
}
