/*
 * Reaches a sound channel's script object through the movie's script environment and calls its
 * methods and properties by name. snd_GetPlixChannel obtains the object, and the other two
 * functions use the result as the receiver.
 */
#include "player/sound/plix_channel.h"

#include <array>

#include "interfaces/module/script_object.h"
#include "script/interpreter/invoke.h"
#include "script/modules/module_value.h"

namespace ruvi {

namespace {

// A method that answers nothing has still done what it was asked.
int64_t integerOf(const ScriptValue& value) { return value.isInteger() ? value.integer() : 0; }

}  // namespace

std::optional<PlixChannel> snd_GetPlixChannel(MovieRecord& movie, int channel) {
  MovieScriptEnv* env = movie.scriptEnv;
  if (!env || channel < 0) return std::nullopt;
  // The handler counts channels from 1, so channel 0 asks for 1. Widening first keeps the largest
  // int from overflowing.
  const ScriptValue number = int64_t{channel} + 1;
  ScriptValue object;
  if (failed(zvq_CallHandler(env->vm(), sym::_soundPlix, {&number, 1}, &object))) return std::nullopt;
  // The object may be a module instance or a module value; the second form is tried only when the
  // first gives nothing.
  IZunMmPropertyAccess* access = val_ToModuleInstance(object);
  if (!access) access = val_ToModuleValue(object);
  if (!access) return std::nullopt;
  return PlixChannel{std::move(object), access};
}

std::optional<int64_t> snd_CallPlixChannel(const PlixChannel& channel, std::string_view method,
                                           const ScriptValue* argument) {
  const std::array<ScriptValue, 2> args = {channel.object, argument ? *argument : ScriptValue()};
  // The receiver is always the first argument, so the span holds one value without `argument` and
  // two with it.
  ZunMmCallInfo call{.method = sym_NameStoreFind(method), .args = ValueSpan(args.data(), argument ? 2 : 1)};
  if (failed(channel.access->CallMethod(call))) return std::nullopt;
  return integerOf(call.result);
}

// A value that is not an integer answers nothing here, whereas a method's answer of that kind
// counts as 0.
std::optional<int64_t> snd_GetPlixChannelProp(const PlixChannel& channel, std::string_view property) {
  ScriptValue value;
  if (failed(channel.access->GetProp(channel.object, sym_NameStoreFind(property), {}, value)) || !value.isInteger())
    return std::nullopt;
  return value.integer();
}

}  // namespace ruvi
