#include "player/sound/movie_sounds.h"

#include "movie/member/member_info.h"
#include "movie/records/entry_scope.h"
#include "platform/base/error_word.h"
#include "player/core/lifecycle_steps.h"
#include "player/core/player_core.h"
#include "player/events/frame_events.h"
#include "player/sound/sound_commands.h"
#include "player/sound/sound_entries.h"
#include "sound/sound_channels.h"
#include "stage/sprites/sprite_media.h"
#include "stage/stage_context.h"

namespace ruvi {

namespace {

// The movie whose cue points are being delivered. Events of other movies wait for their own movie's turn.
MovieScriptEnv* delivering = nullptr;

// A movie that plays hears the cue points of its sounds in its turn. Those of a movie that takes no more turns, since
// its sprite has gone or it runs no scripts in a sprite, are dropped: they would wait for ever.
bool takesTurns(PlayerRecord& player, const void* context) {
  bool takes = false;
  forEachMovie(player, [&](MovieRecord& movie) {
    takes = takes || movie.context == context || spr_TakesCuePoints(*movie.stage, context);
  });
  return takes;
}

bool deliverToMovie(const CueEvent& event) {
  if (!delivering) return false;
  // Sound objects name the movie by its stage.
  const bool ours = event.context == delivering->movieContext || event.context == delivering->movie->stage;
  if (!ours) return !takesTurns(*delivering->runtime->player, event.context);
  evt_DeliverCuePoint(*delivering, event.tag, event.number, event.name);
  return true;
}

}  // namespace

void plr_SoundIdle() { snd_Idle(); }

void plr_StopMovieSounds(MovieRecord& movie) {
  if (!movie.context || !movie.context->player || !movie.context->player->core) return;
  const EntryScope scope(*movie.context);
  plr_StopPausedScoreSounds(movie);
  for (int channel = 0; channel < kSoundChannelOwnerCount; ++channel) {
    PlayerInstance*& owner = playerOf(movie).core->soundChannelOwners[static_cast<size_t>(channel)];
    if (owner != movie.context->instance) continue;
    snd_StopChannel(channel);
    owner = nullptr;
  }
  for (int channel = 0; channel < kScoreSoundChannels; ++channel) plr_ClearScoreSound(movie, channel);
  if (movie.stage) movie.stage->lastSound = {};
  cue_RemoveContext(movie.context);
  cue_RemoveContext(movie.stage);
  err_Take();
}

void plr_DeliverCuePoints(MovieScriptEnv& env) {
  if (snd_GetChannelCount() == 0 && cue_WaitingCount() == 0) return;
  MovieScriptEnv* const outer = std::exchange(delivering, &env);
  cue_SetDelivery(&deliverToMovie);
  cue_Deliver(env.movieContext);
  delivering = outer;
}

void plr_PostCuePoint(MovieContext& context, int channel, int index, std::string_view name) {
  const EntryScope scope(context);
  cue_Post(channel, index, name, &context);
}

int plr_CountPassedCuePoints(MovieRecord& movie, int tag, std::string_view name) {
  const EntryScope scope(*movie.context);
  return static_cast<int>(snd_IsPastCuePoint(movie.context, tag, 0, name, true));
}

}  // namespace ruvi
