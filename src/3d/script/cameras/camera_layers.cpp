// A camera's overlays and backdrops: the entries of the view's two layers, each a texture drawn over or under the
// scene at a place, scale, rotation and blend.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/core.h>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_object.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {

using namespace camera_index;

// Reads and writes the entries of a camera's overlay layer (0) and backdrop layer (1), and adds,
// inserts or removes whole entries. Script values are converted first and the view is called last,
// so a value that fails to convert changes nothing in the layer. Textures cross the boundary as
// palette ids: reading turns an id back into a script value through the world's texture palette,
// and writing goes through textureId. Refusals that need more than a result code leave their words
// in entryFailure_, layerFailure_ or refusedCall_, to be collected later.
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
      // The view keeps floats but scripts get whole numbers, so the cast drops the fraction: 10.7
      // reads as 10 and -10.7 as -10.
      out = values().PointToValue({static_cast<int32_t>(a), static_cast<int32_t>(b)});
      return kOk;
    case kSource: {
      uint32_t id = 0;
      Ref<QLXMarker> texture;
      result = view_->GetLayerItemTexture(layer, n, &id);
      ZunResult found = MapEngineResult(result);
      if (!failed(found)) {
        Ref<QLXPalette> palette;
        // A world without a scene graph has no palette to ask, so this result keeps the next step
        // from going through a null pointer.
        found = world_->sceneGraph() ? kOk : kErr3dGone;
        if (!failed(found))
          found = MapEngineResult(world_->sceneGraph()->GetPalette(FamilyPalette(Family3d::Textures), &palette));
        if (!failed(found) && failed(found = MapEngineResult(palette->GetResourcePtr(id, &texture)))) {
          // These words are set only when the entry exists and its id no longer resolves in the
          // palette; an entry the view cannot find returns its plain result.
          entryFailure_ = fmt::format(
              "Overlay {} of the camera \"{}\" shows a texture that was deleted from its 3D world: set its source to "
              "a texture",
              n, NameInWorld(*world_, Family3d::Cameras, *object()));
        }
      }
      // A backdrop whose texture is gone shows none; an overlay says so.
      if (failed(found) && layer == 1) entryFailure_.clear();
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
  // The scalar cases above share this check, and all of them leave their number in `a`.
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
      // Names the target for the refusal text, for example "its overlay[2].source".
      const std::string use = fmt::format("its {}[{}].source", layer == 0 ? "overlay" : "backdrop", entry);
      if (const ZunResult result = textureId(value, use, id); failed(result)) return result;
      return MapEngineResult(view_->SetLayerItemTexture(layer, n, id));
    }
    case kScale:
    case kScaleX:
    case kScaleY:
    case kRotation:
    case kBlend: {
      // One conversion serves all five numeric properties; `sub` holds a single value, so exactly
      // one of the setters below runs.
      if (const ZunResult result = floatOf(value, number); failed(result)) return result;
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

// Refuses in two ways: a value that is no live texture by kind gives a type mismatch without
// words, while a deleted object or a texture of another world gives kErr3dGone with its cause in
// layerFailure_.
ZunResult CZun3dCamera::textureId(const ScriptValue& value, std::string_view use, uint32_t& id) {
  Ref<IZunMmXValue> given;
  if (!value.isObject() || failed(unwrap(value, given))) return kErrTypeMismatch;
  const auto wrapper = query<World3dWrapper>(*given);
  if (!wrapper) return kErrTypeMismatch;
  // A texture that is no longer one of this world's, or never was, is refused for that cause.
  Symbol ilk{};
  const bool alive = wrapper->alive();
  // The kind is checked only while the object is alive, so a deleted one goes on to the refusal
  // below that says it was deleted.
  if (alive && (failed(given->GetIlk(ilk)) || ilk != KindSymbol(Kind3d::Texture))) return kErrTypeMismatch;
  // The lookup is made in this camera's own world, so a live texture from another world fails
  // here. Testing `alive` first also keeps object() from being dereferenced on a dead wrapper.
  if (alive && !failed(world_->entryId(Family3d::Textures, *wrapper->object(), id))) return kOk;
  layerFailure_ = fmt::format(
      "The camera \"{}\" refuses that value for {}: {}", NameInWorld(*world_, Family3d::Cameras, *object()), use,
      alive ? "it belongs to another 3D world" : "it was deleted from its 3D world, or the world was reset");
  return kErr3dGone;
}

// Serves both adding and inserting, for either layer. The forms differ only in the leading index,
// which is read and cut off before the rest is parsed.
ZunResult CZun3dCamera::layerEntry(ZunMmCallInfo& call, uint32_t layer, bool insert) {
  const size_t wanted = insert ? 4 : 3;
  // The first argument is the camera itself, hence the one extra: adding needs 4 arguments in
  // total and inserting 5.
  if (call.args.size() != wanted + 1) {
    refusedCall_ =
        fmt::format("{} takes {}a texture, a loc and a rotation", sym_GetName(call.method), insert ? "an index, " : "");
    return kErrInternal;
  }
  ValueSpan args = call.args.subspan(1);
  int64_t index = 0;
  if (insert) {
    if (const ZunResult result = values().ValueToInteger(args[0], index); failed(result)) return result;
    // With the index gone, both forms have the texture at 0, the loc at 1 and the rotation at 2.
    args = args.subspan(1);
  }
  uint32_t id = 0;
  if (const ZunResult result = textureId(args[0], fmt::format("its {}", sym_GetName(call.method)), id);
      failed(result)) {
    // Moves the words to where method refusals are kept and empties layerFailure_, so that a later
    // failure on an entry's source does not report this call's cause.
    refusedCall_ = std::exchange(layerFailure_, {});
    return result;
  }
  GfxPoint loc;
  if (const ZunResult result = values().ValueToPoint(args[1], loc); failed(result)) return result;
  float rotation = 0;
  if (const ZunResult result = floatOf(args[2], rotation); failed(result)) return result;
  const auto x = static_cast<float>(loc.x), y = static_cast<float>(loc.y);
  if (!insert) return MapEngineResult(view_->AppendLayerItem(layer, id, x, y, rotation));
  // An entry goes before an existing one; the view puts one past the end after the last, and one at 0 into an
  // empty layer, and refuses 0 in a layer that has entries. A negative index names no place at all.
  if (index < 0) return kErr3dBadIndex;
  // Clamping keeps a huge index past the end: 5000000000 becomes 4294967295, where a bare cast
  // would wrap to 705032704. The negative case has to be gone by now, since the cast would turn it
  // into a large place.
  const auto place = static_cast<uint32_t>(std::min<int64_t>(index, std::numeric_limits<uint32_t>::max()));
  return MapEngineResult(view_->InsertLayerItem(layer, place, id, x, y, rotation));
}

ZunResult CZun3dCamera::removeEntry(ZunMmCallInfo& call, uint32_t layer) {
  if (call.args.size() != 2) return kErrArguments1;
  int64_t at = 0;
  if (const ZunResult result = values().ValueToInteger(call.args[1], at); failed(result)) return result;
  int32_t count = 0;
  if (const ZunResult result = layerCount(layer, count); failed(result)) return result;
  // Entries count from 1, so with three of them 1 to 3 are accepted, and an empty layer refuses
  // every index. Unlike an insertion, a place past the end is an error. The test runs on the
  // 64-bit value, before it is narrowed.
  if (at < 1 || at > count) return kErr3dBadIndex;
  return MapEngineResult(view_->RemoveLayerItem(layer, static_cast<uint32_t>(at)));
}

}  // namespace ruvi
