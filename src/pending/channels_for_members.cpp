/*
 * Answers calls for channel objects and puppet transitions with defaults, logged through
 * pending().
 */
#include "pending/pending.h"
#include "player/objects/sound_channel_object.h"
#include "player/score/effect_channels.h"
#include "player/sprites/sprite_object.h"

namespace ruvi {

// A weak definition gives way at link time to an ordinary one of the same function, where two
// ordinary ones would clash.
#define WEAK [[gnu::weak]]

WEAK ScriptValue obj_NewSpriteObject(int) { return pending(), ScriptValue(); }
WEAK ScriptValue obj_NewSoundChannelObject(int) { return pending(), ScriptValue(); }
// Empty for each value, rather than an optional that holds number 0.
WEAK std::optional<int16_t> obj_SpriteNumFromValue(const ScriptValue&) { return pending(), std::nullopt; }
WEAK std::optional<int16_t> obj_SoundChannelNumFromValue(const ScriptValue&) { return pending(), std::nullopt; }
WEAK bool puppetTransitionMember(StageContext&, PlayerMemberRef) { return pending(); }

}  // namespace ruvi
