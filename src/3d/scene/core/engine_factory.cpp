#include "3d/scene/core/engine_factory.h"

#include "3d/base/blocks/data_block.h"

#include "3d/base/shader.h"

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/nodes/model_group.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

namespace {
QLXEngineFactory ownFactory;
QLXEngineFactory* installed = &ownFactory;

QLXRESULT nothing(Ref<QLXUnknown>* out) {
  *out = nullptr;
  return qlx::kOk;
}
QLXRESULT nothing(Ref<QLXMarker>* out) {
  *out = nullptr;
  return qlx::kOk;
}
}  // namespace

QLXEngineFactory& qlxEngineFactory() { return *installed; }
void qlxInstallEngineFactory(QLXEngineFactory* factory) { installed = factory ? factory : &ownFactory; }

QLXRESULT QLXEngineFactory::MakeScheduler(QLXCoreServices* services, Ref<QLXUnknown>* out) {
  auto scheduler = makeRef<CQLXScheduler>();
  if (const QLXRESULT result = scheduler->Initialize(services); qlxFailed(result)) return result;
  *out = Ref<QLXScheduler>(scheduler);
  return qlx::kOk;
}
QLXRESULT QLXEngineFactory::MakeTextureManager(Ref<QLXUnknown>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeDataBlockQueue(Ref<QLXUnknown>* out) {
  *out = Ref<QLXDataBlockQueue>(makeRef<CQLXDataBlockQueue>());
  return qlx::kOk;
}
QLXRESULT QLXEngineFactory::MakeImageTools(Ref<QLXUnknown>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeLanguageTools(Ref<QLXUnknown>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeTextureIdManager(Ref<QLXUnknown>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeDefaultMaterial(QLXSceneGraph*, Ref<QLXMarker>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeDefaultShader(QLXSceneGraph*, Ref<QLXMarker>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeDefaultTexture(QLXSceneGraph*, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out) {
  nothing(manager);
  return nothing(out);
}
QLXRESULT QLXEngineFactory::MakeDefaultMotion(QLXSceneGraph*, Ref<QLXMarker>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeDefaultMixer(QLXSceneGraph*, Ref<QLXMarker>* out) { return nothing(out); }
QLXRESULT QLXEngineFactory::MakeParticleShader(QLXSceneGraph*, Ref<QLXMarker>* out) { return nothing(out); }

QLXRESULT QLXEngineFactory::MakeModelGroup(Ref<QLXModelGroup>* out) {
  *out = nullptr;
  return qlx::kOk;
}
void QLXEngineFactory::DetachWrapper(QLXNode*) {}
bool QLXEngineFactory::GetSkeletonBounds(QLXModifier*, float*, QLXVector3*) { return false; }
float QLXEngineFactory::GetFrameRateQuality() { return 1.0f; }
bool QLXEngineFactory::ShaderUsesTextureLayer(QLXShader*, uint32_t) { return false; }

QLXRESULT QLXEngineFactory::MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  auto resource = makeRef<CQLXModelResource>();
  resource->SetSceneGraph(graph);
  *out = Ref<QLXMarker>(resource.get());
  return qlx::kOk;
}

}  // namespace ruvi
