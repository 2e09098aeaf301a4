// Reading a mapped file that may be cut short underfoot: the kernel answers a read past the new
// end with SIGBUS, which the guard turns into a failed read instead of the end of the process.
#pragma once

namespace cli {

// Holds a SIGBUS handler from construction to destruction (then the previous one is back); one at
// a time in a process, single-threaded.
class BusGuard {
public:
    BusGuard();
    ~BusGuard();
    BusGuard(const BusGuard&) = delete;
    BusGuard& operator=(const BusGuard&) = delete;

    // Calls read(context); false when it was cut off by SIGBUS. read must own nothing that needs
    // destroying: it is left by a jump.
    [[nodiscard]] bool run(void (*read)(void* context), void* context);

private:
    bool installed_ = false;
};

}  // namespace cli
