// The references that a chain of steps makes into a camera: its rect, its colour and depth buffers, its fog and
// their colours, and the overlays and backdrops as a whole or by entry.
#include <array>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "3d/base/shader.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_object.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {
namespace {

using namespace camera_index;

// The place of a name in this list is the mode number of the view: getFog uses GetFogMode as an
// index here and setFog hands the index it finds to SetFogMode. Reordering the names would change
// what both of them mean.
constexpr std::string_view kDecayModes[] = {"linear", "exponential", "exponential2"};

// Whatever is not the depth buffer counts as colour, so callers may pass only one of the two
// buffer properties, as getSub and setSub do.
uint32_t clearKind(int32_t property) { return property == kDepthBuffer ? clearvalue::kDepth : clearvalue::kColor; }

// A level of no number, as a world file's fog colour may hold, reads as none.
uint8_t toByte(float level) {
  // Adding a half before the cast cuts the fraction rounds to the nearest step: 0.5 gives 128.0
  // and so 128, while 1.0 gives 255.5, which the upper limit below brings back to 255.
  const float scaled = level * 255.0f + 0.5f;
  // The limits come before the cast because converting a float outside the range of the target
  // type is undefined in C++. NaN needs a test of its own, since it fails both comparisons and
  // would reach the cast.
  return static_cast<uint8_t>(std::isnan(scaled) || scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
}

// A reference into a camera: a fresh one for each chain, fixed once made.
class CameraReference final : public ModuleObject<DefaultValue> {
 public:
  // The reference holds the camera by Ref and a path of its own, so it can outlast the node; that
  // is why its entry points ask alive() before they use the camera.
  CameraReference(IZunCallback& callback, Ref<CZun3dCamera> camera, CameraPath path)
      : ModuleObject(callback), camera_(std::move(camera)), path_(path) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!camera_->alive()) return kErr3dGone;
    const ZunResult result = camera_->getSub(path_, property, indexes, out);
    // The camera's words for the refusal are moved here at once, replacing those of an earlier
    // failure, so that FailureText speaks of the last one.
    if (failed(result)) refused_ = camera_->takeEntryFailure();
    return result;
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    if (!camera_->alive()) return kErr3dGone;
    // Settings are written by name alone; the index of an overlay or backdrop entry is already
    // part of the path.
    if (!indexes.empty()) return kErrAccessNotSupported;
    const ZunResult result = camera_->setSub(path_, property, value);
    if (failed(result)) refused_ = camera_->takeLayerFailure();
    // A mode that is none of fog's answers as a property not there would, so the reference says what it refused.
    if (result == kErrNoSuchProperty && path_.property == kFog && path_.colorOf == Symbol{} &&
        LookupPropertyIndex(Kind3d::Fog, property) == kDecayMode) {
      // setFog gives kErrNoSuchProperty for the decay mode only when the value is no symbol or not
      // one of the three, while a name that fog does not have gives kErr3dNotFound. The two cases
      // therefore cannot be mixed up here.
      refused_ =
          fmt::format("{} is not a decay mode of fog: #linear, #exponential or #exponential2", ValueWords(value));
    }
    return result;
  }
  // Taking the words empties them, so one refusal is explained once and a later failure without
  // words does not repeat it.
  std::string FailureText(ZunResult, Symbol) override { return std::exchange(refused_, {}); }
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                          ScriptValue& reference) override {
    if (!camera_->alive()) return kErr3dGone;
    // Inside a colour the next step is a channel, which is a plain value, so the chain of
    // references ends here.
    if (path_.colorOf != Symbol{}) return ValueStep(GetProp(self, property, indexes, reference), reference);
    // Only the colours of fog and the colour buffer lead one step further; the rest is read at once.
    const bool colored = path_.property == kFog || path_.property == kColorBuffer;
    // For paths other than fog and the colour buffer, sub stays -1 and fails the test below. The
    // clear value of the depth buffer is thus read as a number and not made into a colour
    // reference.
    const int32_t sub =
        colored ? LookupPropertyIndex(path_.property == kFog ? Kind3d::Fog : Kind3d::ColorBuffer, property) : -1;
    if (sub != (path_.property == kFog ? int32_t{kFogColor} : int32_t{kClearValue})) {
      return ValueStep(GetProp(self, property, indexes, reference), reference);
    }
    if (!indexes.empty()) return kErrAccessNotSupported;
    // The step is recorded in a copy, since this reference may serve other steps. Reading a
    // channel of the fog colour goes from the path {kFog}, through one with colorOf set to the
    // colour's name, to a getSub that reads the channel by its own name.
    CameraPath next = path_;
    next.colorOf = property;
    return refer(callback(), camera_, next, reference);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  // The kind is that of the camera whichever part the path leads to.
  ZunResult GetIlk(Symbol& ilk) override {
    if (!camera_->alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Camera);
    return kOk;
  }
  // An overlay or backdrop entry shows its layer and place, as a list of a layer's entries shows them; the other
  // references have no string form.
  ZunResult StringRep(ScriptValue& text) override {
    const bool entry = path_.entry > 0 && (path_.property == kOverlay || path_.property == kBackdrop);
    // A camera that is gone also gives void with success here, unlike the other calls, which
    // answer kErr3dGone.
    if (!entry || !camera_->alive()) return text = ScriptValue::makeVoid(), kOk;
    // The second overlay, with entry 2 in the path, shows as overlay[2].
    text = fmt::format("{}[{}]", path_.property == kOverlay ? "overlay" : "backdrop", path_.entry);
    return kOk;
  }

  // Both AccessPropRef methods make their references here, the camera's for the first step and the
  // reference's own for the step into a colour.
  static ZunResult refer(IZunCallback& callback, const Ref<CZun3dCamera>& camera, const CameraPath& path,
                         ScriptValue& out) {
    const auto reference = makeRef<CameraReference>(callback, camera, path);
    return reference->wrap(*reference, out);
  }

 private:
  Ref<CZun3dCamera> camera_;
  // Entry 0 stands for a layer as a whole, with real entries counted from 1; an empty colorOf
  // means the path does not lead into a colour.
  CameraPath path_;
  // Words for the last refusal, waiting for FailureText to take them.
  std::string refused_;
};

// A reference answers no methods of its own: the player applies its defaults.
// A method on the camera's rect runs on a rect of its sides, as on any rect; a change it makes in place is the
// camera's new rect.
ZunResult CameraReference::CallMethod(ZunMmCallInfo& call) {
  if (!camera_->alive()) return kErr3dGone;
  // A layer as a whole and a colour are values: a method runs on the list of entries or on the colour, as on the same
  // value kept in a variable.
  const bool layer = (path_.property == kOverlay || path_.property == kBackdrop) && path_.entry == 0;
  if (layer || path_.colorOf != Symbol{}) {
    // colorOf has to be cleared to read the colour whole: with it set, getSub would look for a
    // channel with the name of the colour property.
    CameraPath owner = path_;
    owner.colorOf = Symbol{};
    const Symbol name = layer ? symbolFor(path_.property == kOverlay ? "overlay" : "backdrop") : path_.colorOf;
    ScriptValue value;
    if (const ZunResult result =
            layer ? camera_->GetProp(ScriptValue(), name, {}, value) : camera_->getSub(owner, name, {}, value);
        failed(result)) {
      return result;
    }
    // The method works on the local value, and nothing is written back to the camera afterwards,
    // unlike the rect below.
    return CallValueMethod(callback(), call, value);
  }
  // The first argument is the receiver, which is swapped for the rect below, so a call without
  // arguments has nothing to run on.
  if (path_.property != kRect || call.args.empty()) return kErrNoSuchMethod;
  GfxRect rect;
  if (const ZunResult result = camera_->rectOf(rect); failed(result)) return result;
  const auto player = query<IZunVtPlayer>(callback());
  if (!player) return kErrNoInterface;
  // The handler gets a copy of the arguments, so the rect takes the receiver's place without
  // changing the caller's list, and a change made in place can be read back from slot 0.
  std::vector<ScriptValue> arguments(call.args.begin(), call.args.end());
  arguments[0] = utils().RectToValue(rect);
  if (const ZunResult result = player->CallHandler(call.method, arguments, &call.result); failed(result)) {
    return result;
  }
  GfxRect after;
  // A receiver that no longer converts to a rect, or that is the same as before, leaves the camera
  // alone. Skipping the equal case matters because rectOf cuts fractions off: writing the rect
  // back would move a viewport at 10.5 to 10.
  if (failed(utils().ValueToRect(arguments[0], after)) || after == rect) return kOk;
  // setRect wants top, left, bottom, right, and refuses a rect the method has turned inside out.
  return camera_->setRect({after.top, after.left, after.bottom, after.right});
}

}  // namespace

// Only the rect, the buffers, the fog and the two layers start a chain of camera references; other
// properties go to the base class.
ZunResult CZun3dCamera::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                      ScriptValue& reference) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(Kind3d::Camera, property);
  CameraPath path{index};
  switch (index) {
    case kRect:
    case kColorBuffer:
    case kDepthBuffer:
    case kFog:
      if (!indexes.empty()) return kErrAccessNotSupported;
      break;
    case kOverlay:
    case kBackdrop: {
      // Without an index the reference stands for the layer as a whole, which answers its count.
      if (indexes.size() > 1) return kErrAccessNotSupported;
      if (indexes.size() == 1) {
        int64_t entry = 0;
        if (const ZunResult result = values().ValueToInteger(indexes[0], entry); failed(result)) return result;
        int32_t count = 0;
        if (const ZunResult result = layerCount(layerOf(index), count); failed(result)) return result;
        // Entries count from 1: with three of them, 1 to 3 pass and 0 or 4 is refused. The test
        // runs on the 64-bit number before it is narrowed, so a huge index cannot wrap into the
        // range. The path keeps this number and not the entry itself.
        if (entry < 1 || entry > count) return kErr3dBadIndex;
        path.entry = static_cast<int32_t>(entry);
      }
      break;
    }
    default: return CZun3dNodeWrapper::AccessPropRef(self, property, indexes, reference);
  }
  return CameraReference::refer(callback(), Ref<CZun3dCamera>(this), path, reference);
}

ZunResult CZun3dCamera::colorValue(const std::array<float, 4>& color, ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  // Only the three colour channels go into the value; the fourth float is dropped, and readColor
  // puts 1 in its place on the way back.
  out = colors->ColorToValue(ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2])));
  return kOk;
}

ZunResult CZun3dCamera::readColor(const ScriptValue& value, std::array<float, 4>& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  // A value that is no colour is refused here, before the caller has written anything to the view.
  if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
  const auto floats = ColorToFloats(callback(), color);
  out = {floats[0], floats[1], floats[2], 1.0f};
  return kOk;
}

// Only path.property is looked at, and anything but fog means the clear colour, so getBuffer and
// getFog can pass a path made of the property alone.
ZunResult CZun3dCamera::colorOf(const CameraPath& path, std::array<float, 4>& color) {
  color = {0, 0, 0, 1};
  if (path.property == kFog) return MapEngineResult(view_->GetFogColor(&color));
  // The clear colour is read as three floats and gets an alpha of 1, while the fog colour comes
  // with all four.
  std::array<float, 3> rgb{};
  if (const QLXRESULT result = view_->GetClearValue(clearvalue::kColor, &rgb); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  color = {rgb[0], rgb[1], rgb[2], 1.0f};
  return kOk;
}

ZunResult CZun3dCamera::setColorOf(const CameraPath& path, const std::array<float, 4>& color) {
  if (path.property == kFog) {
    view_->SetFogColor(color[0], color[1], color[2], color[3]);
  } else {
    view_->SetClearValue(clearvalue::kColor, color.data());
  }
  return kOk;
}

ZunResult CZun3dCamera::getSub(const CameraPath& path, Symbol name, ValueSpan indexes, ScriptValue& out) {
  // With colorOf set, name is a channel of that colour; otherwise it is a setting of the property
  // itself. The colour path must be taken first, because path.property still names the owner.
  if (path.colorOf != Symbol{}) {
    std::array<float, 4> color{};
    if (const ZunResult result = colorOf(path, color); failed(result)) return result;
    ScriptValue whole;
    if (const ZunResult result = colorValue(color, whole); failed(result)) return result;
    return GetColorProperty(callback(), name,
                            ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2])), out);
  }
  switch (path.property) {
    case kRect: {
      // Top, left, bottom, right; and the extents, which a rect read whole answers as well.
      std::array<int64_t, 4> rect{};
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      // The sides lie as top, left, bottom, right: {20, 10, 260, 330} gives a width of 330 - 10 =
      // 320 and a height of 260 - 20 = 240.
      if (name == symbolFor("width")) return out = rect[3] - rect[1], kOk;
      if (name == symbolFor("height")) return out = rect[2] - rect[0], kOk;
      return GetRectComponent(name, rect, out);
    }
    case kColorBuffer:
    case kDepthBuffer: return getBuffer(path.property, name, indexes, out);
    case kFog: return getFog(name, indexes, out);
    case kOverlay:
    case kBackdrop: {
      // Overlays and backdrops share one set of property names, so both are looked up as overlays.
      const int32_t sub = LookupPropertyIndex(Kind3d::Overlay, name);
      // The count belongs to the layer and is answered before the entry is looked at, so a
      // reference to a single entry gives the same count as one to the whole layer.
      if (sub == kCount) {
        int32_t count = 0;
        if (const ZunResult result = layerCount(layerOf(path.property), count); failed(result)) return result;
        return out = int64_t{count}, kOk;
      }
      if (path.entry == 0) return kErrAccessNotSupported;
      return getEntry(layerOf(path.property), path.entry, sub, out);
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::getBuffer(int32_t property, Symbol name, ValueSpan indexes, ScriptValue& out) {
  // The depth buffer is looked up under the names of the colour buffer too; property alone decides
  // which of the two is read.
  const int32_t sub = LookupPropertyIndex(Kind3d::ColorBuffer, name);
  if (sub == kClearAtRender) {
    bool on = false;
    view_->GetClearEnabled(clearKind(property), &on);
    return out = int64_t{on}, kOk;
  }
  if (sub != kClearValue) return kErrNoSuchProperty;
  if (!indexes.empty()) return kErrAccessNotSupported;
  if (property == kDepthBuffer) {
    float depth = 0;
    view_->GetClearValue(clearvalue::kDepth, &depth);
    return out = static_cast<double>(depth), kOk;
  }
  std::array<float, 4> color{};
  if (const ZunResult result = colorOf({property}, color); failed(result)) return result;
  return colorValue(color, out);
}

ZunResult CZun3dCamera::getFog(Symbol name, ValueSpan indexes, ScriptValue& out) {
  switch (LookupPropertyIndex(Kind3d::Fog, name)) {
    case kEnabled: out = int64_t{view_->GetFogEnabled()}; return kOk;
    case kFogColor: {
      if (!indexes.empty()) return kErrAccessNotSupported;
      std::array<float, 4> color{};
      if (const ZunResult result = colorOf({kFog}, color); failed(result)) return result;
      return colorValue(color, out);
    }
    case kDecayMode: {
      const uint32_t mode = view_->GetFogMode();
      // A mode number above 2 reads as exponential, which keeps the index inside the list.
      out = ModuleServices::symbolValue(kDecayModes[mode < 3 ? mode : 1]);
      return kOk;
    }
    case kNear: out = static_cast<double>(view_->GetFogNear()); return kOk;
    case kFar: out = static_cast<double>(view_->GetFogFar()); return kOk;
    default: return kErr3dNotFound;
  }
}

ZunResult CZun3dCamera::setSub(const CameraPath& path, Symbol name, const ScriptValue& value) {
  if (path.colorOf != Symbol{}) {
    std::array<float, 4> color{};
    if (const ZunResult result = colorOf(path, color); failed(result)) return result;
    // One channel is set by reading the whole colour, changing it and writing it all back. The
    // other channels pass through bytes on the way, so a level of 0.5 is written back as step 128
    // of 255.
    ColorRecord record = ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2]));
    int32_t channel = 0;
    if (const ZunResult result = ColorChannelOfSymbol(name, channel); failed(result)) return result;
    if (const ZunResult result = SetColorChannel(value, channel, record); failed(result)) return result;
    const auto floats = ColorToFloats(callback(), record);
    return setColorOf(path, {floats[0], floats[1], floats[2], 1.0f});
  }
  switch (path.property) {
    case kRect: {
      std::array<int64_t, 4> rect{};
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      // The sides read from the view are changed in the array first and then set together, so a
      // change that puts right before left or bottom before top is refused by setRect with the
      // viewport untouched.
      if (const ZunResult result = SetRectComponent(name, value, rect); failed(result)) return result;
      return setRect(rect);
    }
    case kColorBuffer:
    case kDepthBuffer: return setBuffer(path.property, name, value);
    case kFog: return setFog(name, value);
    case kOverlay:
    case kBackdrop: {
      const int32_t sub = LookupPropertyIndex(Kind3d::Overlay, name);
      // The count can only be read; it changes as entries are added and removed.
      if (sub == kCount) return kErrAccessNotSupported;
      if (path.entry == 0) return kErrAccessNotSupported;
      return setEntry(layerOf(path.property), path.entry, sub, value);
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::setBuffer(int32_t property, Symbol name, const ScriptValue& value) {
  const int32_t sub = LookupPropertyIndex(Kind3d::ColorBuffer, name);
  if (sub == kClearAtRender) {
    int64_t flag = 0;
    if (const ZunResult result = values().ValueToInteger(value, flag); failed(result)) return result;
    return MapEngineResult(view_->SetClearEnabled(clearKind(property), ScriptFlag(flag)));
  }
  if (sub != kClearValue) return kErrNoSuchProperty;
  if (property == kDepthBuffer) {
    float number = 0;
    if (const ZunResult result = floatOf(value, number); failed(result)) return result;
    // The view keeps only depths from 0 to 1; the setting succeeds either way.
    if (number >= 0 && number <= 1) view_->SetClearValue(clearvalue::kDepth, &number);
    return kOk;
  }
  std::array<float, 4> color{};
  if (const ZunResult result = readColor(value, color); failed(result)) return result;
  return setColorOf({property}, color);
}

ZunResult CZun3dCamera::setFog(Symbol name, const ScriptValue& value) {
  switch (LookupPropertyIndex(Kind3d::Fog, name)) {
    case kEnabled: {
      int64_t flag = 0;
      if (const ZunResult result = values().ValueToInteger(value, flag); failed(result)) return result;
      return MapEngineResult(view_->SetFogEnabled(flag != 0));
    }
    case kFogColor: {
      std::array<float, 4> color{};
      if (const ZunResult result = readColor(value, color); failed(result)) return result;
      return setColorOf({kFog}, color);
    }
    case kDecayMode: {
      Symbol mode{};
      // The value must be a symbol already, with no conversion tried: the string "linear" is
      // refused. CameraReference::SetProp relies on this result to explain the refusal.
      if (!value.isSymbol()) return kErrNoSuchProperty;
      mode = value.symbol();
      for (uint32_t at = 0; at < 3; ++at) {
        // The index of the matching name is the mode: exponential2 sets 2.
        if (mode == ModuleServices::symbolFor(kDecayModes[at])) return MapEngineResult(view_->SetFogMode(at));
      }
      return kErrNoSuchProperty;
    }
    case kNear:
    case kFar: {
      // Near and far share the conversion, so a value that is no number is refused before either
      // is set.
      float number = 0;
      if (const ZunResult result = floatOf(value, number); failed(result)) return result;
      return MapEngineResult(LookupPropertyIndex(Kind3d::Fog, name) == kNear ? view_->SetFogNear(number)
                                                                             : view_->SetFogFar(number));
    }
    default: return kErr3dNotFound;
  }
}

}  // namespace ruvi
