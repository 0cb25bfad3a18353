// The channels that sounds play in. They count from 0.
#pragma once

namespace ruvi {

// At most 16; 0 when there is no sound.
int snd_GetChannelCount();
// Asking also does the channels' housekeeping.
bool snd_IsChannelBusy(int channel);

}  // namespace ruvi
