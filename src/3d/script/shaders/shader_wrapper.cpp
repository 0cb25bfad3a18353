/*
 * Carries script requests along a chain of shaders. Name, type and next shader are answered here,
 * and other names go to getOwn or setOwn of the derived wrapper; when these answer kPassOn, the
 * request moves to the next shader's script value, which repeats the steps. SetProp notes a
 * refusal, and FailureText later takes the words for it. After detach the property calls answer
 * kErr3dGone.
 */
#include "3d/script/shaders/shader_wrapper.h"

#include <memory>

#include <cmath>
#include <utility>

#include "3d/base/marker.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/held_color.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

constexpr int32_t kDebugPropList = 6;

}  // namespace

ColorRecord EngineColor(float red, float green, float blue) {
  // A channel of no number, as a world file may hold, reads as none.
  const auto byte = [](float channel) {
    // The test for no number must come first: clamp would let it through, and its conversion to a
    // byte is undefined. The fraction is cut off, so 0.5 gives 127, and 1.2 is clamped to 255.
    return std::isnan(channel) ? uint8_t{0} : static_cast<uint8_t>(std::clamp(channel * 255.0f, 0.0f, 255.0f));
  };
  return ColorRecord::fromRgb(byte(red), byte(green), byte(blue));
}

std::array<float, 3> ScriptColor(IZunCallback& callback, const ColorRecord& color) {
  return ColorToFloats(callback, color);
}

double PercentOf(float fraction) { return static_cast<double>(fraction * 100.0f); }
// The factor is the float nearest to 0.01, widened, and so is not quite 0.01. The final rounding
// to float still turns 50 into 0.5.
float FractionOf(double percent) { return static_cast<float>(percent * static_cast<double>(0.01f)); }

ZunResult FlagOf(IZunMmUtils& utils, const ScriptValue& value, bool& flag) {
  int64_t number = 0;
  if (failed(utils.ValueToInteger(value, number))) return kErrTypeMismatch;
  flag = ScriptFlag(number);
  return kOk;
}

// The word in the style is only a view, so its text must outlive the wrapper, as a literal does.
ShaderWrapper::ShaderWrapper(CZun3dWorld& world, QLXShader& shader, const ShaderStyle& style)
    : ModuleObject(world.callback()), world_(&world), style_(style), common_(style.typeConstant, style.kind) {
  common_.attach(&shader);
}

// world_ is a bare pointer that the wrapper does not own. Methods that use it first check alive()
// or have got a shader from common_.
void ShaderWrapper::detach() {
  world_ = nullptr;
  common_.detach();
}

ZunResult ShaderWrapper::getName(std::string& out) {
  out.clear();
  if (!alive()) return kErr3dGone;
  return common_.getName(world_->sceneGraph(), out);
}

// At the end of the chain this succeeds with void, so callers must test the value as well as the
// result.
ZunResult ShaderWrapper::getNextShader(ScriptValue& out) {
  out = ScriptValue::makeVoid();
  Ref<QLXShader> next;
  if (const ZunResult result = common_.nextEngineShader(next); failed(result) || !next) return result;
  return world_->valueOf(Family3d::Shaders, next.get(), out);
}

ZunResult ShaderWrapper::setNextShader(IZun3dShader* next) {
  if (!alive()) return kErr3dGone;
  Ref<QLXShader> link;
  if (next && failed(next->getEngineObject(link))) link = nullptr;
  // Walks from the proposed next shader to the end of its chain. With A before B, making A the
  // next of B meets B on the second step and is refused; a shader set as its own next is refused
  // on the first.
  for (; link; link->GetNextShader(&link)) {
    if (link.get() == common_.shader()) return kErrBadParam;
  }
  return common_.setNextShader(next);
}

// Success with a null `out` means the end of the chain; a failure means that the next shader could
// not be read.
ZunResult ShaderWrapper::nextValue(Ref<IZunMmXValue>& out) {
  out = nullptr;
  ScriptValue value;
  if (const ZunResult result = getNextShader(value); failed(result) || value.isVoid()) return result;
  return unwrap(value, out);
}

ScriptValue ShaderWrapper::colorValue(const ColorRecord& color) {
  const auto colors = query<IZunMmColor>(callback());
  return colors ? colors->ColorToValue(color) : ScriptValue::makeVoid();
}

ZunResult ShaderWrapper::valueColor(const ScriptValue& value, ColorRecord& color) {
  const auto colors = query<IZunMmColor>(callback());
  return colors ? colors->ValueToColor(value, color) : kErrNoInterface;
}

ZunResult ShaderWrapper::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // A reference is given to a whole property only, not to an item inside one.
  if (!indexes.empty()) return kErrAccessNotSupported;
  return HeldColorOf(callback(), *this, self, property, {}, out);
}

ZunResult ShaderWrapper::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(style_.kind, property);
  if (!alive()) return kErr3dGone;
  // The name, type and next shader have no items: an index goes to the value read.
  if (IsCommonShaderProp(index) && !indexes.empty()) return kErr3dNoItems;
  if (IsCommonShaderProp(index)) return GetShaderCommonProp(*this, index, out);
  // Any answer but kPassOn is final, errors included. A wrapper must answer kPassOn for a name it
  // wants the rest of the chain to see.
  if (const ZunResult result = getOwn(index, property, indexes, out); result != kPassOn) return result;
  Ref<IZunMmXValue> next;
  if (const ZunResult result = nextValue(next); failed(result)) return result;
  return next ? next->GetProp(ScriptValue::makeVoid(), property, indexes, out) : kErrNoSuchProperty;
}

ZunResult ShaderWrapper::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  // Cleared before each set, so that a mark left by an earlier set cannot hide this refusal.
  unanswered_ = false;
  const ZunResult result = setProp(property, indexes, value);
  // The set of a property that the shader or its chain has, refused, is told in the shader's words. A name that the
  // shader's table holds but leaves to a next shader it lacks is one it does not have: no value of it was refused.
  if (std::string name; failed(result) && alive() && !std::exchange(unanswered_, false) &&
                        LookupPropertyIndex(style_.kind, property) != kNoSuchName) {
    // The result can be ignored: getName clears the string first.
    getName(name);
    refused_.note(*this, result, messageWord(), name, property, indexes, value);
  }
  return result;
}

ZunResult ShaderWrapper::setProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(style_.kind, property);
  if (!alive()) return kErr3dGone;
  if (IsCommonShaderProp(index)) return SetShaderCommonProp(*this, *this, index, value);
  if (const ZunResult result = setOwn(index, property, indexes, value); result != kPassOn) return result;
  Ref<IZunMmXValue> next;
  if (const ZunResult result = nextValue(next); failed(result)) return result;
  if (next) return next->SetProp(property, indexes, value);
  // Tells SetProp that nobody was there to take the name, so no refusal of the value is noted.
  unanswered_ = true;
  return kErrNoSuchProperty;
}

ZunResult ShaderWrapper::CallMethod(ZunMmCallInfo& call) {
  const int32_t index = CommonMethodIndex(style_.kind, call.method);
  if (!alive()) {
    // `string` and `put` go on to the player, which shows a dead shader as it shows void.
    if (!IsCommonShaderMethod(index)) return GoneMethod(style_.kind, call);
    return common_.callMethod(callback(), call);
  }
  // On a live shader the debug list is the one method answered here; derived wrappers add names to
  // it through appendDebugNames.
  if (index != kDebugPropList) return kErrNoSuchMethod;
  if (failed(lists().NewList(call.result))) return kErrNoSuchMethod;
  for (const Symbol name : ListPropertyNames(style_.kind, false)) lists().Append(call.result, name);
  return appendDebugNames(call.result);
}

ZunResult ShaderWrapper::StringRep(ScriptValue& text) {
  std::string name;
  const ZunResult named = getName(name);
  return NamedStringRep(style_.word, named, name, text);
}

// Looks for words in order: this shader's own noted refusal, then the next shader's, then the
// general text for the result. A dead shader skips the chain.
std::string ShaderWrapper::FailureText(ZunResult result, Symbol name) {
  std::string words = refused_.take(name);
  // A name passed on along the chain was refused by a later shader, which has the words for it.
  if (Ref<IZunMmXValue> next; words.empty() && alive() && succeeded(nextValue(next)) && next) {
    words = next->FailureText(result, name);
  }
  return words.empty() ? GoneFailureText(result, style_.kind) : words;
}

ZunResult ShaderWrapper::GetIlk(Symbol& ilk) {
  if (!alive()) return kErr3dGone;
  ilk = KindSymbol(style_.kind);
  return kOk;
}

ZunResult ShaderWrapper::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  return AnswerIlk(callback(), KindSymbol(style_.kind), asked, answer);
}

// With nothing asked it gives the kind itself, and otherwise 1 or 0. A value that is neither a
// symbol nor a module value is simply not of the kind and gives 0, not an error.
ZunResult AnswerIlk(IZunCallback& callback, Symbol own, const ScriptValue& asked, ScriptValue& answer) {
  if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == own ? 1 : 0, kOk;
  const auto services = query<IZunMmXValueServices>(callback);
  if (!services || !services->IsXValue(asked)) return answer = 0, kOk;
  Ref<IZunMmXValue> other;
  if (const ZunResult result = services->ValueToXValue(asked, other); failed(result)) return result;
  ScriptValue theirs;
  // Asks with an empty value, which makes another wrapper name its own kind. If that fails,
  // `theirs` holds no symbol and the answer is 0.
  other->IsIlk(ScriptValue(), theirs);
  return answer = theirs.isSymbol() && theirs.symbol() == own ? 1 : 0, kOk;
}

ZunResult CachedValue(const ModuleServices& services, IZunMmXValue& self, ScriptValue& cache, ScriptValue& out) {
  // A cache of none means not made yet, which is why a wrapper resets it to a fresh ScriptValue.
  // Later calls hand out the same value.
  if (cache.isNone()) {
    if (const ZunResult result = services.wrap(self, cache); failed(result)) return result;
  }
  out = cache;
  return kOk;
}

}  // namespace ruvi
