// The objects a world needs from the layers above the scene (rendering, animation, geometry, the world file and
// scripting) are made through this factory, which those layers install; the scene never includes them. Every maker
// answers a result; a maker that answers success with nothing leaves that object out, which is how a world runs
// without the layer (a world built, picked and saved with no rendering at all).
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXCoreServices;
class QLXSceneGraph;
class QLXMarker;
class QLXModelGroup;
class QLXModifier;
class QLXNode;
class QLXShader;
struct QLXVector3;

class QLXEngineFactory {
 public:
  virtual ~QLXEngineFactory() = default;

  // Members of the core services. The scheduler is made and started with the services' weak interface; the
  // engine's own is the scene's scheduler.
  virtual QLXRESULT MakeScheduler(QLXCoreServices* services, Ref<QLXUnknown>* out);
  virtual QLXRESULT MakeTextureManager(Ref<QLXUnknown>* out);
  virtual QLXRESULT MakeDataBlockQueue(Ref<QLXUnknown>* out);
  virtual QLXRESULT MakeImageTools(Ref<QLXUnknown>* out);
  virtual QLXRESULT MakeLanguageTools(Ref<QLXUnknown>* out);
  virtual QLXRESULT MakeTextureIdManager(Ref<QLXUnknown>* out);

  // The scene graph's default objects, made and attached to `graph` with their settings of a new world.
  virtual QLXRESULT MakeDefaultMaterial(QLXSceneGraph* graph, Ref<QLXMarker>* out);
  // A modifier chain head whose input model data exists; the engine's own is an empty model resource.
  virtual QLXRESULT MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out);
  virtual QLXRESULT MakeDefaultShader(QLXSceneGraph* graph, Ref<QLXMarker>* out);
  // The scene graph's texture manager and the default texture it makes.
  virtual QLXRESULT MakeDefaultTexture(QLXSceneGraph* graph, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out);
  virtual QLXRESULT MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out);
  virtual QLXRESULT MakeDefaultMixer(QLXSceneGraph* graph, Ref<QLXMarker>* out);
  virtual QLXRESULT MakeParticleShader(QLXSceneGraph* graph, Ref<QLXMarker>* out);

  // The model group every node keeps for the collision step.
  virtual QLXRESULT MakeModelGroup(Ref<QLXModelGroup>* out);
  // A node left its world: the scripting layer lets go of its wrapper (kept as the node's user data) and clears it.
  virtual void DetachWrapper(QLXNode* node);
  // The bound radius and bone 0's displacement of a modifier that plays bones; false for any other modifier.
  virtual bool GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement);
  // The device's factor of its frame rate against its target, which scales the automatic level of detail.
  virtual float GetFrameRateQuality();
  // Whether a shader draws that texture layer (a lit-texture shader whose layer is in use and set).
  virtual bool ShaderUsesTextureLayer(QLXShader* shader, uint32_t layer);
};

// The factory in use; the engine's own until a layer installs another. Installing null puts the engine's own back.
QLXEngineFactory& qlxEngineFactory();
void qlxInstallEngineFactory(QLXEngineFactory* factory);

}  // namespace ruvi
