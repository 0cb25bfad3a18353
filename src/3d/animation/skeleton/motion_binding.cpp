/*
 * Turns the name of a mixer construct into mapping calls on a skeleton mixer. The entry point
 * hands the mixer its motion source and finds the construct, then a recursive walk over the
 * construct and its entries settles a motion id and a bone name for each mapping, and one helper
 * picks the mixer call that suits them. The first failure ends the walk, and mappings already made
 * are not undone here. A failure's cause is put into words where it is found, and the first
 * explanation is kept.
 */
#include "3d/animation/skeleton/motion_binding.h"

#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

// The motion is handed out as a bare pointer while the local reference ends on return, so it lives
// only as long as something else holds the resource. An entry without a resource can give a
// success code with a null motion, so callers check both. The two early returns leave `out`
// unwritten.
QLXRESULT QLXPaletteMotionSource::GetMotion(int32_t id, QLXMotion** out) {
  if (!palette_) return qlx::kNotInitialised;
  if (id < 0) return qlx::kOutOfRange;
  Ref<QLXMotionResource> resource;
  const QLXRESULT result = palette_->GetResourcePtr(uint32_t(id), &resource);
  if (out) *out = resource && !qlxFailed(result) ? resource->GetMotion() : nullptr;
  return result;
}

namespace {

// Null also when the name belongs to a node that is not a bone.
QLXBoneNode* boneNamed(QLXCharacter* character, const std::string& name) {
  QLXCoreNode* node = character ? character->FindDescendentByName(name) : nullptr;
  return node ? node->asBone() : nullptr;
}

std::string motionName(const QLXMotionBinding& binding, int32_t id) {
  std::string name;
  if (binding.motions) binding.motions->GetName(uint32_t(id), &name);
  return name;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Writes only into an empty string, so the innermost cause survives, and a caller reusing a string
// must clear it first.
void explain(const QLXMotionBinding& binding, std::string text) {
  if (binding.failure && binding.failure->empty()) *binding.failure = std::move(text);
}

// The first bone of the subtree at `top`, parents first, that the motion has no track for, as the mixer walks it.
const QLXBoneNode* boneWithoutTrack(const QLXMotionBinding& binding, int32_t id, QLXBoneNode& top) {
  QLXMotion* motion = nullptr;
  if (!binding.source || qlxFailed(binding.source->GetMotion(id, &motion)) || !motion) return nullptr;
  // A stack in place of recursion. Children are pushed last to first, so the first is popped next
  // and its whole subtree is done before its sibling. Nodes that are not bones are not tested, but
  // their children are still visited.
  std::vector<QLXCoreNode*> pending{&top};
  while (!pending.empty()) {
    QLXCoreNode* node = pending.back();
    pending.pop_back();
    const QLXBoneNode* bone = node->asBone();
    if (bone && motion->GetTrackIndexByName(bone->name()) < 0) return bone;
    const auto& kids = node->children();
    for (auto child = kids.rbegin(); child != kids.rend(); ++child) pending.push_back(*child);
  }
  return nullptr;
}

QLXRESULT mapMotionId(const QLXMotionBinding& binding, QLXSkeletonMixer& mixer, int32_t id,
                      const std::string& boneName) {
  // With a single bone there is no subtree to choose, so the name selects a track of the motion,
  // and that track drives bone 0.
  if (binding.keyFrame) {
    const QLXRESULT result = mixer.MapMotionTrackToBone(id, boneName, 0);
    if (result == qlx::kNotFound) {
      explain(binding, quoted(motionName(binding, id)) + " has no track" +
                           (boneName.empty() ? std::string() : " named " + quoted(boneName)));
    }
    return result;
  }
  QLXBoneNode* bone = boneNamed(binding.character, boneName);
  if (bone) {
    const QLXRESULT result = mixer.SubMapMotionToCharacter(id, bone->index());
    if (qlxFailed(result)) {
      // The search for a trackless bone runs only after the mixer has refused, to explain the
      // refusal; the mixer's own result is returned either way.
      if (const QLXBoneNode* missing = boneWithoutTrack(binding, id, *bone)) {
        explain(binding, quoted(motionName(binding, id)) + ", played on the bones from " + quoted(boneName) +
                             " down, has no track for " + quoted(missing->name()));
      }
    }
    return result;
  }
  // An empty name stands for the whole skeleton, whereas a name that matches no bone is an error.
  if (boneName.empty()) return mixer.MapFullMotionToCharacter(id);
  explain(binding,
          quoted(motionName(binding, id)) + " is mapped onto " + quoted(boneName) + ", which is no bone of the model");
  return qlx::kNotFound;
}

// A construct may hold one sub-construct many times, and that one the next many times: the mappings multiply
// with every level, so one binding maps at most this many constructs in all.
constexpr uint32_t kMostMappings = 4096;

// The path shrinks again as the walk returns, while the count only grows across the whole binding.
struct MappingWalk {
  std::vector<const QLXMixerConstruct*> path;  // the constructs being mapped
  uint32_t mapped = 0;
};

// One construct and, below it, its sub-constructs; one met again on the path is refused rather than followed for
// ever.
QLXRESULT mapConstruct(const QLXMotionBinding& binding, QLXSkeletonMixer& mixer, QLXMixerConstruct& construct,
                       const std::string& boneName, MappingWalk& walk) {
  std::vector<const QLXMixerConstruct*>& path = walk.path;
  // Only constructs still being mapped count as a loop. One construct may appear in two sibling
  // entries, but A holding B holding A is refused.
  for (const QLXMixerConstruct* seen : path) {
    if (seen != &construct) continue;
    explain(binding, "it is made of itself, through the motions it maps");
    return qlx::kBadArgument;
  }
  // With ten entries at each level, four levels down make 1 + 10 + 100 + 1000 + 10000 mappings;
  // the walk stops at the 4097th.
  if (++walk.mapped > kMostMappings) {
    explain(binding, "it maps more than " + std::to_string(kMostMappings) + " motions in all");
    return qlx::kOutOfRange;
  }
  path.push_back(&construct);
  QLXRESULT result = qlx::kOk;
  const Ref<QLXMotionResource> motion = construct.GetMotionResource();
  const std::vector<QLXMapEntry> entries = construct.GetEntryList();
  uint32_t id = 0;
  bool found = true;
  if (motion && binding.motions) {
    found = !qlxFailed(binding.motions->FindByResourcePtr(static_cast<QLXUnknown*>(motion.get()), &id));
  } else if (!motion && !entries.empty()) {
    // A construct with entries but no motion only groups them: it maps nothing itself and the walk
    // goes on below.
    found = false;
  }
  if (found && binding.motions) {
    std::string name;
    // Going from id to name and back settles on the id that the palette finds by name. If either
    // step fails, this motion is skipped without an error and the entries are still mapped.
    found = !qlxFailed(binding.motions->GetName(id, &name)) && !qlxFailed(binding.motions->Find(name, &id));
  }
  if (found) result = mapMotionId(binding, mixer, int32_t(id), boneName);

  QLXBoneNode* enclosing = boneNamed(binding.character, boneName);
  for (const QLXMapEntry& entry : entries) {
    if (qlxFailed(result)) break;
    if (!entry.construct) continue;
    const std::string* from = &entry.boneName;
    // Keeps an entry inside the enclosing bone's subtree. If the enclosing bone is a spine, an
    // entry for the pelvis above it is mapped from the spine, one for an arm below it from the
    // arm, and one for a leg on another branch is skipped. Without an enclosing bone, the entry's
    // own name is used unchanged.
    if (enclosing) {
      QLXBoneNode* own = boneNamed(binding.character, entry.boneName);
      if (!own || enclosing == own || enclosing->IsDescendentThroughBones(own)) {
        from = &boneName;  // the entry's bone lies above: map from the enclosing bone
      } else if (!own->IsDescendentThroughBones(enclosing)) {
        continue;  // another branch
      }
    }
    result = mapConstruct(binding, mixer, *entry.construct, *from, walk);
  }
  // Nothing returns between the push and this pop, so the path is restored after a failure too.
  path.pop_back();
  return result;
}

}  // namespace

QLXRESULT qlxBindMotion(const QLXMotionBinding& binding, const std::string& name, QLXSkeletonMixer& mixer) {
  QLXMotionMixerInterface* motionMixer = mixer.GetMotionMixer();
  // The source is set before the name is looked up, so the mixer keeps it even when the name is
  // not found.
  if (!motionMixer || qlxFailed(motionMixer->SetMotionManager(binding.source))) return qlx::kNotFound;
  if (!binding.mixers) return qlx::kNotFound;
  uint32_t id = 0;
  if (qlxFailed(binding.mixers->Find(name, &id))) return qlx::kNotFound;
  Ref<QLXMixerConstruct> construct;
  const QLXRESULT result = binding.mixers->GetResourcePtr(id, &construct);
  // An empty entry is told apart from an unknown name, and a success without a construct counts as
  // empty as well.
  if (result == qlx::kPaletteEntryEmpty || (!qlxFailed(result) && !construct)) return qlx::kNotInitialised;
  if (qlxFailed(result)) return result;
  MappingWalk walk;
  // The empty bone name starts the walk at the whole skeleton.
  return mapConstruct(binding, mixer, *construct, "", walk);
}

}  // namespace ruvi
