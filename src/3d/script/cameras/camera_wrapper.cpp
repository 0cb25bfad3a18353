#include "3d/script/cameras/camera_wrapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "3d/base/marker.h"
#include "3d/base/shader.h"
#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/simple_list.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"
#include "3d/script/common/post_effect_object.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/nodes/node_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {
namespace {

// Properties of a camera, by their place in its table.
enum CameraProp : int32_t {
  kChild = 4,
  kRootNode = 9,
  kNextCamera = 10,
  kRect = 11,
  kColorBuffer = 12,
  kDepthBuffer = 13,
  kHither = 14,
  kYon = 15,
  kProjectionAngle = 16,
  kFieldOfView = 17,
  kTargetModel = 18,
  kProjection = 19,
  kOrthoHeight = 20,
  kFog = 21,
  kOverlay = 22,
  kBackdrop = 23,
  kPpEffectList = 24,
};

enum CameraMethod : int32_t {
  kModelUnderLocation = 17,
  kModelUnderLoc = 18,
  kModelsUnderLocation = 19,
  kModelsUnderLoc = 20,
  kInsertOverlay = 21,
  kAddOverlay = 22,
  kRemoveOverlay = 23,
  kInsertBackdrop = 24,
  kAddBackdrop = 25,
  kRemoveBackdrop = 26,
  kWorldSpaceToSpriteSpace = 27,
  kSpriteSpaceToWorldSpace = 28,
  kDbgPropList = 29,
};

// Sub-properties of buffers, fog and layer entries.
enum BufferProp : int32_t { kClearAtRender = 0, kClearValue = 1 };
enum FogProp : int32_t { kEnabled = 0, kFogColor = 1, kDecayMode = 2, kNear = 3, kFar = 4 };
enum EntryProp : int32_t {
  kLoc = 0,
  kSource = 1,
  kScale = 2,
  kRotation = 3,
  kRegPoint = 4,
  kBlend = 5,
  kCount = 6,
  kScaleX = 7,
  kScaleY = 8
};

// Longer chains of cameras than any world holds are taken as ended.
constexpr int kMaxCameraChain = 4096;
constexpr std::string_view kDecayModes[] = {"linear", "exponential", "exponential2"};

// Where a chained access stands: a camera property, an overlay or backdrop entry (from 1, 0 for the layer as a
// whole), and at the second step the sub-property whose colour is reached.
struct CameraPath {
  int32_t property = -1;
  int32_t entry = 0;
  Symbol colorOf = {};
};

uint32_t clearKind(int32_t property) { return property == kDepthBuffer ? clearvalue::kDepth : clearvalue::kColor; }
uint32_t layerOf(int32_t property) { return property == kBackdrop ? 1 : 0; }

ZunResult readFloat(IZunMmUtils& utils, const ScriptValue& value, float& out) {
  double number = 0;
  if (const ZunResult result = utils.ValueToFloat(value, number); failed(result)) return result;
  out = static_cast<float>(number);
  return kOk;
}

uint8_t toByte(float level) {
  const float scaled = level * 255.0f + 0.5f;
  return static_cast<uint8_t>(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
}

class CZun3dCamera final : public CZun3dNodeWrapper {
 public:
  CZun3dCamera(CZun3dWorld& world, QLXView& view)
      : CZun3dNodeWrapper(world, Family3d::Cameras, view), world_(&world), view_(&view) {}

  void detach() override {
    CZun3dNodeWrapper::detach();
    world_ = nullptr;
    view_.reset();
    effects_ = ScriptValue();
  }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (!alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(Kind3d::Camera, property);
    if (index == kOverlay || index == kBackdrop) return layerCount(layerOf(index), count);
    if (index == kChild) return childCount(count);
    return kErrNoSuchProperty;
  }

  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  // The view's post effects become those of the camera's list, in order; items that are no post effects are
  // skipped.
  void applyPostEffects();
  // A camera lists its buffers, fog and layers with their own properties.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (!alive() || LookupMethodIndex(Kind3d::Camera, call.method) != kDbgPropList) {
      return CZun3dNodeWrapper::CallMethod(call);
    }
    return dbgPropList(call.result);
  }

  // The steps below the camera's properties, for references.
  ZunResult getSub(const CameraPath& path, Symbol name, ValueSpan indexes, ScriptValue& out);
  ZunResult setSub(const CameraPath& path, Symbol name, const ScriptValue& value);
  ZunResult rectOf(std::array<int64_t, 4>& out);
  // Top, left, bottom, right.
  ZunResult setRect(const std::array<int64_t, 4>& rect);
  ZunResult layerCount(uint32_t layer, int32_t& count) {
    uint32_t n = 0;
    if (const QLXRESULT result = view_->GetLayerItemCount(layer, &n); qlxFailed(result)) return MapEngineResult(result);
    count = static_cast<int32_t>(n);
    return kOk;
  }

 private:
  IZunMmUtils& values() { return utils(); }
  ZunResult getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) override;
  ZunResult setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult callOwnMethod(int32_t index, ZunMmCallInfo& call) override;
  ZunResult childCount(int32_t& count);
  ZunResult colorOf(const CameraPath& path, std::array<float, 4>& color);
  ZunResult setColorOf(const CameraPath& path, const std::array<float, 4>& color);
  ZunResult colorValue(const std::array<float, 4>& color, ScriptValue& out);
  ZunResult readColor(const ScriptValue& value, std::array<float, 4>& out);
  ZunResult nodeOf(const ScriptValue& value, Family3d wanted, Ref<QLXNode>& out, bool& clear);
  ZunResult getEntry(uint32_t layer, int32_t entry, int32_t sub, ScriptValue& out);
  ZunResult setEntry(uint32_t layer, int32_t entry, int32_t sub, const ScriptValue& value);
  ZunResult textureId(const ScriptValue& value, uint32_t& id);
  ZunResult layerEntry(ZunMmCallInfo& call, uint32_t layer, bool insert);
  ZunResult pick(ZunMmCallInfo& call);
  ZunResult pickAll(ZunMmCallInfo& call);
  ZunResult worldToSprite(ZunMmCallInfo& call);
  ZunResult spriteToWorld(ZunMmCallInfo& call);
  ZunResult dbgPropList(ScriptValue& out);

  CZun3dWorld* world_;
  Ref<QLXView> view_;
  ScriptValue effects_;
};

// A reference into a camera: a fresh one for each chain, fixed once made.
class CameraReference final : public ModuleObject<DefaultValue> {
 public:
  CameraReference(IZunCallback& callback, Ref<CZun3dCamera> camera, CameraPath path)
      : ModuleObject(callback), camera_(std::move(camera)), path_(path) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!camera_->alive()) return kErr3dGone;
    return camera_->getSub(path_, property, indexes, out);
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    if (!camera_->alive()) return kErr3dGone;
    if (!indexes.empty()) return kErrAccessNotSupported;
    return camera_->setSub(path_, property, value);
  }
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                          ScriptValue& reference) override {
    if (!camera_->alive()) return kErr3dGone;
    if (path_.colorOf != Symbol{}) return GetProp(self, property, indexes, reference);
    // Only the colours of fog and the colour buffer lead one step further; the rest is read at once.
    const bool colored = path_.property == kFog || path_.property == kColorBuffer;
    const int32_t sub =
        colored ? LookupPropertyIndex(path_.property == kFog ? Kind3d::Fog : Kind3d::ColorBuffer, property) : -1;
    if (sub != (path_.property == kFog ? int32_t{kFogColor} : int32_t{kClearValue})) {
      return GetProp(self, property, indexes, reference);
    }
    if (!indexes.empty()) return kErrAccessNotSupported;
    CameraPath next = path_;
    next.colorOf = property;
    return refer(callback(), camera_, next, reference);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult GetIlk(Symbol& ilk) override {
    if (!camera_->alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Camera);
    return kOk;
  }
  ZunResult StringRep(ScriptValue& text) override { return text = ScriptValue::makeVoid(), kOk; }

  static ZunResult refer(IZunCallback& callback, const Ref<CZun3dCamera>& camera, const CameraPath& path,
                         ScriptValue& out) {
    const auto reference = makeRef<CameraReference>(callback, camera, path);
    return reference->wrap(*reference, out);
  }

 private:
  Ref<CZun3dCamera> camera_;
  CameraPath path_;
};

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
        if (entry < 1 || entry > count) return kErr3dBadIndex;
        path.entry = static_cast<int32_t>(entry);
      }
      break;
    }
    default: return CZun3dNodeWrapper::AccessPropRef(self, property, indexes, reference);
  }
  return CameraReference::refer(callback(), Ref<CZun3dCamera>(this), path, reference);
}

ZunResult CZun3dCamera::childCount(int32_t& count) {
  count = 0;
  QLXNode* child = nullptr;
  view_->GetFirstChild(&child);
  for (; child && count < INT32_MAX; ++count) {
    QLXNode* next = nullptr;
    child->GetNextSibling(&next);
    child = next;
  }
  return kOk;
}

ZunResult CZun3dCamera::rectOf(std::array<int64_t, 4>& out) {
  float x = 0, y = 0, width = 0, height = 0;
  if (const QLXRESULT result = view_->GetViewportOrigin(&x, &y); qlxFailed(result)) return MapEngineResult(result);
  if (const QLXRESULT result = view_->GetViewportSizeF(&width, &height); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  out = {static_cast<int64_t>(y), static_cast<int64_t>(x), static_cast<int64_t>(y + height),
         static_cast<int64_t>(x + width)};
  return kOk;
}

ZunResult CZun3dCamera::setRect(const std::array<int64_t, 4>& rect) {
  const auto [top, left, bottom, right] = rect;
  if (right < left || bottom < top) return kErrOutOfRange;
  float oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
  view_->GetViewportOrigin(&oldX, &oldY);
  view_->GetReferenceSize(&oldWidth, &oldHeight);
  const auto width = static_cast<float>(right - left), height = static_cast<float>(bottom - top);
  QLXRESULT result = view_->SetViewportOrigin(static_cast<float>(left), static_cast<float>(top));
  if (!qlxFailed(result)) result = view_->SetViewportSize(width, height);
  if (!qlxFailed(result)) result = view_->SetReferenceSize(width, height);
  if (qlxFailed(result)) {
    view_->SetViewportOrigin(oldX, oldY);
    view_->SetReferenceSize(oldWidth, oldHeight);
    return MapEngineResult(result);
  }
  return kOk;
}

ZunResult CZun3dCamera::colorValue(const std::array<float, 4>& color, ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  out = colors->ColorToValue(ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2])));
  return kOk;
}

ZunResult CZun3dCamera::readColor(const ScriptValue& value, std::array<float, 4>& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
  const auto floats = ColorToFloats(callback(), color);
  out = {floats[0], floats[1], floats[2], 1.0f};
  return kOk;
}

ZunResult CZun3dCamera::colorOf(const CameraPath& path, std::array<float, 4>& color) {
  color = {0, 0, 0, 1};
  if (path.property == kFog) return MapEngineResult(view_->GetFogColor(&color));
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

ZunResult CZun3dCamera::nodeOf(const ScriptValue& value, Family3d wanted, Ref<QLXNode>& out, bool& clear) {
  clear = value.isVoid() || (value.isInteger() && value.integer() == 0);
  if (clear || value.isInteger()) return clear ? kOk : kErrTypeMismatch;
  Ref<World3dWrapper> wrapper;
  if (failed(unwrap(value, wrapper)) || !wrapper->alive()) return kErrTypeMismatch;
  out = qlxQuery<QLXNode>(wrapper->object());
  if (!out || (wanted == Family3d::Cameras && !qlxQuery<QLXView>(out.get()))) return kErrTypeMismatch;
  return kOk;
}

ZunResult CZun3dCamera::getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) {
  if (!indexes.empty() && index != kPpEffectList) return kErrAccessNotSupported;
  switch (index) {
    case kRootNode: {
      QLXNode* root = nullptr;
      view_->GetSceneRoot(&root);
      if (!root) return out = int64_t{0}, kOk;
      return world_->valueOf(NodeFamily(*root), qlxQuery<QLXMarker>(root).get(), out);
    }
    case kNextCamera: {
      Ref<QLXView> next;
      view_->GetChainedView(&next);
      if (!next) return out = int64_t{0}, kOk;
      return world_->valueOf(Family3d::Cameras, qlxQuery<QLXMarker>(next.get()).get(), out);
    }
    case kRect: {
      std::array<int64_t, 4> rect{};
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      const auto [top, left, bottom, right] = rect;
      out = values().RectToValue({.left = static_cast<int32_t>(left),
                                  .top = static_cast<int32_t>(top),
                                  .right = static_cast<int32_t>(right),
                                  .bottom = static_cast<int32_t>(bottom)});
      return kOk;
    }
    case kColorBuffer:
    case kOverlay:
    case kBackdrop: return kErrAccessNotSupported;
    case kDepthBuffer:
    case kFog: return kErrNoSuchProperty;
    case kHither: out = static_cast<double>(view_->GetNearClip()); return kOk;
    case kYon: out = static_cast<double>(view_->GetFarClip()); return kOk;
    case kProjectionAngle:
    case kFieldOfView: out = static_cast<double>(view_->GetFieldOfView()); return kOk;
    case kTargetModel: out = ScriptValue::makeVoid(); return kOk;
    case kProjection: {
      uint32_t mode = 0;
      view_->GetProjectionMode(&mode);
      out = ModuleServices::symbolValue(mode == 0 ? "perspective" : "orthographic");
      return kOk;
    }
    case kOrthoHeight: out = static_cast<double>(view_->GetOrthoHeight()); return kOk;
    case kPpEffectList: {
      if (effects_.isNone()) {
        if (const ZunResult result = lists().NewList(effects_); failed(result)) return result;
      }
      if (indexes.empty()) return out = effects_, kOk;
      if (indexes.size() > 1) return kErrAccessNotSupported;
      int64_t at = 0;
      if (const ZunResult result = values().ValueToInteger(indexes[0], at); failed(result)) return result;
      return lists().GetAt(effects_, at, out);
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  float number = 0;
  const auto asFloat = [&]() { return readFloat(values(), value, number); };
  switch (index) {
    case kRootNode:
    case kNextCamera: {
      Ref<QLXNode> node;
      bool clear = false;
      const Family3d wanted = index == kRootNode ? Family3d::Groups : Family3d::Cameras;
      if (const ZunResult result = nodeOf(value, wanted, node, clear); failed(result)) {
        // Values that are neither numbers nor objects change nothing.
        return value.isInteger() || value.isObject() ? result : kOk;
      }
      if (index == kRootNode) return MapEngineResult(view_->SetSceneRoot(clear ? nullptr : node.get()));
      const Ref<QLXView> next = clear ? nullptr : qlxQuery<QLXView>(node.get());
      // A camera that leads back to this one would draw for ever: refuse it and keep the chain.
      Ref<QLXView> link = next;
      for (int hops = 0; link && hops < kMaxCameraChain; ++hops) {
        if (link.get() == view_.get()) return kErrBadParam;
        Ref<QLXView> after;
        if (qlxFailed(link->GetChainedView(&after))) break;
        link = after;
      }
      return MapEngineResult(view_->SetChainedView(next.get()));
    }
    case kRect: {
      GfxRect rect;
      if (const ZunResult result = values().ValueToRect(value, rect); failed(result)) return result;
      return setRect({rect.top, rect.left, rect.bottom, rect.right});
    }
    case kColorBuffer:
    case kDepthBuffer:
    case kFog:
    case kPpEffectList: return kErrNoSuchProperty;
    case kOverlay:
    case kBackdrop: return kErrAccessNotSupported;
    case kHither:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      if (number > view_->GetFarClip()) return kErrOutOfRange;
      return MapEngineResult(view_->SetNearClip(number));
    case kYon:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      if (number < view_->GetNearClip()) return kErrOutOfRange;
      return MapEngineResult(view_->SetFarClip(number));
    case kProjectionAngle:
    case kFieldOfView:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      return MapEngineResult(view_->SetFieldOfView(number));
    case kTargetModel: return kOk;
    case kProjection: {
      Symbol mode{};
      if (const ZunResult result = values().ValueToSymbol(value, mode); failed(result)) return result;
      return MapEngineResult(view_->SetProjectionMode(mode == ModuleServices::symbolFor("perspective") ? 0 : 1));
    }
    case kOrthoHeight:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      return MapEngineResult(view_->SetOrthoHeight(number));
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::getSub(const CameraPath& path, Symbol name, ValueSpan indexes, ScriptValue& out) {
  if (path.colorOf != Symbol{}) {
    std::array<float, 4> color{};
    if (const ZunResult result = colorOf(path, color); failed(result)) return result;
    ScriptValue whole;
    if (const ZunResult result = colorValue(color, whole); failed(result)) return result;
    int32_t channel = 0;
    if (const ZunResult result = ColorChannelOfSymbol(name, channel); failed(result)) return result;
    return GetColorChannel(ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2])), channel, out);
  }
  switch (path.property) {
    case kRect: {
      std::array<int64_t, 4> rect{};
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      return GetRectComponent(name, rect, out);
    }
    case kColorBuffer:
    case kDepthBuffer: {
      const int32_t sub = LookupPropertyIndex(Kind3d::ColorBuffer, name);
      if (sub == kClearAtRender) {
        bool on = false;
        view_->GetClearEnabled(clearKind(path.property), &on);
        return out = int64_t{on}, kOk;
      }
      if (sub != kClearValue) return kErrNoSuchProperty;
      if (!indexes.empty()) return kErrAccessNotSupported;
      if (path.property == kDepthBuffer) {
        float depth = 0;
        view_->GetClearValue(clearvalue::kDepth, &depth);
        return out = static_cast<double>(depth), kOk;
      }
      std::array<float, 4> color{};
      if (const ZunResult result = colorOf(path, color); failed(result)) return result;
      return colorValue(color, out);
    }
    case kFog:
      switch (LookupPropertyIndex(Kind3d::Fog, name)) {
        case kEnabled: out = int64_t{view_->GetFogEnabled()}; return kOk;
        case kFogColor: {
          if (!indexes.empty()) return kErrAccessNotSupported;
          std::array<float, 4> color{};
          if (const ZunResult result = colorOf(path, color); failed(result)) return result;
          return colorValue(color, out);
        }
        case kDecayMode: {
          const uint32_t mode = view_->GetFogMode();
          out = ModuleServices::symbolValue(kDecayModes[mode < 3 ? mode : 1]);
          return kOk;
        }
        case kNear: out = static_cast<double>(view_->GetFogNear()); return kOk;
        case kFar: out = static_cast<double>(view_->GetFogFar()); return kOk;
        default: return kErr3dNotFound;
      }
    case kOverlay:
    case kBackdrop: {
      const int32_t sub = LookupPropertyIndex(Kind3d::Overlay, name);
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

ZunResult CZun3dCamera::setSub(const CameraPath& path, Symbol name, const ScriptValue& value) {
  if (path.colorOf != Symbol{}) {
    std::array<float, 4> color{};
    if (const ZunResult result = colorOf(path, color); failed(result)) return result;
    ColorRecord record = ColorRecord::fromRgb(toByte(color[0]), toByte(color[1]), toByte(color[2]));
    int32_t channel = 0;
    if (const ZunResult result = ColorChannelOfSymbol(name, channel); failed(result)) return result;
    if (const ZunResult result = SetColorChannel(value, channel, record); failed(result)) return result;
    const auto floats = ColorToFloats(callback(), record);
    return setColorOf(path, {floats[0], floats[1], floats[2], 1.0f});
  }
  float number = 0;
  switch (path.property) {
    case kRect: {
      std::array<int64_t, 4> rect{};
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      if (const ZunResult result = SetRectComponent(name, value, rect); failed(result)) return result;
      return setRect(rect);
    }
    case kColorBuffer:
    case kDepthBuffer: {
      const int32_t sub = LookupPropertyIndex(Kind3d::ColorBuffer, name);
      if (sub == kClearAtRender) {
        int64_t flag = 0;
        if (const ZunResult result = values().ValueToInteger(value, flag); failed(result)) return result;
        return MapEngineResult(view_->SetClearEnabled(clearKind(path.property), ScriptFlag(flag)));
      }
      if (sub != kClearValue) return kErrNoSuchProperty;
      if (path.property == kDepthBuffer) {
        if (const ZunResult result = readFloat(values(), value, number); failed(result)) return result;
        // The view keeps only depths from 0 to 1; the setting succeeds either way.
        if (number >= 0 && number <= 1) view_->SetClearValue(clearvalue::kDepth, &number);
        return kOk;
      }
      std::array<float, 4> color{};
      if (const ZunResult result = readColor(value, color); failed(result)) return result;
      return setColorOf(path, color);
    }
    case kFog:
      switch (LookupPropertyIndex(Kind3d::Fog, name)) {
        case kEnabled: {
          int64_t flag = 0;
          if (const ZunResult result = values().ValueToInteger(value, flag); failed(result)) return result;
          return MapEngineResult(view_->SetFogEnabled(flag != 0));
        }
        case kFogColor: {
          std::array<float, 4> color{};
          if (const ZunResult result = readColor(value, color); failed(result)) return result;
          return setColorOf(path, color);
        }
        case kDecayMode: {
          Symbol mode{};
          if (!value.isSymbol()) return kErrNoSuchProperty;
          mode = value.symbol();
          for (uint32_t at = 0; at < 3; ++at) {
            if (mode == ModuleServices::symbolFor(kDecayModes[at])) return MapEngineResult(view_->SetFogMode(at));
          }
          return kErrNoSuchProperty;
        }
        case kNear:
        case kFar:
          if (const ZunResult result = readFloat(values(), value, number); failed(result)) return result;
          return MapEngineResult(LookupPropertyIndex(Kind3d::Fog, name) == kNear ? view_->SetFogNear(number)
                                                                                 : view_->SetFogFar(number));
        default: return kErr3dNotFound;
      }
    case kOverlay:
    case kBackdrop: {
      const int32_t sub = LookupPropertyIndex(Kind3d::Overlay, name);
      if (sub == kCount) return kErrAccessNotSupported;
      if (path.entry == 0) return kErrAccessNotSupported;
      return setEntry(layerOf(path.property), path.entry, sub, value);
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::getEntry(uint32_t layer, int32_t entry, int32_t sub, ScriptValue& out) {
  const auto n = static_cast<uint32_t>(entry);
  float a = 0, b = 0;
  QLXRESULT result = qlx::kOk;
  switch (sub) {
    case kLoc:
    case kRegPoint:
      result =
          sub == kLoc ? view_->GetLayerItemLocation(layer, n, &a, &b) : view_->GetLayerItemRegPoint(layer, n, &a, &b);
      if (qlxFailed(result)) return MapEngineResult(result);
      out = values().PointToValue({static_cast<int32_t>(a), static_cast<int32_t>(b)});
      return kOk;
    case kSource: {
      uint32_t id = 0;
      Ref<QLXMarker> texture;
      result = view_->GetLayerItemTexture(layer, n, &id);
      ZunResult found = MapEngineResult(result);
      if (!failed(found)) {
        Ref<QLXPalette> palette;
        found = world_->sceneGraph() ? kOk : kErr3dGone;
        if (!failed(found))
          found = MapEngineResult(world_->sceneGraph()->GetPalette(FamilyPalette(Family3d::Textures), &palette));
        if (!failed(found)) found = MapEngineResult(palette->GetResourcePtr(id, &texture));
      }
      // A backdrop whose texture is gone shows none; an overlay says so.
      if (failed(found)) return layer == 1 ? (out = ScriptValue::makeVoid(), kOk) : found;
      return world_->valueOf(Family3d::Textures, texture.get(), out);
    }
    case kScale: result = view_->GetLayerItemScale(layer, n, &a); break;
    case kScaleX: result = view_->GetLayerItemScaleX(layer, n, &a); break;
    case kScaleY: result = view_->GetLayerItemScaleY(layer, n, &a); break;
    case kRotation: result = view_->GetLayerItemRotation(layer, n, &a); break;
    case kBlend: result = view_->GetLayerItemBlend(layer, n, &a); break;
    default: return kErr3dNotFound;
  }
  if (qlxFailed(result)) return MapEngineResult(result);
  out = static_cast<double>(a);
  return kOk;
}

ZunResult CZun3dCamera::setEntry(uint32_t layer, int32_t entry, int32_t sub, const ScriptValue& value) {
  const auto n = static_cast<uint32_t>(entry);
  float number = 0;
  switch (sub) {
    case kLoc:
    case kRegPoint: {
      GfxPoint point;
      if (const ZunResult result = values().ValueToPoint(value, point); failed(result)) return result;
      const auto x = static_cast<float>(point.x), y = static_cast<float>(point.y);
      return MapEngineResult(sub == kLoc ? view_->SetLayerItemLocation(layer, n, x, y)
                                         : view_->SetLayerItemRegPoint(layer, n, x, y));
    }
    case kSource: {
      uint32_t id = 0;
      if (const ZunResult result = textureId(value, id); failed(result)) return result;
      return MapEngineResult(view_->SetLayerItemTexture(layer, n, id));
    }
    case kScale:
    case kScaleX:
    case kScaleY:
    case kRotation:
    case kBlend: {
      if (const ZunResult result = readFloat(values(), value, number); failed(result)) return result;
      QLXRESULT result = qlx::kOk;
      if (sub == kScale) result = view_->SetLayerItemScale(layer, n, number);
      if (sub == kScaleX) result = view_->SetLayerItemScaleX(layer, n, number);
      if (sub == kScaleY) result = view_->SetLayerItemScaleY(layer, n, number);
      if (sub == kRotation) result = view_->SetLayerItemRotation(layer, n, number);
      if (sub == kBlend) result = view_->SetLayerItemBlend(layer, n, number);
      return MapEngineResult(result);
    }
    default: return kErr3dNotFound;
  }
}

ZunResult CZun3dCamera::textureId(const ScriptValue& value, uint32_t& id) {
  Ref<World3dWrapper> wrapper;
  if (!value.isObject() || failed(unwrap(value, wrapper)) || !wrapper->alive()) return kErrTypeMismatch;
  if (failed(world_->entryId(Family3d::Textures, *wrapper->object(), id))) return kErrTypeMismatch;
  return kOk;
}

ZunResult CZun3dCamera::layerEntry(ZunMmCallInfo& call, uint32_t layer, bool insert) {
  const size_t wanted = insert ? 4 : 3;
  if (call.args.size() != wanted + 1) return kErrInternal;
  ValueSpan args = call.args.subspan(1);
  int64_t index = 0;
  if (insert) {
    if (const ZunResult result = values().ValueToInteger(args[0], index); failed(result)) return result;
    args = args.subspan(1);
  }
  uint32_t id = 0;
  if (const ZunResult result = textureId(args[0], id); failed(result)) return result;
  GfxPoint loc;
  if (const ZunResult result = values().ValueToPoint(args[1], loc); failed(result)) return result;
  float rotation = 0;
  if (const ZunResult result = readFloat(values(), args[2], rotation); failed(result)) return result;
  const auto x = static_cast<float>(loc.x), y = static_cast<float>(loc.y);
  if (!insert) return MapEngineResult(view_->AppendLayerItem(layer, id, x, y, rotation));
  int32_t count = 0;
  if (const ZunResult result = layerCount(layer, count); failed(result)) return result;
  // An entry goes before an existing one, or right after the last.
  if (index < 1 || index > int64_t{count} + 1) return kErr3dBadIndex;
  return MapEngineResult(view_->InsertLayerItem(layer, static_cast<uint32_t>(index), id, x, y, rotation));
}

ZunResult CZun3dCamera::pick(ZunMmCallInfo& call) {
  GfxPoint point;
  if (call.args.size() != 2) return kErrArguments1;
  if (const ZunResult result = values().ValueToPoint(call.args[1], point); failed(result)) return kErrTypeMismatch;
  QLXNode* model = nullptr;
  if (const QLXRESULT result = view_->PickFirst(&model, static_cast<float>(point.x), static_cast<float>(point.y));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  if (!model) return call.result = ScriptValue::makeVoid(), kOk;
  return world_->valueOf(Family3d::Models, qlxQuery<QLXMarker>(model).get(), call.result);
}

// The hits under a point: every one or at most a number, each as its model's value or as the details of the hit,
// among all models or only those of a list.
ZunResult CZun3dCamera::pickAll(ZunMmCallInfo& call) {
  const size_t count = call.args.size() - 1;
  if (count == 0 || count > 4) return kErrArguments5;
  GfxPoint point;
  if (failed(values().ValueToPoint(call.args[1], point))) return kErrTypeMismatch;
  bool atMost = false, detailed = false;
  int64_t maximum = 0;
  double distance = 0;
  ScriptValue candidates = ScriptValue::makeVoid();
  const auto level = [&](const ScriptValue& value) -> ZunResult {
    Symbol name{};
    if (const ZunResult result = values().ValueToSymbol(value, name); failed(result)) return result;
    const int32_t constant = LookupConstant(name);
    if (constant != constant3d::kSimple && constant != constant3d::kDetailed) return kErrBadParam;
    detailed = constant == constant3d::kDetailed;
    return kOk;
  };
  if (count == 2) {
    const ScriptValue& options = call.args[2];
    if (options.isSymbol()) {
      if (const ZunResult result = level(options); failed(result)) return result;
    } else if (values().ValueType(options) == MmValueType::PropList && lists().Count(options) > 0) {
      ScriptValue item;
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("maxNumberOfModels"), item))) {
        atMost = true;
        if (const ZunResult result = values().ValueToInteger(item, maximum); failed(result)) return result;
      }
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("levelOfDetail"), item))) {
        if (const ZunResult result = level(item); failed(result)) return result;
      }
      if (!failed(lists().GetProp(options, ModuleServices::symbolValue("maxDistance"), item))) {
        if (const ZunResult result = values().ValueToFloat(item, distance); failed(result)) return result;
      }
      lists().GetProp(options, ModuleServices::symbolValue("modelList"), candidates);
    } else {
      atMost = true;
      if (const ZunResult result = values().ValueToInteger(options, maximum); failed(result)) return result;
    }
  } else if (count >= 3) {
    atMost = true;
    if (const ZunResult result = values().ValueToInteger(call.args[2], maximum); failed(result)) return result;
    if (const ZunResult result = level(call.args[3]); failed(result)) return result;
    if (count == 4) candidates = call.args[4];
  }
  Ref<CQLXSimpleList> filter;
  if (values().ValueType(candidates) == MmValueType::List) {
    const int32_t size = lists().Count(candidates);
    filter = makeRef<CQLXSimpleList>();
    if (const QLXRESULT result = filter->Initialize(static_cast<uint32_t>(size) + 1); qlxFailed(result)) {
      return MapEngineResult(result);
    }
    for (int32_t at = 1; at <= size; ++at) {
      ScriptValue item;
      Ref<World3dWrapper> wrapper;
      if (failed(lists().GetAt(candidates, at, item)) || failed(unwrap(item, wrapper)) || !wrapper->alive()) continue;
      const Ref<QLXModel> model = qlxQuery<QLXModel>(wrapper->object());
      uint32_t index = 0;
      if (model) filter->Add(model.get(), &index);
    }
  }
  if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
  Ref<QLXSimpleList> hits;
  if (const QLXRESULT result = view_->PickAll(filter.get(), &hits, static_cast<float>(point.x),
                                              static_cast<float>(point.y), static_cast<float>(distance));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  uint32_t found = 0;
  if (hits) hits->GetCount(&found);
  if (atMost) found = static_cast<uint32_t>(std::clamp<int64_t>(maximum, 0, found));
  for (uint32_t at = 0; at < found; ++at) {
    const Ref<QLXPickObject> hit = hits->GetAs<QLXPickObject>(at);
    if (!hit) break;
    ScriptValue value;
    ZunResult result =
        detailed ? HitToPropList(*world_, *hit, value) : world_->valueOf(Family3d::Models, hit->GetModel(), value);
    if (!failed(result)) result = lists().Append(call.result, value);
    if (failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dCamera::worldToSprite(ZunMmCallInfo& call) {
  if (call.args.size() != 2) return kErrArguments1;
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  MmVector v{};
  if (const ZunResult result = vectors->ValueToVector(call.args[1], v); failed(result)) return kErrTypeMismatch;
  QLXSGMatrix world;
  if (const QLXRESULT result = view_->GetWorldMatrix(&world); qlxFailed(result)) return MapEngineResult(result);
  QLXMatrix4x4 inverse;
  if (const QLXRESULT result = inverse.Invert3x4(world.toMatrix4x4()); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  const QLXVector3 local = inverse.transformPoint({v[0], v[1], v[2]});
  int32_t x = 0, y = 0;
  const ZunResult projected = MapEngineResult(view_->CameraToViewPoint(local, &x, &y));
  if (projected == kErr3dOutsideClip) return call.result = ScriptValue::makeVoid(), kOk;
  if (failed(projected)) return projected;
  call.result = values().PointToValue({x, y});
  return kOk;
}

ZunResult CZun3dCamera::spriteToWorld(ZunMmCallInfo& call) {
  if (call.args.size() < 2) return kErrArguments1;
  GfxPoint point;
  if (failed(values().ValueToPoint(call.args[1], point))) return kErrTypeMismatch;
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  QLXVector3 local;
  if (const QLXRESULT result =
          view_->ViewPointToCamera(&local, static_cast<float>(point.x), static_cast<float>(point.y));
      qlxFailed(result)) {
    return MapEngineResult(result);
  }
  QLXSGMatrix world;
  if (const QLXRESULT result = view_->GetWorldMatrix(&world); qlxFailed(result)) return MapEngineResult(result);
  const QLXVector3 at = world.toMatrix4x4().transformPoint(local);
  return vectors->VectorToValue({at.x, at.y, at.z, 1}, call.result);
}

ZunResult CZun3dCamera::dbgPropList(ScriptValue& out) {
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (int32_t index = 0; index < PropertyCount(Kind3d::Camera); ++index) {
    ScriptValue item = PropertySymbol(Kind3d::Camera, index);
    std::vector<Symbol> names;
    if (index == kColorBuffer || index == kDepthBuffer || index == kFog) {
      names = ListPropertyNames(index == kFog           ? Kind3d::Fog
                                : index == kColorBuffer ? Kind3d::ColorBuffer
                                                        : Kind3d::DepthBuffer,
                                false);
    } else if (index == kOverlay || index == kBackdrop) {
      names = {KindSymbol(index == kOverlay ? Kind3d::Overlay : Kind3d::Backdrop), ModuleServices::symbolFor("count")};
    }
    if (!names.empty()) {
      if (const ZunResult result = lists().NewList(item); failed(result)) return result;
      for (const Symbol name : names) {
        if (const ZunResult result = lists().Append(item, ScriptValue(name)); failed(result)) return result;
      }
    }
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dCamera::callOwnMethod(int32_t index, ZunMmCallInfo& call) {
  switch (index) {
    case kModelUnderLocation:
    case kModelUnderLoc: return pick(call);
    case kModelsUnderLocation:
    case kModelsUnderLoc: return pickAll(call);
    case kInsertOverlay: return layerEntry(call, 0, true);
    case kAddOverlay: return layerEntry(call, 0, false);
    case kInsertBackdrop: return layerEntry(call, 1, true);
    case kAddBackdrop: return layerEntry(call, 1, false);
    case kRemoveOverlay:
    case kRemoveBackdrop: {
      if (call.args.size() != 2) return kErrArguments1;
      int64_t at = 0;
      if (const ZunResult result = values().ValueToInteger(call.args[1], at); failed(result)) return result;
      const uint32_t layer = index == kRemoveBackdrop ? 1 : 0;
      int32_t count = 0;
      if (const ZunResult result = layerCount(layer, count); failed(result)) return result;
      if (at < 1 || at > count) return kErr3dBadIndex;
      return MapEngineResult(view_->RemoveLayerItem(layer, static_cast<uint32_t>(at)));
    }
    case kWorldSpaceToSpriteSpace: return worldToSprite(call);
    case kSpriteSpaceToWorldSpace: return spriteToWorld(call);
    case kDbgPropList: return dbgPropList(call.result);
    default: return kErrNoSuchMethod;
  }
}

// A reference answers no methods of its own: the player applies its defaults.
// A method on the camera's rect runs on a rect of its sides, as on any rect; a change it makes in place is the
// camera's new rect.
ZunResult CameraReference::CallMethod(ZunMmCallInfo& call) {
  if (!camera_->alive()) return kErr3dGone;
  if (path_.property != kRect || call.args.empty()) return kErrNoSuchMethod;
  std::array<int64_t, 4> sides{};
  if (const ZunResult result = camera_->rectOf(sides); failed(result)) return result;
  const auto player = query<IZunVtPlayer>(callback());
  if (!player) return kErrNoInterface;
  const auto side = [](int64_t value) { return static_cast<int32_t>(value); };
  const GfxRect rect{side(sides[1]), side(sides[0]), side(sides[3]), side(sides[2])};
  std::vector<ScriptValue> arguments(call.args.begin(), call.args.end());
  arguments[0] = utils().RectToValue(rect);
  if (const ZunResult result = player->CallHandler(call.method, arguments, &call.result); failed(result)) {
    return result;
  }
  GfxRect after;
  if (failed(utils().ValueToRect(arguments[0], after)) || after == rect) return kOk;
  return camera_->setRect({after.top, after.left, after.bottom, after.right});
}

}  // namespace

void CZun3dCamera::applyPostEffects() {
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  if (!view_ || qlxFailed(view_->GetPostEffects(&effects))) return;
  effects->clear();
  if (effects_.isNone()) return;
  const int32_t count = lists().Count(effects_);
  for (int32_t i = 1; i <= count; ++i) {
    ScriptValue item;
    Ref<IZun3dPPEffect> object;
    if (failed(lists().GetAt(effects_, i, item)) || failed(unwrap(item, object))) continue;
    object->applyTextureList();
    object->applyOpList();
    Ref<QLXPPEffect> effect;
    if (succeeded(object->getEffect(effect)) && effect) effects->push_back(Ref<QLXUnknown>(effect.get()));
  }
}

void ApplyCameraPostEffects(QLXView& first) {
  Ref<QLXView> view(&first);
  // A chain that comes back to a camera already seen ends there.
  std::vector<QLXView*> seen;
  while (view && std::find(seen.begin(), seen.end(), view.get()) == seen.end()) {
    seen.push_back(view.get());
    const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(view.get());
    if (auto* camera = marker ? dynamic_cast<CZun3dCamera*>(WrapperOf(*marker)) : nullptr) camera->applyPostEffects();
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
}

ZunResult makeCameraWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  const Ref<QLXView> view = family == Family3d::Cameras ? qlxQuery<QLXView>(&object) : nullptr;
  if (!view) return makePlainWrapper(world, family, object, out);
  out = makeRef<CZun3dCamera>(world, *view);
  return kOk;
}

void RegisterCameraWrapper() { SetWrapperMaker(Family3d::Cameras, makeCameraWrapper); }

}  // namespace ruvi
