/*
 * Takes script commands on channels, sprites, recording and timing without reading their arguments
 * or changing any state. Each body calls pending(), which logs the function's name at its first
 * call and returns a Pending that turns into the default of the return type. The caller gets
 * control back at once, with an empty answer where one is due.
 */
#include "pending/pending.h"
#include "player/objects/sound_channel_object.h"
#include "player/objects/touch_object.h"
#include "player/score/effect_channels.h"
#include "player/score/score_recording.h"
#include "player/score/timing_commands.h"
#include "player/sprites/script_sprite_props.h"
#include "player/sprites/sprite_messages.h"
#include "player/sprites/sprite_object.h"

namespace ruvi {

// The comma drops the Pending once the log is written and returns a plain default ScriptValue, so
// nothing rests on how ScriptValue would convert from it.
ScriptValue obj_NewChannelObject(int) { return pending(), ScriptValue(); }
ScriptValue bi_Sprite(ScriptCall&) { return pending(), ScriptValue(); }
ScriptValue bi_AllTouches(ScriptCall&) { return pending(), ScriptValue(); }
ScriptValue bi_LastMoved(ScriptCall&) { return pending(), ScriptValue(); }
ScriptValue bi_SoundChannel(ScriptCall&) { return pending(), ScriptValue(); }
void fadeSoundChannel(VmContext&, int, bool, std::optional<int64_t>) { pending(); }
// Pending becomes int{} here, so each name looked up gives 0.
int scr_FindChannelByName(MovieScriptEnv&, std::string_view, NameOf) { return pending(); }
bool scr_SendAllSprites(MovieScriptEnv&, const ScriptMessage&) { return pending(); }
void scr_SetSpritePropCode(VmContext&, int, ScriptSpritePropCode, int64_t) { pending(); }
void scr_SetSpriteBox(MovieScriptEnv&, int, const ScriptRect&) { pending(); }
ScriptRect scr_GetSpriteBox(MovieScriptEnv&, int) { return pending(), ScriptRect(); }
void setCursorFromValue(VmContext&, int, const ScriptValue&) { pending(); }
void scr_PuppetTempo(StageContext&, int) { pending(); }
void scr_PuppetTransition(StageContext&, int, int, int, bool) { pending(); }
void scr_PuppetPalette(StageContext&, PlayerMemberRef, int, int) { pending(); }
// Recording begins and ends without effect, so the frame edits made in between leave the score as
// it was.
void scr_BeginRecording(MovieScriptEnv&) { pending(); }
void scr_EndRecording(MovieScriptEnv&) { pending(); }
void scr_UpdateFrame(MovieScriptEnv&) { pending(); }
void scr_InsertFrame(MovieScriptEnv&) { pending(); }
void scr_DeleteFrame(MovieScriptEnv&) { pending(); }
void scr_ClearFrame(MovieScriptEnv&) { pending(); }
void scr_Delay(MovieScriptEnv&, int64_t) { pending(); }
void scr_StartTimer(MovieScriptEnv&) { pending(); }
void scr_UpdateStage(MovieScriptEnv&) { pending(); }

}  // namespace ruvi
