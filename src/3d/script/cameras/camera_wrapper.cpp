/*
 * Answers a script's reads, writes and method calls on a camera by turning them into calls on the
 * view it wraps, and maps the view's results to script errors. A property or method arrives as an
 * index for getOwnProp, setOwnProp or callOwnMethod, and helpers such as rectOf, setRect and
 * nodeOf convert between script values and those of the view. Post effects differ: they stay in a
 * script list, effects_, and reach the view only when ApplyCameraPostEffects walks the chain of
 * cameras. RegisterCameraWrapper has to run before cameras are wrapped, or they do not get this
 * class.
 */
#include "3d/script/cameras/camera_wrapper.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "3d/base/marker.h"
#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_object.h"
#include "3d/script/common/post_effect_object.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "platform/base/saturating.h"

namespace ruvi {
namespace {

using namespace camera_index;

}  // namespace

// Afterwards view_ and world_ are null, so code that uses them must ask alive() first, or test
// view_ as applyPostEffects does.
void CZun3dCamera::detach() {
  CZun3dNodeWrapper::detach();
  world_ = nullptr;
  view_.reset();
  effects_ = ScriptValue();
}

ZunResult CZun3dCamera::CountElements(Symbol property, int32_t& count) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(Kind3d::Camera, property);
  if (index == kOverlay || index == kBackdrop) return layerCount(layerOf(index), count);
  return CZun3dNodeWrapper::CountElements(property, count);
}

ZunResult CZun3dCamera::CallMethod(ZunMmCallInfo& call) {
  // A camera that is gone is passed to the base class as well, which gives the answer for it;
  // dbgPropList is reached from here only while the camera lives.
  if (!alive() || LookupMethodIndex(Kind3d::Camera, call.method) != kDbgPropList) {
    return CZun3dNodeWrapper::CallMethod(call);
  }
  return dbgPropList(call.result);
}

// A group of settings is a step of a chain only: read whole, it is refused, and these words say how it is reached.
void CZun3dCamera::refuseGroup(int32_t index) {
  const std::string_view name = sym_GetName(PropertySymbol(Kind3d::Camera, index));
  // The example has to name a setting the group really has: near for fog, clearAtRender for the
  // two buffers. The words wait in refusedCall_ until FailureText is asked about the result that
  // the caller returns next.
  refusedCall_ =
      fmt::format("The {} of a camera is no value of its own: its settings are reached through it, as in c.{}.{}", name,
                  name, index == kFog ? "near" : "clearAtRender");
}

std::string CZun3dCamera::FailureText(ZunResult result, Symbol name) {
  // Words set aside by refuseGroup go before those of the base class and are emptied as they are
  // taken, so they do not turn up again with a later failure.
  if (!refusedCall_.empty()) return std::exchange(refusedCall_, {});
  return CZun3dNodeWrapper::FailureText(result, name);
}

// Layer 0 holds the overlays and layer 1 the backdrops, as the calls in callOwnMethod show. On
// failure count keeps what the caller put in it.
ZunResult CZun3dCamera::layerCount(uint32_t layer, int32_t& count) {
  uint32_t n = 0;
  if (const QLXRESULT result = view_->GetLayerItemCount(layer, &n); qlxFailed(result)) return MapEngineResult(result);
  count = static_cast<int32_t>(n);
  return kOk;
}

ZunResult CZun3dCamera::rectOf(std::array<int64_t, 4>& out) {
  float x = 0, y = 0, width = 0, height = 0;
  if (const QLXRESULT result = view_->GetViewportOrigin(&x, &y); qlxFailed(result)) return MapEngineResult(result);
  if (const QLXRESULT result = view_->GetViewportSizeF(&width, &height); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  // The order is top, left, bottom, right. The far sides are summed as floats and only then cut to
  // whole numbers: y 10.5 with height 20.5 gives a top of 10 and a bottom of 31, so the height
  // reads as 21.
  out = {static_cast<int64_t>(y), static_cast<int64_t>(x), static_cast<int64_t>(y + height),
         static_cast<int64_t>(x + width)};
  return kOk;
}

ZunResult CZun3dCamera::rectOf(GfxRect& out) {
  std::array<int64_t, 4> sides{};
  if (const ZunResult result = rectOf(sides); failed(result)) return result;
  const auto side = [](int64_t value) { return truncateToInt32(static_cast<double>(value)); };
  // The array begins with the top and GfxRect with the left, so the indexes cross over here.
  out = {.left = side(sides[1]), .top = side(sides[0]), .right = side(sides[3]), .bottom = side(sides[2])};
  return kOk;
}

ZunResult CZun3dCamera::setRect(const std::array<int64_t, 4>& rect) {
  const auto [top, left, bottom, right] = rect;
  // Only a rect turned inside out is refused here, before the view is touched; one with equal
  // sides passes on as a size of 0.
  if (right < left || bottom < top) return kErrOutOfRange;
  float oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
  view_->GetViewportOrigin(&oldX, &oldY);
  view_->GetReferenceSize(&oldWidth, &oldHeight);
  const auto width = static_cast<float>(right - left), height = static_cast<float>(bottom - top);
  // Each step runs only if the one before it succeeded, and the reference size follows the
  // viewport size. The sides {20, 10, 260, 330} give the origin 10, 20 and a size of 320 by 240.
  QLXRESULT result = view_->SetViewportOrigin(static_cast<float>(left), static_cast<float>(top));
  if (!qlxFailed(result)) result = view_->SetViewportSize(width, height);
  if (!qlxFailed(result)) result = view_->SetReferenceSize(width, height);
  if (qlxFailed(result)) {
    // The origin and reference size read at the start are put back, and the script gets the error
    // of the step that failed.
    view_->SetViewportOrigin(oldX, oldY);
    view_->SetReferenceSize(oldWidth, oldHeight);
    return MapEngineResult(result);
  }
  return kOk;
}

ZunResult CZun3dCamera::nodeOf(const ScriptValue& value, Family3d wanted, Ref<QLXNode>& out, bool& clear) {
  // Void and the integer 0 both mean no node: clear is then true, the result is kOk and out stays
  // as it was, so callers must look at clear or at an empty node. Any other integer is a type
  // mismatch.
  clear = value.isVoid() || (value.isInteger() && value.integer() == 0);
  if (clear || value.isInteger()) return clear ? kOk : kErrTypeMismatch;
  Ref<World3dWrapper> wrapper;
  // The wrapper must still be alive before its object is asked for.
  if (failed(unwrap(value, wrapper)) || !wrapper->alive()) return kErrTypeMismatch;
  out = qlxQuery<QLXNode>(wrapper->object());
  // Only a wanted family of cameras narrows the choice, to nodes that are views; for any other
  // family every node passes.
  if (!out || (wanted == Family3d::Cameras && !qlxQuery<QLXView>(out.get()))) return kErrTypeMismatch;
  return kOk;
}

// An overlay or backdrop read as a value is the reference to that entry, as a chain through it takes; without an index,
// a new list of the references to every entry of the layer in drawing order, which counts as the layer does.
ZunResult CZun3dCamera::layerValue(int32_t index, ValueSpan indexes, ScriptValue& out) {
  const Symbol name = ModuleServices::symbolFor(index == kOverlay ? "overlay" : "backdrop");
  // Reading one entry takes the same way as a chain does, so the bounds of the index are checked
  // in AccessPropRef alone.
  if (!indexes.empty()) return AccessPropRef(ScriptValue(), name, indexes, out);
  int32_t count = 0;
  if (const ZunResult result = layerCount(layerOf(index), count); failed(result)) return result;
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  // Entries count from 1, as AccessPropRef demands. An entry that fails ends the read with its
  // error.
  for (int32_t entry = 1; entry <= count; ++entry) {
    const ScriptValue place[] = {ScriptValue(entry)};
    ScriptValue reference;
    if (const ZunResult result = AccessPropRef(ScriptValue(), name, place, reference); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, reference); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dCamera::getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) {
  if (index == kOverlay || index == kBackdrop) return layerValue(index, indexes, out);
  // The layers have been dealt with above, which leaves the list of post effects as the only
  // property here that takes an index.
  if (!indexes.empty() && index != kPpEffectList) return kErrAccessNotSupported;
  switch (index) {
    case kRootNode: {
      QLXNode* root = nullptr;
      view_->GetSceneRoot(&root);
      // A camera without a root reads as 0, the value that nodeOf takes for clearing, so what is
      // read here can be set again. The next camera below works the same way.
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
      GfxRect rect;
      if (const ZunResult result = rectOf(rect); failed(result)) return result;
      out = values().RectToValue(rect);
      return kOk;
    }
    case kColorBuffer: return refuseGroup(index), kErrAccessNotSupported;
    case kOverlay:
    case kBackdrop: return kErrAccessNotSupported;
    case kDepthBuffer:
    // The words are made before the result is returned, so they are ready when FailureText is
    // called for it.
    case kFog: return refuseGroup(index), kErrNoSuchProperty;
    case kHither: out = static_cast<double>(view_->GetNearClip()); return kOk;
    case kYon: out = static_cast<double>(view_->GetFarClip()); return kOk;
    // Two names for one setting: both read and write the view's field of view.
    case kProjectionAngle:
    case kFieldOfView: out = static_cast<double>(view_->GetFieldOfView()); return kOk;
    case kTargetModel: out = ScriptValue::makeVoid(); return kOk;
    case kProjection: {
      uint32_t mode = 0;
      view_->GetProjectionMode(&mode);
      // Mode 0 is perspective and any other number reads as orthographic.
      out = ModuleServices::symbolValue(mode == 0 ? "perspective" : "orthographic");
      return kOk;
    }
    case kOrthoHeight: out = static_cast<double>(view_->GetOrthoHeight()); return kOk;
    case kPpEffectList: {
      // The list is made on the first read and kept for later ones. Until then effects_ is none,
      // and applyPostEffects leaves the view without effects.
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
  // Converts the value into number for the cases below, which must check the result before they
  // use number.
  const auto asFloat = [&]() { return floatOf(value, number); };
  switch (index) {
    case kRootNode: {
      Ref<QLXNode> node;
      bool clear = false;
      if (const ZunResult result = nodeOf(value, Family3d::Groups, node, clear); failed(result)) {
        // Values that are neither numbers nor objects change nothing.
        return value.isInteger() || value.isObject() ? result : kOk;
      }
      // A camera shows a part of its own world: a node of another member's is refused, and the root stays.
      Ref<QLXSceneGraph> own, theirs;
      // The two scene graphs are compared by identity, and a node whose graph cannot be read is
      // refused too. Clearing has no node and skips the test.
      if (node && (qlxFailed(view_->GetSceneGraph(&own)) || qlxFailed(node->GetSceneGraph(&theirs)) ||
                   own.get() != theirs.get())) {
        return kErrTypeMismatch;
      }
      return MapEngineResult(view_->SetSceneRoot(clear ? nullptr : node.get()));
    }
    case kNextCamera: return setChainedCamera(value);
    case kRect: {
      GfxRect rect;
      if (const ZunResult result = values().ValueToRect(value, rect); failed(result)) return result;
      return setRect({rect.top, rect.left, rect.bottom, rect.right});
    }
    case kColorBuffer:
    case kDepthBuffer:
    case kFog:
    // These cannot be replaced as a whole: the buffers and the fog are changed through their
    // settings.
    case kPpEffectList: return kErrNoSuchProperty;
    case kOverlay:
    case kBackdrop: return kErrAccessNotSupported;
    case kHither:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      // The near plane may meet the far one but not pass it: with yon at 100, a hither of 100 is
      // taken and 101 refused. To move the range from 1 to 100 up to 200 to 500, a script must
      // therefore set yon first; to move it down, hither first.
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
    // The value is taken without effect, and the property goes on reading as void.
    case kTargetModel: return kOk;
    case kProjection: {
      Symbol mode{};
      if (const ZunResult result = values().ValueToSymbol(value, mode); failed(result)) return result;
      // Any symbol other than perspective selects mode 1, which reads back as orthographic.
      return MapEngineResult(view_->SetProjectionMode(mode == ModuleServices::symbolFor("perspective") ? 0 : 1));
    }
    case kOrthoHeight:
      if (const ZunResult result = asFloat(); failed(result)) return result;
      return MapEngineResult(view_->SetOrthoHeight(number));
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dCamera::setChainedCamera(const ScriptValue& value) {
  Ref<QLXNode> node;
  bool clear = false;
  if (const ZunResult result = nodeOf(value, Family3d::Cameras, node, clear); failed(result)) {
    // As with the root, a wrong number or object is an error, while other values, such as a
    // string, are passed over and the chain stays as it is.
    return value.isInteger() || value.isObject() ? result : kOk;
  }
  const Ref<QLXView> next = clear ? nullptr : qlxQuery<QLXView>(node.get());
  // A camera drawn after itself would draw for ever. A longer chain that leads back is taken: the view cuts the link
  // that closes it, so the camera set here follows this one and the camera that led back ends the chain.
  if (next && next.get() == view_.get()) return kErrBadParam;
  return MapEngineResult(view_->SetChainedView(next.get()));
}

ZunResult CZun3dCamera::dbgPropList(ScriptValue& out) {
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (int32_t index = 0; index < PropertyCount(Kind3d::Camera); ++index) {
    // An item starts as the property's symbol and stays so for a plain property. For a group or a
    // layer it is replaced below by a list of names.
    ScriptValue item = PropertySymbol(Kind3d::Camera, index);
    std::vector<Symbol> names;
    if (index == kColorBuffer || index == kDepthBuffer || index == kFog) {
      names = ListPropertyNames(index == kFog           ? Kind3d::Fog
                                : index == kColorBuffer ? Kind3d::ColorBuffer
                                                        : Kind3d::DepthBuffer,
                                false);
    } else if (index == kOverlay || index == kBackdrop) {
      // A layer is shown as its kind followed by count, not by its present entries.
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
    // The number is the layer, 0 for overlays and 1 for backdrops, and the flag tells inserting
    // from adding.
    case kInsertOverlay: return layerEntry(call, 0, true);
    case kAddOverlay: return layerEntry(call, 0, false);
    case kInsertBackdrop: return layerEntry(call, 1, true);
    case kAddBackdrop: return layerEntry(call, 1, false);
    case kRemoveOverlay: return removeEntry(call, 0);
    case kRemoveBackdrop: return removeEntry(call, 1);
    case kWorldSpaceToSpriteSpace: return worldToSprite(call);
    case kSpriteSpaceToWorldSpace: return spriteToWorld(call);
    case kDbgPropList: return dbgPropList(call.result);
    default: return kErrNoSuchMethod;
  }
}

void CZun3dCamera::applyPostEffects() {
  std::vector<Ref<QLXUnknown>>* effects = nullptr;
  if (!view_ || qlxFailed(view_->GetPostEffects(&effects))) return;
  // The view's list is emptied and filled anew on each call, so effects taken out of the script's
  // list go away and repeated calls do not pile up copies.
  effects->clear();
  if (effects_.isNone()) return;
  const int32_t count = lists().Count(effects_);
  for (int32_t i = 1; i <= count; ++i) {
    ScriptValue item;
    Ref<IZun3dPPEffect> object;
    // An item that is no post effect is skipped without an error, and the effects around it keep
    // their order.
    if (failed(lists().GetAt(effects_, i, item)) || failed(unwrap(item, object))) continue;
    // The texture and op lists are applied before the effect is fetched and handed to the view.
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
  // If A leads to B and B back to A, both are handled once and the loop stops when A turns up
  // again.
  while (view && std::find(seen.begin(), seen.end(), view.get()) == seen.end()) {
    seen.push_back(view.get());
    const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(view.get());
    // A view without a marker, or whose wrapper is not of this class, is passed over, but the walk
    // still goes on to the camera chained after it.
    if (auto* camera = marker ? dynamic_cast<CZun3dCamera*>(WrapperOf(*marker)) : nullptr) camera->applyPostEffects();
    // This starts out empty for each step, so a view with nothing chained to it ends the loop.
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
}

ZunResult makeCameraWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  const Ref<QLXView> view = family == Family3d::Cameras ? qlxQuery<QLXView>(&object) : nullptr;
  // An object that does not answer as a view gets a plain wrapper instead of an error, so a
  // CZun3dCamera is made here only with a view to work on.
  if (!view) return makePlainWrapper(world, family, object, out);
  out = makeRef<CZun3dCamera>(world, *view);
  return kOk;
}

// From here on the maker above is the one set for the camera family.
void RegisterCameraWrapper() { SetWrapperMaker(Family3d::Cameras, makeCameraWrapper); }

}  // namespace ruvi
