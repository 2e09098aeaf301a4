// The SIGBUS handler jumps back to the guarded call; outside a guarded read it lets the signal kill.
#include "cli/common/bus_guard.h"

#include <csetjmp>
#include <csignal>

namespace cli {
namespace {

sigjmp_buf gResume;
volatile std::sig_atomic_t gGuarding = 0;
struct sigaction gPrevious {};

void onBusError(int signal)
{
    if (gGuarding != 0) {
        gGuarding = 0;
        siglongjmp(gResume, 1);
    }
    // Not ours: as if no handler had been there.
    ::sigaction(signal, &gPrevious, nullptr);
    ::raise(signal);
}

}  // namespace

BusGuard::BusGuard()
{
    struct sigaction action {};
    action.sa_handler = onBusError;
    sigemptyset(&action.sa_mask);
    // The signal is not blocked in the handler, so a jump out of it leaves it unblocked.
    action.sa_flags = SA_NODEFER;
    installed_ = ::sigaction(SIGBUS, &action, &gPrevious) == 0;
}

BusGuard::~BusGuard()
{
    if (installed_)
        ::sigaction(SIGBUS, &gPrevious, nullptr);
}

bool BusGuard::run(void (*read)(void* context), void* context)
{
    if (!installed_)
        return false;
    if (sigsetjmp(gResume, 0) != 0)
        return false;
    gGuarding = 1;
    read(context);
    gGuarding = 0;
    return true;
}

}  // namespace cli
