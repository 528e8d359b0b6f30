#include "platform/app/quit_signals.h"

#include <signal.h>

namespace th {
namespace {

volatile sig_atomic_t received = 0;

void noteQuit(int signal) { received = signal; }
void dropFileSizeSignal(int) {}

void catchSignal(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a script read from a pipe or terminal returns at once, as at its end.
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void installQuitSignals() {
    catchSignal(SIGTERM, noteQuit, SA_RESETHAND);
    catchSignal(SIGINT, noteQuit, SA_RESETHAND);
    // A handler rather than SIG_IGN, which programs we start would inherit.
    catchSignal(SIGXFSZ, dropFileSizeSignal, 0);
}

int quitSignal() { return received; }

const char* quitSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "a signal";
    }
}

}  // namespace th
