/*
 * Builds animation objects on request and hands them out as markers or modifiers, so a caller
 * needs none of the concrete classes. The makers refuse a null out pointer, build a fresh object,
 * give it the scene graph and fill the out parameter last. The bounds query goes the other way: it
 * takes a modifier back and looks for the concrete class behind it.
 */
#include "3d/animation/factory/animation_factory.h"

#include "3d/animation/character/character.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/animation/skeleton/skeleton_modifier.h"

namespace ruvi {

QLXRESULT QLXAnimationFactory::MakeDefaultMotion(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  if (!out) return qlx::kNullPointer;
  auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(graph);
  // The name by which a player holds each bone it maps at its rest pose: an empty motion plays it.
  if (QLXMotion* own = motion->GetMotion()) own->SetName("DefaultMotion");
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

QLXRESULT QLXAnimationFactory::MakeSkeletonModifier(QLXSceneGraph* graph, bool keyFrame, Ref<QLXModifier>* out) {
  if (!out) return qlx::kNullPointer;
  auto modifier = makeRef<CQLXSkeletonModifier>();
  // The mode is chosen before the modifier is given the scene graph; if that step fails, the out
  // parameter stays untouched.
  modifier->ChooseMode(keyFrame ? CQLXSkeletonModifier::Mode::kKeyFrame : CQLXSkeletonModifier::Mode::kBones);
  const QLXRESULT result = modifier->SetSceneGraph(graph);
  if (qlxFailed(result)) return result;
  *out = Ref<QLXModifier>(modifier.get());
  return qlx::kOk;
}

bool QLXAnimationFactory::GetSkeletonBounds(QLXModifier* modifier, float* radius, QLXVector3* displacement) {
  // A null modifier or one of another class casts to null, and a key-frame player is turned away
  // too. Both outputs are written only when the answer is true.
  auto* skeleton = dynamic_cast<CQLXSkeletonModifier*>(modifier);
  if (!skeleton || skeleton->IsKeyFramePlayer() || !radius || !displacement) return false;
  QLXBoneNode* root = skeleton->GetCharacter() ? skeleton->GetCharacter()->GetBone(0) : nullptr;
  if (!root) return false;
  *radius = skeleton->MeasureExtent();
  *displacement = root->pose.displacement;
  return true;
}

QLXAnimationFactory& qlxAnimationFactory() {
  // Never destroyed, so that a world that goes at exit still finds it.
  static auto& factory = *new QLXAnimationFactory;
  return factory;
}

}  // namespace ruvi
