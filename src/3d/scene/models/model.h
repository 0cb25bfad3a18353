// A model is the node that shows geometry. It names a model resource by its id in the model-resource palette,
// carries the parameter objects of that resource's modifier chain, names the shader list that it keeps in the
// resource's model data, and answers the view's culling, drawing and bounding questions. It finds its resource by
// id every time rather than holding it.
#pragma once

#include <cstdint>
#include <string>

#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/model_pair.h"

namespace ruvi {

class QLXModelData;
class QLXModifier;

inline constexpr uint32_t kNoResource = 0xFFFFFFFF;

class QLXModel : virtual public QLXNode {
 public:
  virtual bool GetDebugDisplay() = 0;
  virtual void SetDebugDisplay(bool on) = 0;
  // The shader id that the model's node block and script object carry; the engine itself draws with shader lists.
  virtual int32_t GetModelShaderId() = 0;
  virtual void SetModelShaderId(int32_t id) = 0;
  // 0x80000000 for a null out; 0xFFFFFFFF when the model has no resource.
  virtual QLXRESULT GetResourceId(uint32_t* out) = 0;
  // Carries the model's shader assignments over to the new resource by mesh index.
  virtual QLXRESULT SetResourceId(uint32_t id) = 0;
  // Another object has taken the place of the model's resource under the same id, as a world file that names the
  // resource does: the model keeps its shader assignments, carried over from the old resource's data by mesh index,
  // unless the new data holds a shader list of the model's own.
  virtual void ResourceReplaced(QLXModelData& old) = 0;
  virtual QLXRESULT GetShaderListId(uint32_t* out) = 0;
  virtual QLXRESULT SetShaderListId(uint32_t id) = 0;
  virtual QLXRESULT GetShaderListName(std::string* out) = 0;
  virtual QLXRESULT SetShaderListName(const std::string& name) = 0;
  // The collision parameters that the collision code keeps with the model; a model with them takes part in the
  // collision step. Held with a count, so that the model never names one that is gone.
  virtual QLXRESULT GetCollisionCompanion(QLXCollisionCompanion** out) = 0;
  virtual void SetCollisionCompanion(QLXCollisionCompanion* companion) = 0;
  virtual int32_t GetAttributeB() = 0;
  virtual void SetAttributeB(int32_t value) = 0;
  virtual int32_t GetAttributeC() = 0;
  virtual void SetAttributeC(int32_t value) = 0;
  virtual int32_t GetAttributeD() = 0;
  virtual void SetAttributeD(int32_t value) = 0;
  // 0 nothing, 1 front faces, 2 back faces, 3 both; 4 to 6 the same without depth test, 7 to 9 depth only.
  virtual uint32_t GetVisibility() = 0;
  virtual void SetVisibility(uint32_t visibility) = 0;
  virtual uint32_t GetAttributeE() = 0;
  // The model data's sphere placed in world space.
  virtual QLXRESULT ComputeWorldBounds(QLXModelData* data) = 0;
  virtual QLXRESULT GetWorldBoundingSphere(QLXSphere* out) = 0;
  // Marks a model that a view made for a backdrop or an overlay; no world file block is written for it. It draws the
  // view's own plane, whatever the world's default model resource has become.
  virtual void SetLayerItemModel(QLXMarker* plane) = 0;
  virtual bool IsLayerItemModel() = 0;
  // The head of the model's resource chain: a layer item's plane, or the palette's resource of the model's id; null
  // when there is none.
  virtual Ref<QLXModifier> GetResource() = 0;
  // Bit 0: always sort blended faces back to front.
  virtual void SetSortFlags(uint32_t flags) = 0;
  virtual uint32_t GetSortFlags() = 0;
};

class CQLXModel final : public CQLXNode, public QLXModel, public QLXCollisionCompanionSource {
 public:
  CQLXModel() = default;
  ~CQLXModel() override = default;

  void CountOwn(uint32_t kind, uint32_t* total) override;
  QLXRESULT GetBoundingSphere(QLXSphere* out) override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) override;

  bool GetDebugDisplay() override { return debugDisplay_; }
  void SetDebugDisplay(bool on) override { debugDisplay_ = on; }
  int32_t GetModelShaderId() override { return shaderId_; }
  void SetModelShaderId(int32_t id) override { shaderId_ = id; }
  QLXRESULT GetResourceId(uint32_t* out) override;
  QLXRESULT SetResourceId(uint32_t id) override;
  void ResourceReplaced(QLXModelData& old) override;
  QLXRESULT GetShaderListId(uint32_t* out) override;
  QLXRESULT SetShaderListId(uint32_t id) override;
  QLXRESULT GetShaderListName(std::string* out) override;
  QLXRESULT SetShaderListName(const std::string& name) override;
  QLXRESULT GetCollisionCompanion(QLXCollisionCompanion** out) override;
  void SetCollisionCompanion(QLXCollisionCompanion* companion) override { companion_ = companion; }
  QLXRESULT GetCollisionCompanion(Ref<QLXCollisionCompanion>* out) override;
  int32_t GetAttributeB() override { return attributeB_; }
  void SetAttributeB(int32_t value) override { attributeB_ = value; }
  int32_t GetAttributeC() override { return attributeC_; }
  void SetAttributeC(int32_t value) override { attributeC_ = value; }
  int32_t GetAttributeD() override { return attributeD_; }
  void SetAttributeD(int32_t value) override { attributeD_ = value; }
  uint32_t GetVisibility() override { return visibility_; }
  void SetVisibility(uint32_t visibility) override { visibility_ = visibility; }
  uint32_t GetAttributeE() override { return attributeE_; }
  QLXRESULT ComputeWorldBounds(QLXModelData* data) override;
  QLXRESULT GetWorldBoundingSphere(QLXSphere* out) override;
  void SetLayerItemModel(QLXMarker* plane) override { layerItem_ = true, layerPlane_ = plane; }
  bool IsLayerItemModel() override { return layerItem_; }
  Ref<QLXModifier> GetResource() override;
  void SetSortFlags(uint32_t flags) override { sortFlags_ = flags; }
  uint32_t GetSortFlags() override { return sortFlags_; }

 private:
  // Where the model differs in the walks of the tree: it enters itself in the view's drawing lists, in the model
  // lists and among the bounds, and marks its resource and passes its priority on to it.
  ViewWalk enterForView(ViewWalk how, QLXViewLink* view, QLXRESULT* result) override;
  void leaveForView(ViewWalk, QLXRenderLayer2*, QLXViewLink*, QLXRESULT*) override {}
  bool enterForBounds() override;
  void addOwnModel(std::vector<QLXModel*>& models, bool collidable) override;
  QLXRESULT markReferences(QLXRESULT marked) override;
  bool enterForPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  void leaveForPriority(uint32_t priority, bool promoteOnly) override;

  // The resource with the model's id, as a modifier chain head; null when there is none.
  Ref<QLXModifier> resource(uint32_t id);
  Ref<QLXModelData> dataOf(uint32_t id);
  void resolveShaderList(QLXModelData* old, uint32_t newResource);
  QLXModel* asModel() { return static_cast<QLXModel*>(this); }

  bool debugDisplay_ = false;
  uint32_t resourceId_ = kNoResource;
  uint32_t shaderListId_ = kNoResource;
  int32_t shaderId_ = 0;
  QLXSphere worldSphere_{0, 0, 0, 1};
  int32_t attributeB_ = 1;
  int32_t attributeC_ = 0xFFFF;
  int32_t attributeD_ = 0xFFFF;
  uint32_t visibility_ = 1;
  uint32_t attributeE_ = 63;
  uint32_t sortFlags_ = 0;
  std::string shaderListName_;
  bool layerItem_ = false;
  Ref<QLXMarker> layerPlane_;
  Ref<QLXCollisionCompanion> companion_;
};

}  // namespace ruvi
