// The objects a world needs from the layers above the scene (rendering, animation, geometry, the world file and
// scripting) are made through factories that those layers add, each for what it knows; the scene never includes
// them. The newest factory is asked first; a maker that answers success with nothing declines, and the next is
// asked. When every factory declines the object is left out, which is how a world runs without a layer (a world
// built, picked and saved with no rendering at all); the scene's own scheduler and an empty model resource come
// last.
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
  // A skeleton modifier attached to `graph`: a key-frame player, which moves only the model node, or a bones
  // player, which skins the model's meshes.
  virtual QLXRESULT MakeSkeletonModifier(QLXSceneGraph* graph, bool keyFrame, Ref<QLXModifier>* out);

  // The model group every node keeps for the collision step.
  virtual QLXRESULT MakeModelGroup(Ref<QLXModelGroup>* out);
  // A node left its world: the scripting layer lets go of its wrapper (kept as the node's user data) and clears it.
  // Every factory is told.
  virtual void DetachWrapper(QLXNode* node);
  // The bound radius and bone 0's displacement of a modifier that plays bones; false for any other modifier.
  virtual bool GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement);
  // The device's factor of its frame rate against its target, which scales the automatic level of detail; false
  // leaves it at 1.
  virtual bool GetFrameRateQuality(float* factor);
  // Whether a shader draws that texture layer (a lit-texture shader whose layer is in use and set).
  virtual bool ShaderUsesTextureLayer(QLXShader* shader, uint32_t layer);
  // Whether a model resource makes particles, which always draw blended.
  virtual bool IsParticleResource(QLXModifier* resource);
  // The facing of a primitive at the head of a chain; false for any other resource.
  virtual bool GetPrimitiveFacing(QLXModifier* resource, uint32_t* facing);
};

// All the factories added, as one. The factories are not owned; each stays added until it is removed.
QLXEngineFactory& qlxEngineFactory();
void qlxAddEngineFactory(QLXEngineFactory* factory);
void qlxRemoveEngineFactory(QLXEngineFactory* factory);

// Adds a factory for as long as it lives.
class QLXScopedEngineFactory {
 public:
  explicit QLXScopedEngineFactory(QLXEngineFactory* factory) : factory_(factory) { qlxAddEngineFactory(factory); }
  ~QLXScopedEngineFactory() { qlxRemoveEngineFactory(factory_); }
  QLXScopedEngineFactory(const QLXScopedEngineFactory&) = delete;
  QLXScopedEngineFactory& operator=(const QLXScopedEngineFactory&) = delete;

 private:
  QLXEngineFactory* factory_;
};

}  // namespace ruvi
