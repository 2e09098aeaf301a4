// Times each program from CreateProcess to its visible dialog, then closes it with Cancel and
// waits for it to end. Programs are given as CAPTION=PATH; each round runs all of them once, in
// a fresh random order. Prints per program the median and quartiles in milliseconds, and each
// median's ratio to the first program's.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Program {
    std::string caption;
    std::string path;
    std::vector<double> ms;
    int failures = 0;
};

double now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Milliseconds to the visible dialog, or a negative value when it never came or the program
// did not end with status 2 (IDCANCEL) after Cancel.
double runOnce(const Program& p)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + p.path + "\"";
    const double start = now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    double shown = -1;
    HWND dialog = nullptr;
    while (now() - start < 20000) {
        dialog = FindWindowA(nullptr, p.caption.c_str());
        if (dialog != nullptr && IsWindowVisible(dialog)) {
            shown = now() - start;
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        Sleep(1);
    }
    if (dialog != nullptr)
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        shown = -1;
    }
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return status == 0 || status == IDCANCEL ? shown : -1;
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROUNDS CAPTION=PATH...\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos)
            return 2;
        programs.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, 0});
    }
    std::mt19937 random(std::random_device{}());
    std::vector<std::size_t> order(programs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up and is not counted
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) {
            const double ms = runOnce(programs[i]);
            if (round < 0)
                continue;
            if (ms < 0)
                ++programs[i].failures;
            else
                programs[i].ms.push_back(ms);
        }
    }
    const double floor = programs[0].ms.empty() ? 0 : quantile(programs[0].ms, 0.5);
    std::printf("%-10s %8s %8s %8s %6s %s\n", "program", "median", "q1", "q3", "ratio", "failed");
    for (const Program& p : programs) {
        if (p.ms.empty()) {
            std::printf("%-10s no run showed its dialog\n", p.caption.c_str());
            continue;
        }
        const double median = quantile(p.ms, 0.5);
        std::printf("%-10s %8.1f %8.1f %8.1f %6.2f %d\n", p.caption.c_str(), median, quantile(p.ms, 0.25),
                    quantile(p.ms, 0.75), floor > 0 ? median / floor : 0.0, p.failures);
    }
    return 0;
}
