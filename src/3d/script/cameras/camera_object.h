// The script object of a camera, shared by the files that give it its own properties, the steps of the references
// into its buffers, fog and layers, its overlays and backdrops, and its picking and conversions.
#pragma once

#include <array>
#include <string>
#include <utility>

#include "3d/scene/views/view.h"
#include "3d/script/nodes/node_wrapper.h"
#include "platform/base/geometry.h"

namespace ruvi {

namespace camera_index {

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

// The view's layer of overlays (0) or backdrops (1) that a property names.
constexpr uint32_t layerOf(int32_t property) { return property == kBackdrop ? 1 : 0; }

}  // namespace camera_index

// Where a chained access stands: a camera property, an overlay or backdrop entry (from 1, 0 for the layer as a
// whole), and at the second step the sub-property whose colour is reached.
struct CameraPath {
  int32_t property = -1;
  int32_t entry = 0;
  Symbol colorOf = {};
};

class CQLXSimpleList;

class CZun3dCamera final : public CZun3dNodeWrapper {
 public:
  CZun3dCamera(CZun3dWorld& world, QLXView& view)
      : CZun3dNodeWrapper(world, Family3d::Cameras, view), world_(&world), view_(&view) {}

  void detach() override;
  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  // The view's post effects become those of the camera's list, in order; items that are no post effects are
  // skipped.
  void applyPostEffects();
  // A camera lists its buffers, fog and layers with their own properties.
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  std::string FailureText(ZunResult result, Symbol name) override;
  void refuseGroup(int32_t index);

  // The steps below the camera's properties, for references.
  ZunResult getSub(const CameraPath& path, Symbol name, ValueSpan indexes, ScriptValue& out);
  // The words for the last entry read that failed on a deleted texture, until scripts are told.
  std::string takeEntryFailure() { return std::exchange(entryFailure_, {}); }
  // The words for the last texture that an entry's source refused, until scripts are told.
  std::string takeLayerFailure() { return std::exchange(layerFailure_, {}); }
  ZunResult setSub(const CameraPath& path, Symbol name, const ScriptValue& value);
  ZunResult rectOf(std::array<int64_t, 4>& out);
  // The same as a script's rect, whose sides stop at the integer's limits.
  ZunResult rectOf(GfxRect& out);
  // Top, left, bottom, right.
  ZunResult setRect(const std::array<int64_t, 4>& rect);
  ZunResult layerCount(uint32_t layer, int32_t& count);
  ZunResult layerValue(int32_t index, ValueSpan indexes, ScriptValue& out);

 private:
  struct PickRequest;

  IZunMmUtils& values() { return utils(); }
  ZunResult getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) override;
  ZunResult setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult callOwnMethod(int32_t index, ZunMmCallInfo& call) override;
  ZunResult setChainedCamera(const ScriptValue& value);
  ZunResult colorOf(const CameraPath& path, std::array<float, 4>& color);
  ZunResult setColorOf(const CameraPath& path, const std::array<float, 4>& color);
  ZunResult colorValue(const std::array<float, 4>& color, ScriptValue& out);
  ZunResult readColor(const ScriptValue& value, std::array<float, 4>& out);
  ZunResult getBuffer(int32_t property, Symbol name, ValueSpan indexes, ScriptValue& out);
  ZunResult setBuffer(int32_t property, Symbol name, const ScriptValue& value);
  ZunResult getFog(Symbol name, ValueSpan indexes, ScriptValue& out);
  ZunResult setFog(Symbol name, const ScriptValue& value);
  ZunResult nodeOf(const ScriptValue& value, Family3d wanted, Ref<QLXNode>& out, bool& clear);
  ZunResult getEntry(uint32_t layer, int32_t entry, int32_t sub, ScriptValue& out);
  ZunResult setEntry(uint32_t layer, int32_t entry, int32_t sub, const ScriptValue& value);
  // The texture's id in this world's palette; `use` names what the texture was given for.
  ZunResult textureId(const ScriptValue& value, std::string_view use, uint32_t& id);
  ZunResult layerEntry(ZunMmCallInfo& call, uint32_t layer, bool insert);
  ZunResult removeEntry(ZunMmCallInfo& call, uint32_t layer);
  ZunResult pick(ZunMmCallInfo& call);
  ZunResult pickRequest(ZunMmCallInfo& call, PickRequest& out);
  ZunResult pickFilter(const ScriptValue& candidates, Ref<CQLXSimpleList>& out);
  ZunResult pickAll(ZunMmCallInfo& call);
  ZunResult worldToSprite(ZunMmCallInfo& call);
  ZunResult spriteToWorld(ZunMmCallInfo& call);
  ZunResult dbgPropList(ScriptValue& out);

  CZun3dWorld* world_;
  Ref<QLXView> view_;
  ScriptValue effects_;
  std::string refusedCall_;  // the words for a layer method given the wrong arguments, until scripts are told
  std::string entryFailure_;
  std::string layerFailure_;
};

}  // namespace ruvi
