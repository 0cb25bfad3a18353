// The sound channel module's object for a channel, which the player's own sound commands offer their requests to
// before they go to the channel manager themselves.
#pragma once

#include <optional>
#include <string_view>

#include "interfaces/script_value.h"
#include "player/records/script_env.h"

namespace ruvi {

class IZunMmPropertyAccess;

struct PlixChannel {
  ScriptValue object;  // the receiver of the calls; it keeps `access` alive
  IZunMmPropertyAccess* access = nullptr;
};

// The object of the movie's sound channel (from 0), or nothing when there is no module, no script environment or
// the module gave no object.
std::optional<PlixChannel> snd_GetPlixChannel(MovieRecord& movie, int channel);

// The integer answer of a method of the channel's object, with an optional argument; nothing when the call failed.
std::optional<int64_t> snd_CallPlixChannel(const PlixChannel& channel, std::string_view method,
                                           const ScriptValue* argument = nullptr);
// The integer value of a property of the channel's object.
std::optional<int64_t> snd_GetPlixChannelProp(const PlixChannel& channel, std::string_view property);

}  // namespace ruvi
