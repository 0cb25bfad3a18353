// Turns SDL's events into event records.
#pragma once

namespace ruvi {

// Posts everything that SDL has queued. Headless there is nothing.
void collectSystemEvents();

// Starts the accelerometers and gyroscopes, where there are any.
void ui_StartSensors();

}  // namespace ruvi
