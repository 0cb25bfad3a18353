/*
 * Gives the scene one factory to ask for its parts, behind which stands a chain of registered
 * factories. qlxEngineFactory returns the chain; each Make call goes through first, which asks the
 * newest factory before the older ones and the scene's own last. A factory passes a request on by
 * returning success with a null result, which is what the base class does for each Make method.
 * Yes-or-no questions go through any, which stops at the first yes. The registered factories are
 * shared by all callers and are not owned here.
 */
#include "3d/scene/core/engine_factory.h"

#include <algorithm>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/nodes/model_group.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

namespace {

// Success with a null result means "not made here" and lets the chain go on; a failure code would
// stop it.
template <class T>
QLXRESULT decline(Ref<T>* out) {
  *out = nullptr;
  return qlx::kOk;
}

// What the scene makes itself when no layer does.
class OwnFactory final : public QLXEngineFactory {
 public:
  QLXRESULT MakeScheduler(QLXCoreServices* services, Ref<QLXUnknown>* out) override {
    auto scheduler = makeRef<CQLXScheduler>();
    // Initialised before it is handed out, so a caller never gets a scheduler whose setup failed;
    // out is then left as it was.
    if (const QLXRESULT result = scheduler->Initialize(services); qlxFailed(result)) return result;
    *out = Ref<QLXUnknown>(static_cast<QLXScheduler*>(scheduler.get()));
    return qlx::kOk;
  }
  // Where a load keeps the blocks it reads, so that the world can be made again from them.
  QLXRESULT MakeDataBlockQueue(Ref<QLXUnknown>* out) override {
    *out = Ref<QLXUnknown>(static_cast<QLXDataBlockQueue*>(makeRef<CQLXDataBlockQueue>().get()));
    return qlx::kOk;
  }
  // The resource is given its scene graph before it is handed out.
  QLXRESULT MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    auto resource = makeRef<CQLXModelResource>();
    resource->SetSceneGraph(graph);
    *out = Ref<QLXMarker>(static_cast<QLXModifier*>(resource.get()));
    return qlx::kOk;
  }
};

// Asks the factories added, the newest first, and the scene's own last.
class FactoryChain final : public QLXEngineFactory {
 public:
  // Oldest first, and not owned: a factory must be removed before it is destroyed.
  std::vector<QLXEngineFactory*> added;

  // The factory writes straight into the caller's out, which first clears before each attempt and
  // tests after it. The other Make methods work in the same way.
  QLXRESULT MakeScheduler(QLXCoreServices* services, Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeScheduler(services, out); });
  }
  QLXRESULT MakeTextureManager(Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeTextureManager(out); });
  }
  QLXRESULT MakeDataBlockQueue(Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDataBlockQueue(out); });
  }
  QLXRESULT MakeImageTools(Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeImageTools(out); });
  }
  QLXRESULT MakeLanguageTools(Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeLanguageTools(out); });
  }
  QLXRESULT MakeTextureIdManager(Ref<QLXUnknown>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeTextureIdManager(out); });
  }
  QLXRESULT MakeDefaultMaterial(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDefaultMaterial(graph, out); });
  }
  QLXRESULT MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDefaultModel(graph, out); });
  }
  QLXRESULT MakeDefaultShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDefaultShader(graph, out); });
  }
  QLXRESULT MakeDefaultTexture(QLXSceneGraph* graph, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out) override {
    // The helper clears only out, so the manager is cleared here for each factory; otherwise one
    // left by a factory that made no texture could be paired with another factory's texture.
    return first(out, [&](QLXEngineFactory& f) {
      *manager = nullptr;
      return f.MakeDefaultTexture(graph, manager, out);
    });
  }
  QLXRESULT MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDefaultMotion(graph, out); });
  }
  QLXRESULT MakeDefaultMixer(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeDefaultMixer(graph, out); });
  }
  QLXRESULT MakeParticleShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeParticleShader(graph, out); });
  }
  QLXRESULT MakeSkeletonModifier(QLXSceneGraph* graph, bool keyFrame, Ref<QLXModifier>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeSkeletonModifier(graph, keyFrame, out); });
  }
  QLXRESULT MakeModelGroup(Ref<QLXModelGroup>* out) override {
    return first(out, [&](QLXEngineFactory& f) { return f.MakeModelGroup(out); });
  }
  // Every factory is told, with no early stop, as this gives no answer that could end the search.
  void DetachWrapper(QLXNode* node) override {
    for (QLXEngineFactory* factory : snapshot()) factory->DetachWrapper(node);
  }
  // The outputs are meaningful only on true. A factory that writes to them and then answers false
  // does not have its values undone.
  bool GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement) override {
    return any([&](QLXEngineFactory& f) { return f.GetSkeletonBounds(modifier, radius, displacement); });
  }
  bool GetFrameRateQuality(float* factor) override {
    return any([&](QLXEngineFactory& f) { return f.GetFrameRateQuality(factor); });
  }
  bool ShaderUsesTextureLayer(QLXShader* shader, uint32_t layer) override {
    return any([&](QLXEngineFactory& f) { return f.ShaderUsesTextureLayer(shader, layer); });
  }
  bool IsParticleResource(QLXModifier* resource) override {
    return any([&](QLXEngineFactory& f) { return f.IsParticleResource(resource); });
  }
  bool GetPrimitiveFacing(QLXModifier* resource, uint32_t* facing) override {
    return any([&](QLXEngineFactory& f) { return f.GetPrimitiveFacing(resource, facing); });
  }

 private:
  // A factory may add or remove factories while it is asked.
  std::vector<QLXEngineFactory*> snapshot() const {
    // With A added and then B, the order is B, A, own. The copy keeps the loop valid when added
    // changes, but a factory removed during a pass is still asked in that pass and must stay alive
    // until it ends. One added during a pass is first asked in the next.
    std::vector<QLXEngineFactory*> order(added.rbegin(), added.rend());
    // The method is const, which makes own_ const here, while the list holds plain pointers. The
    // chain itself is not a const object, so the cast is allowed.
    order.push_back(const_cast<OwnFactory*>(&own_));
    return order;
  }
  template <class T, class Make>
  QLXRESULT first(Ref<T>* out, Make make) {
    // The first object or the first failure ends the search; an older factory does not make up for
    // the failure of a newer one. The result is cleared before each attempt so that a leftover
    // value is not taken for an answer.
    for (QLXEngineFactory* factory : snapshot()) {
      *out = nullptr;
      const QLXRESULT result = make(*factory);
      if (qlxFailed(result) || *out) return result;
    }
    // Nobody made the object, yet this is a success, so callers must test the pointer as well as
    // the result.
    return qlx::kOk;
  }
  // A false from one factory means only that it has no answer, so the next is asked.
  template <class Ask>
  bool any(Ask ask) {
    for (QLXEngineFactory* factory : snapshot()) {
      if (ask(*factory)) return true;
    }
    return false;
  }

  // Held apart from added, so it cannot be removed and stays last whatever is registered.
  OwnFactory own_;
};

// Never destroyed, so that a factory of static lifetime may remove itself at any time, also at exit.
FactoryChain& chain() {
  // Made on first use, so a factory of static lifetime in another source file can also add itself
  // before main, whatever the order of initialisation.
  static auto* factories = new FactoryChain;
  return *factories;
}

}  // namespace

QLXEngineFactory& qlxEngineFactory() { return chain(); }

void qlxAddEngineFactory(QLXEngineFactory* factory) {
  // Newest at the back, which is asked first. Null is ignored, but a repeated factory is not:
  // added twice, it is asked twice.
  if (factory) chain().added.push_back(factory);
}

// Removes every entry of that factory, so one call undoes repeated adds; an unknown factory
// changes nothing.
void qlxRemoveEngineFactory(QLXEngineFactory* factory) { std::erase(chain().added, factory); }

// These defaults let a factory override only what it makes and pass on the rest.
QLXRESULT QLXEngineFactory::MakeScheduler(QLXCoreServices*, Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeTextureManager(Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDataBlockQueue(Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeImageTools(Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeLanguageTools(Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeTextureIdManager(Ref<QLXUnknown>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDefaultMaterial(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDefaultModel(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDefaultShader(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDefaultTexture(QLXSceneGraph*, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out) {
  // Both outputs are cleared, so that a declined texture leaves no manager behind.
  decline(manager);
  return decline(out);
}
QLXRESULT QLXEngineFactory::MakeDefaultMotion(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeDefaultMixer(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeParticleShader(QLXSceneGraph*, Ref<QLXMarker>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeSkeletonModifier(QLXSceneGraph*, bool, Ref<QLXModifier>* out) { return decline(out); }
QLXRESULT QLXEngineFactory::MakeModelGroup(Ref<QLXModelGroup>* out) { return decline(out); }
void QLXEngineFactory::DetachWrapper(QLXNode*) {}
// False leaves the output arguments untouched, here and in the other questions below.
bool QLXEngineFactory::GetSkeletonBounds(QLXModifier*, float*, QLXVector3*) { return false; }
bool QLXEngineFactory::GetFrameRateQuality(float*) { return false; }
bool QLXEngineFactory::ShaderUsesTextureLayer(QLXShader*, uint32_t) { return false; }
bool QLXEngineFactory::IsParticleResource(QLXModifier*) { return false; }
bool QLXEngineFactory::GetPrimitiveFacing(QLXModifier*, uint32_t*) { return false; }

}  // namespace ruvi
