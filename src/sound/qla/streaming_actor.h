// The sprite of a streaming audio member. It shows nothing; it answers the sprite's cue point questions from the
// sound channel that its member plays on, and starts and stops the member with the sprite.
#pragma once

#include "platform/base/component.h"
#include "registry/callback.h"
#include "registry/module.h"

namespace ruvi::qla {

inline constexpr ZunID kActorClassId = ZunID("AC404242-000A-175C-0000-080007206326");

class CQlaAsset;

// The registry's maker of the class.
ZunResult createStreamingActor(IZunCallback& callback, Ref<IZunUnknown>& actor);

// A new actor, made by class id, that answers for `member`.
ZunResult newStreamingActor(IZunCallback& callback, CQlaAsset& member, Ref<IZunUnknown>& actor);

}  // namespace ruvi::qla
