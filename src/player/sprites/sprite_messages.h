// Messages that scripts send to sprites, and the methods of sprites.
#pragma once

#include <functional>

#include "player/events/delivery.h"

namespace ruvi {

struct ZunMmCallInfo;

// The sprite's behaviours and member script, then the frame script and the movie scripts, until one handles it.
bool scr_SendSprite(MovieScriptEnv& env, int channel, const ScriptMessage& message);
// Every sprite; the frame and movie scripts only when no sprite handles it.
bool scr_SendAllSprites(MovieScriptEnv& env, const ScriptMessage& message);
bool scr_SendToInstances(MovieScriptEnv& env, ScriptValue instances, const ScriptMessage& message, int channel);
// Sends to each instance on behalf of the channel, until one stops the event. Answers whether any took it.
bool offerToInstances(MovieScriptEnv& env, const ScriptValue& instances, int channel,
                      const std::function<bool(ValueObject&)>& send);

// The call's first argument is the sprite. kErrNoSuchMethod when neither its member nor a behaviour has the method.
ZunResult scr_SpriteMethod(VmContext& vm, int channel, ZunMmCallInfo& call);

// Whether sprite `a` lies within, or touches, sprite `b`.
bool scr_SpriteWithin(MovieScriptEnv& env, int a, int b);
bool scr_SpritesIntersect(MovieScriptEnv& env, int a, int b);

enum class NameOf { Channel, Sprite };
// 0 when there is none, though in old movies an unknown sprite name means channel 1.
int scr_FindChannelByName(MovieScriptEnv& env, std::string_view name, NameOf what);

}  // namespace ruvi
