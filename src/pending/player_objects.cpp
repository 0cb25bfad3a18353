/*
 * Answers the movie-property, top-level-object, window and script-sound calls without keeping any
 * state: each body calls pending() and returns at once. Functions that yield a ScriptValue discard
 * that call's result and return a default-constructed one, while those that yield a bool or a
 * number return pending() itself, converted to their type. No argument is touched, so reference
 * parameters come back as they went in.
 */
#include "pending/pending.h"
#include "player/objects/context_proxy.h"
#include "player/objects/top_level.h"
#include "player/objects/top_level_properties.h"
#include "player/properties/global_properties.h"
#include "player/properties/host_lists.h"
#include "player/properties/movie_properties.h"
#include "player/properties/script_sounds.h"
#include "player/windows/window_list.h"

namespace ruvi {

ScriptValue plr_GetMovieProp(MovieRecord&, MoviePropCode, int32_t) { return pending(), ScriptValue(); }
// Whether the caller sees the property as set depends on how pending() converts to bool; the
// record itself is not changed.
bool plr_SetMovieProp(MovieRecord&, MoviePropCode, const ScriptValue&, int32_t) { return pending(); }
int64_t scr_GetMovieProp(VmContext&, GlobalPropCode) { return pending(); }
void scr_SetMovieProp(VmContext&, GlobalPropCode, const ScriptValue&) { pending(); }
ScriptValue vm_GetCastSelection(MovieScriptEnv&, int) { return pending(), ScriptValue(); }
void vm_SetCastSelection(MovieScriptEnv&, int, const ScriptValue&) { pending(); }
ScriptValue obj_NewContextProxy(VmContext&, ValueObject&, ScriptValue) { return pending(), ScriptValue(); }
ScriptValue topLevelObject(VmContext&, Symbol) { return pending(), ScriptValue(); }
// Writes nothing: the string keeps what it held before the call.
void obj_TopLevelWriteText(VmContext&, const ValueObject&, std::string&) { pending(); }
// The ScriptValue is left as the caller passed it, whatever the bool says.
bool obj_HandleAnyTopLevelProp(VmContext&, bool, Symbol, ScriptValue&) { return pending(); }
ScriptValue bi_Window(ScriptCall&) { return pending(), ScriptValue(); }
ScriptValue bi_WindowPresent(ScriptCall&) { return pending(), ScriptValue(); }
ScriptValue bi_MergeDisplayTemplate(ScriptCall&) { return pending(), ScriptValue(); }
void vm_PuppetSound(MovieScriptEnv&, int, MovieMemberRef) { pending(); }
void vm_SoundFade(MovieScriptEnv&, int, int, int) { pending(); }
void vm_SoundPlayFile(MovieScriptEnv&, int, std::string_view) { pending(); }
void vm_SoundStop(MovieScriptEnv&, int) { pending(); }
void vm_SoundClose(int) { pending(); }
bool vm_SoundBusy(MovieScriptEnv&, int) { return pending(); }
int vm_GetChannelVolume(MovieScriptEnv&, int) { return pending(); }
void vm_SetChannelVolume(MovieScriptEnv&, int, int) { pending(); }
int vm_ChannelTime(int) { return pending(); }
int vm_MostRecentCuePoint(MovieScriptEnv&, int) { return pending(); }
int vm_IsPastCuePoint(MovieScriptEnv&, int, const ScriptValue&) { return pending(); }

}  // namespace ruvi
