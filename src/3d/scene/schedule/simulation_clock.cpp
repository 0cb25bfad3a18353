/*
 * Turns successive clock readings into system time, paused time and simulation time.
 */
#include "3d/scene/schedule/simulation_clock.h"

namespace ruvi {

void SimulationClock::Initialize(uint32_t now) {
  *this = SimulationClock{};
  reading = previousReading = now;
}

void SimulationClock::Read(uint32_t now) {
  previousReading = reading;
  reading = now;
  systemTime += reading > previousReading ? reading - previousReading : previousReading - reading;
}

void SimulationClock::ApplyRunning(bool run, uint32_t now) {
  Read(now);
  if (running && !run) pauseStart = systemTime;
  // Started after 500 ms with pauseStart still 0, the clock counts those 500 as paused, and run
  // time begins at 0.
  if (!running && run) pausedTotal += systemTime - pauseStart;
  running = run;
  toggleAtNextStep = false;
}

void SimulationClock::SetSimulationTime(uint32_t time) {
  if (!running) return;
  simulationTime = time;
  // Measured from the step's start, not from the last sub-step.
  simulationDelta = time - previousRunTime;
}

}  // namespace ruvi
