// Turns SDL's events into event records.
#pragma once

namespace ruvi {

// Posts everything that SDL has queued. Headless there is nothing.
void collectSystemEvents();

// The code of the key that bears an ASCII character on a US keyboard; 0 when none does.
int ui_KeyCodeOfChar(char character);

// Starts the accelerometers and gyroscopes, where there are any.
void ui_StartSensors();

}  // namespace ruvi
