/*
 * Keeps the main loop's repeating timers in a map ordered by id, and a queue of posted actions
 * behind a mutex. A turn runs the queue first and then walks the timers once. The mutex covers the
 * queue alone, so timers must be created, destroyed and run on one thread.
 */
#include "platform/system/timer.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/clock.h"

namespace ruvi {
namespace {

struct Schedule {
  uint64_t period;
  uint64_t due;
  std::function<void()> action;
};

struct MainLoop {
  std::map<uint64_t, Schedule> timers;
  uint64_t lastId = 0;
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
};

// Never destroyed, since a timer may be a member of another static object.
MainLoop& mainLoop() {
  static MainLoop& loop = *new MainLoop;
  return loop;
}

// Empties the queue under the lock but lets the actions run outside it, so an action may post
// another without deadlock; that one waits for the next turn.
std::vector<std::function<void()>> takePosted() {
  const std::scoped_lock lock(mainLoop().postedMutex);
  return std::exchange(mainLoop().posted, {});
}

}  // namespace

Timer::Timer(uint32_t periodMilliseconds, std::function<void()> action) : id_(++mainLoop().lastId) {
  const uint64_t period = std::max<uint64_t>(periodMilliseconds, 1) * 1000;
  mainLoop().timers[id_] = {period, time_Microseconds() + period, std::move(action)};
}

Timer::~Timer() { mainLoop().timers.erase(id_); }

void time_PostToMainLoop(std::function<void()> action) {
  const std::scoped_lock lock(mainLoop().postedMutex);
  mainLoop().posted.push_back(std::move(action));
}

void time_RunTimers() {
  for (const auto& action : takePosted()) action();
  auto& timers = mainLoop().timers;
  const uint64_t now = time_Microseconds();
  uint64_t id = 0;
  // Looks up the next id afresh, because an action may erase timers and so invalidate an iterator.
  for (auto next = timers.begin(); next != timers.end(); next = timers.upper_bound(id)) {
    id = next->first;
    Schedule& timer = next->second;
    if (timer.due > now) continue;
    // Skips missed periods yet keeps the phase: with period 1000, due 5000 and now 7300, the next
    // due time is 8000.
    timer.due += ((now - timer.due) / timer.period + 1) * timer.period;
    // A copy, since the action may destroy its own timer and with it the stored function.
    const auto action = timer.action;
    action();
  }
}

}  // namespace ruvi
