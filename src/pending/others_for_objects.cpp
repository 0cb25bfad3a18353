/*
 * Takes calls for sound playback, levels and engine choice, and starts, stops or changes no sound.
 * The reads agree with that idle state: no channel is busy, levels and times are 0, and the list
 * of engines is empty.
 */
#include "pending/pending.h"
#include "player/sound/sound_entries.h"
#include "sound/sound_channels.h"

namespace ruvi {

bool plr_PuppetSound(MovieContext&, PlayerMemberRef, int) { return pending(); }
void plr_PlaySoundFileOnChannel(StageContext&, int, const PathRef&) { pending(); }
void plr_StopSoundChannel(MovieContext&, int) { pending(); }
bool plr_IsSoundBusy(StageContext&, int) { return pending(); }
// The level is not kept: after channel 1 is set to 200, plr_GetChannelLevel still returns 0 for
// it.
bool plr_SetChannelLevel(MovieContext&, int, int) { return pending(); }
int plr_GetChannelLevel(MovieContext&, int) { return pending(); }
bool plr_FadeChannelLevel(MovieContext&, int, int, int) { return pending(); }
int plr_CountPassedCuePoints(MovieRecord&, int, std::string_view) { return pending(); }
bool snd_StopChannel(int) { return pending(); }
int snd_GetChannelTime(int) { return pending(); }
void snd_PauseAllChannels() { pending(); }
void snd_PlayAllChannels() { pending(); }
int snd_GetSoundLevel() { return pending(); }
void snd_SetSoundLevel(int) { pending(); }
std::vector<std::string> snd_ListSoundEngines() { return pending(), std::vector<std::string>(); }
int snd_GetSoundEngine() { return pending(); }
bool snd_SelectSoundEngine(int) { return pending(); }

}  // namespace ruvi
