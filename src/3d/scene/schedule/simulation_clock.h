// The scheduler's clock. It follows a millisecond clock while it runs; the time it spends stopped does not count,
// and simulation time is what the scene has been stepped to. All arithmetic wraps at 32 bits.
#pragma once

#include <cstdint>

namespace ruvi {

struct SimulationClock {
  bool running = false;
  bool toggleAtNextStep = false;
  uint32_t reading = 0;
  uint32_t previousReading = 0;
  uint32_t systemTime = 0;  // the sum of the distances between successive readings
  uint32_t pauseStart = 0;
  uint32_t simulationTime = 0;
  uint32_t pausedTotal = 0;
  uint32_t simulationDelta = 0;
  uint32_t previousRunTime = 0;
  uint32_t runTime = 0;  // system time less the time spent stopped, taken at each step
  uint32_t stepCount = 0;

  void Initialize(uint32_t now);
  void Read(uint32_t now);
  void ApplyRunning(bool run, uint32_t now);
  // The first thing of every scheduler step; `read` gives the clock's current reading.
  template <class ReadClock>
  void Step(ReadClock read) {
    if (toggleAtNextStep && !running) ApplyRunning(true, read());
    Read(read());
    previousRunTime = runTime;
    runTime = systemTime - pausedTotal;
    ++stepCount;
    if (toggleAtNextStep && running) {
      Read(read());
      pauseStart = systemTime;
      running = false;
      toggleAtNextStep = false;
    }
  }
  void SetSimulationTime(uint32_t time);
  void AddTime(uint32_t milliseconds) { systemTime += milliseconds; }
};

}  // namespace ruvi
