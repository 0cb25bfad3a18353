/*
 * Gives object code default answers on tempo, markers, touches, effect channels and sprite
 * properties. Edits leave the StageContext or MovieRecord they are given as it was, and reads do
 * not look at it.
 */
#include "pending/pending.h"
#include "player/objects/touch_object.h"
#include "player/score/effect_channels.h"
#include "player/score/markers.h"
#include "player/sprites/sprite_object.h"
#include "player/sprites/sprite_props.h"

namespace ruvi {

bool editFrameTempo(StageContext&, int) { return pending(); }
// Pending becomes int{}, so the tempo is 0, and a caller that divides by it must check first.
int frameTempo(const StageContext&) { return pending(); }
// Null for each number, even one that the table holds.
const Marker* findMarker(const MarkerTable&, int) { return pending(); }
ScriptValue obj_NewTouchObject(int, TouchKind) { return pending(), ScriptValue(); }
bool plr_EditEffectChannel(StageContext&, EffectChannel, PlayerMemberRef) { return pending(); }
PlayerMemberRef plr_GetEffectChannel(StageContext&, EffectChannel) { return pending(), PlayerMemberRef(); }
SpritePropValue plr_GetSpriteProp(StageContext&, int, SpritePropCode) { return pending(), SpritePropValue(); }
void plr_SetChannelName(MovieRecord&, int, std::string_view) { pending(); }
void plr_SetFrameLabel(MovieRecord&, int, std::string_view) { pending(); }
void puppetScoreSound(StageContext&, PlayerMemberRef) { pending(); }

}  // namespace ruvi
