#include "cli/quistral/stop_signals.h"

#include <csignal>

namespace quistral {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int signal)
{
    stopRequested = signal;
}

}  // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    // Restarted, so that a write under way when the signal comes is not cut short with EINTR;
    // the loops wait in short steps to see the request.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal()
{
    return stopRequested;
}

}  // namespace quistral
