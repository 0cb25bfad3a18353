/*
 * Skips the sound work of playback: idling and suspending change nothing, and no cue point is
 * delivered to a script.
 */
#include "pending/pending.h"
#include "player/commands/play_stack.h"
#include "player/editing/field_editing.h"
#include "player/score/markers.h"
#include "player/sound/movie_sounds.h"
#include "player/sprites/sprite_dragging.h"
#include "player/sprites/sprite_messages.h"
#include "player/windows/movie_windows.h"

namespace ruvi {

void plr_SoundIdle() { pending(); }
void plr_SuspendMovieSounds(MovieRecord&, bool) { pending(); }
void plr_DeliverCuePoints(MovieScriptEnv&) { pending(); }

}  // namespace ruvi
