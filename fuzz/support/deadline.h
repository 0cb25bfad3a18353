// A deadline for each input of a fuzz target, so that libFuzzer's -timeout is reported once an input has run that long.
// libFuzzer looks at the running input's time only when its own alarm ticks, every timeout / 2 + 1 seconds, so an input
// could run up to that much past its -timeout unseen (a 5.5 s input passed a 5 s timeout). The deadline is a one-shot
// timer of the fuzzing thread that raises the same alarm, SIGALRM, as the timeout runs out, and libFuzzer's handler,
// finding the input over its time, reports it as a timeout.
//
//   extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { FuzzDeadline::readTimeout(*argc, *argv); ... }
//   extern "C" int LLVMFuzzerTestOneInput(...) { const FuzzDeadline deadline; ... }
//
// Without -timeout, or where the target is replayed without libFuzzer, no deadline is set.
#pragma once

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace ruvi {

class FuzzDeadline {
 public:
  static void readTimeout(int argc, char** argv) {
    constexpr std::string_view kFlag = "-timeout=";
    for (int i = 1; i < argc; ++i) {
      const std::string_view argument = argv[i];
      if (argument.starts_with(kFlag)) seconds() = std::atoi(argument.data() + kFlag.size());
    }
  }

  FuzzDeadline() {
    if (seconds() <= 0) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    armed_ = true;
    // A little past the whole second, since libFuzzer counts the input's time in whole seconds.
    itimerspec when{};
    when.it_value = {seconds(), kPastTheSecond};
    timer_settime(timer_, 0, &when, nullptr);
  }
  ~FuzzDeadline() {
    if (armed_) timer_delete(timer_);
  }
  FuzzDeadline(const FuzzDeadline&) = delete;
  FuzzDeadline& operator=(const FuzzDeadline&) = delete;

 private:
  static constexpr long kPastTheSecond = 20'000'000;  // nanoseconds

  static int& seconds() {
    static int timeout = 0;
    return timeout;
  }

  timer_t timer_{};
  bool armed_ = false;
};

}  // namespace ruvi
