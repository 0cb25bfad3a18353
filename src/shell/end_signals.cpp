#include "shell/end_signals.h"

#include <csignal>

#include "platform/window/display.h"

namespace ruvi {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t endSignalled = 0;

extern "C" void noteEndSignal(int number) {
  if (endSignalled) {
    // The run did not end in time for the user: this one is taken as the system would have taken the first.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  endSignalled = 1;
  // The desktop's box would hold the run until someone dismissed it.
  ui_EndAlert();
}

}  // namespace

void shell_CatchEndSignals() {
  struct sigaction action = {};
  action.sa_handler = noteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kEndSignals) sigaction(number, &action, nullptr);
}

bool shell_EndSignalled() { return endSignalled != 0; }

}  // namespace ruvi
