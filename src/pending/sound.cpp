#include "pending/pending.h"
#include "sound/sound_channels.h"

namespace ruvi {

int snd_GetChannelCount() { return pending(); }
bool snd_IsChannelBusy(int) { return pending(); }

}  // namespace ruvi
