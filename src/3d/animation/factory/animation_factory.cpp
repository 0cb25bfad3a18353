#include "3d/animation/factory/animation_factory.h"

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"

namespace ruvi {

QLXRESULT QLXAnimationFactory::MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  if (!out) return qlx::kNullPointer;
  auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(graph);
  *out = Ref<QLXMarker>(static_cast<QLXMotionResource*>(motion.get()));
  return qlx::kOk;
}

QLXRESULT QLXAnimationFactory::MakeDefaultMixer(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  if (!out) return qlx::kNullPointer;
  auto mixer = makeRef<CQLXMixerConstruct>();
  mixer->SetSceneGraph(graph);
  *out = Ref<QLXMarker>(static_cast<QLXMixerConstruct*>(mixer.get()));
  return qlx::kOk;
}

QLXAnimationFactory& qlxAnimationFactory() {
  static QLXAnimationFactory factory;
  return factory;
}

}  // namespace ruvi
