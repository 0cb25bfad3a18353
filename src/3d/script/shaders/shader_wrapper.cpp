#include "3d/script/shaders/shader_wrapper.h"

#include <cmath>

#include "3d/base/marker.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

constexpr int32_t kName = 0, kType = 1, kNextShader = 2;
constexpr int32_t kDebugPropList = 6;
constexpr int32_t kLastCommonMethod = 5;

}  // namespace

ColorRecord EngineColor(float red, float green, float blue) {
  const auto byte = [](float channel) { return static_cast<uint8_t>(std::clamp(channel * 255.0f, 0.0f, 255.0f)); };
  return ColorRecord::fromRgb(byte(red), byte(green), byte(blue));
}

std::array<float, 3> ScriptColor(IZunCallback& callback, const ColorRecord& color) {
  return ColorToFloats(callback, color);
}

double PercentOf(float fraction) { return static_cast<double>(fraction * 100.0f); }
float FractionOf(double percent) { return static_cast<float>(percent * static_cast<double>(0.01f)); }

ZunResult FlagOf(IZunMmUtils& utils, const ScriptValue& value, bool& flag) {
  int64_t number = 0;
  if (failed(utils.ValueToInteger(value, number))) return kErrTypeMismatch;
  flag = static_cast<uint8_t>(number) != 0;
  return kOk;
}

ShaderWrapper::ShaderWrapper(CZun3dWorld& world, QLXShader& shader, const ShaderStyle& style)
    : ModuleObject(world.callback()), world_(&world), shader_(&shader), style_(style) {}

void ShaderWrapper::detach() {
  world_ = nullptr;
  shader_.reset();
  // The value refers to this wrapper: letting it go ends the cycle.
  cached_ = ScriptValue();
}

ZunResult ShaderWrapper::value(ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (cached_.isNone()) {
    if (const ZunResult result = wrap(*this, cached_); failed(result)) return result;
  }
  out = cached_;
  return kOk;
}

Symbol ShaderWrapper::type() { return ConstantSymbol(style_.typeConstant); }

std::string ShaderWrapper::name() { return NameInWorld(*world_, Family3d::Shaders, *shader_); }

ZunResult ShaderWrapper::nextShader(Ref<QLXShader>& out) {
  out = nullptr;
  if (!alive()) return kErr3dGone;
  return MapEngineResult(shader_->GetNextShader(&out));
}

ZunResult ShaderWrapper::nextValue(Ref<IZunMmXValue>& out) {
  out = nullptr;
  Ref<QLXShader> next;
  if (const ZunResult result = nextShader(next); failed(result) || !next) return result;
  ScriptValue value;
  if (const ZunResult result = world_->valueOf(Family3d::Shaders, next.get(), value); failed(result)) return result;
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

ZunResult ShaderWrapper::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(style_.kind, property);
  if (!alive()) return kErr3dGone;
  switch (index) {
    case kName: out = name(); return kOk;
    case kType: out = type(); return kOk;
    case kNextShader: {
      Ref<IZunMmXValue> next;
      if (const ZunResult result = nextValue(next); failed(result)) return result;
      if (!next) return out = 0, kOk;
      out = query<IZunMmXValueServices>(callback())->XValueToValue(*next);
      return kOk;
    }
    default: break;
  }
  if (const ZunResult result = getOwn(index, property, indexes, out); result != kPassOn) return result;
  Ref<IZunMmXValue> next;
  if (const ZunResult result = nextValue(next); failed(result)) return result;
  return next ? next->GetProp(ScriptValue::makeVoid(), property, indexes, out) : kErrNoSuchProperty;
}

ZunResult ShaderWrapper::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(style_.kind, property);
  if (!alive()) return kErr3dGone;
  if (index == kName || index == kType) return kErrAccessNotSupported;
  if (index == kNextShader) {
    QLXShader* next = nullptr;
    Ref<World3dWrapper> wrapper;
    if (value.isInteger() && value.integer() != 0) return kErrTypeMismatch;
    if (value.isObject()) {
      if (const ZunResult result = unwrap(value, wrapper); failed(result) && result != kErrNoInterface) return result;
      next = wrapper && wrapper->object() ? dynamic_cast<QLXShader*>(wrapper->object()) : nullptr;
    } else if (!value.isVoid() && !value.isInteger()) {
      return kOk;
    }
    // A chain that came back to this shader would pass names round it for ever.
    for (Ref<QLXShader> link(next); link; link->GetNextShader(&link)) {
      if (link.get() == shader_.get()) return kErrBadParam;
    }
    return MapEngineResult(shader_->SetNextShader(next));
  }
  if (const ZunResult result = setOwn(index, property, indexes, value); result != kPassOn) return result;
  Ref<IZunMmXValue> next;
  if (const ZunResult result = nextValue(next); failed(result)) return result;
  return next ? next->SetProp(property, indexes, value) : kErrNoSuchProperty;
}

ZunResult ShaderWrapper::CallMethod(ZunMmCallInfo& call) {
  const int32_t index = LookupMethodIndex(style_.kind, call.method);
  if (!alive()) {
    // `string` and `put` go on to the player, which shows a dead shader as it shows void.
    if (index > kLastCommonMethod) return kErr3dGone;
    return DeadWrapperMethod(callback(), true, style_.kind, call);
  }
  if (index != kDebugPropList) return kErrNoSuchMethod;
  if (failed(lists().NewList(call.result))) return kErrNoSuchMethod;
  for (const Symbol name : ListPropertyNames(style_.kind, false)) lists().Append(call.result, name);
  return appendDebugNames(call.result);
}

ZunResult ShaderWrapper::StringRep(ScriptValue& text) {
  if (!alive()) return text = ScriptValue::makeVoid(), kOk;
  std::string shown = name();
  // Names are cut as the host's 128-byte buffers cut them.
  if (shown.size() > 126) shown.resize(126);
  text = KindAndName(style_.word, shown);
  return kOk;
}

ZunResult ShaderWrapper::GetIlk(Symbol& ilk) {
  if (!alive()) return kErr3dGone;
  ilk = KindSymbol(style_.kind);
  return kOk;
}

ZunResult ShaderWrapper::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  const Symbol own = KindSymbol(style_.kind);
  if (asked.isNone() || asked.isVoid()) return answer = own, kOk;
  if (asked.isSymbol()) return answer = asked.symbol() == own ? 1 : 0, kOk;
  const auto services = query<IZunMmXValueServices>(callback());
  if (services && services->IsXValue(asked)) {
    Ref<IZunMmXValue> other;
    if (const ZunResult result = services->ValueToXValue(asked, other); failed(result)) return result;
    ScriptValue theirs;
    other->IsIlk(ScriptValue(), theirs);
    return answer = theirs.isSymbol() && theirs.symbol() == own ? 1 : 0, kOk;
  }
  return answer = 0, kOk;
}

}  // namespace ruvi
