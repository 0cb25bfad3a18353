// Sound is not built yet: there are no channels, and no reader takes a sound.
#include "pending/pending.h"
#include "player/core/lifecycle_steps.h"
#include "player/sound/movie_sounds.h"
#include "player/sound/sound_entries.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"
#include "stage/upcalls.h"

namespace ruvi {

// Silent movies call these too, so they do not log.
int snd_GetChannelCount() { return 0; }
// Agrees with the channel count of zero: no channel number can be busy.
bool snd_IsChannelBusy(int) { return false; }
// Empty bodies, not pending() calls, here and in the three below: a movie without sound passes
// through them with no change to its record.
void plr_SoundIdle() {}
void plr_StopMovieSounds(MovieRecord&) {}
void plr_SuspendMovieSounds(MovieRecord&, bool) {}
void plr_DeliverCuePoints(MovieScriptEnv&) {}

// From here on the functions do call pending(); a bool or a number returned is that call's result,
// converted.
bool snd_SelectSoundEngine(int) { return pending(); }
bool snd_StopChannel(int) { return pending(); }
int snd_GetChannelTime(int) { return pending(); }
int snd_GetSoundEngine() { return pending(); }
int snd_GetSoundLevel() { return pending(); }
// The comma drops the result of pending(), so the caller gets an empty list.
std::vector<std::string> snd_ListSoundEngines() { return pending(), std::vector<std::string>(); }
void snd_PauseAllChannels() { pending(); }
void snd_PlayAllChannels() { pending(); }
void snd_SetSoundLevel(int) { pending(); }

bool plr_FadeChannelLevel(MovieContext&, int, int, int) { return pending(); }
bool plr_IsPastCuePoint(MovieRecord&, int, int) { return pending(); }
bool plr_IsSoundBusy(StageContext&, int) { return pending(); }
bool plr_PuppetSound(MovieContext&, PlayerMemberRef, int) { return pending(); }
bool plr_SetChannelLevel(MovieContext&, int, int) { return pending(); }
bool plr_SoundChannelBreakLoop(MovieRecord&, int) { return pending(); }
bool plr_SoundChannelIsBusy(MovieRecord&, int) { return pending(); }
bool plr_UpdateScoreSound(MovieRecord&, int, StageContext&, PlayerMemberRef) { return pending(); }
int plr_CountPassedCuePoints(MovieRecord&, int, std::string_view) { return pending(); }
int plr_GetChannelLevel(MovieContext&, int) { return pending(); }
int plr_NextCuePointNumber(MovieContext&, int) { return pending(); }
void plr_PlaySoundFileOnChannel(StageContext&, int, const PathRef&) { pending(); }
// The same signature is defined in sound_for_host.cpp, so one program can link only one of the two
// definitions, and a change of signature has to be made in both.
void plr_PostCuePoint(MovieContext&, int, int, std::string_view) { pending(); }
void plr_StopSoundChannel(MovieContext&, int) { pending(); }

}  // namespace ruvi
