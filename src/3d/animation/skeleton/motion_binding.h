// Binding a queued motion name to a skeleton: the name is a mixer construct of the world's mixer palette; the
// construct and its sub-constructs map their motions onto the whole skeleton or onto the subtrees at their bones,
// and the motion mixer then fetches the motions by id from the world's motion palette.
#pragma once

#include <string>

#include "3d/animation/mixer/motion_mixer.h"
#include "3d/base/unknown.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

class QLXCharacter;
class QLXMixerConstruct;
class QLXSkeletonMixer;

// The motions of a world's motion palette by id, for motion mixers.
class QLXPaletteMotionSource final : public QLXMotionManagerInterface {
 public:
  void SetPalette(Ref<QLXPalette> palette) { palette_ = std::move(palette); }
  void Reset() { palette_ = nullptr; }
  // kNotInitialised without a palette.
  QLXRESULT GetMotion(int32_t id, QLXMotion** out) override;

 private:
  Ref<QLXPalette> palette_;
};

struct QLXMotionBinding {
  QLXPalette* mixers = nullptr;  // the mixer constructs by name
  QLXPalette* motions = nullptr;
  QLXMotionManagerInterface* source = nullptr;
  QLXCharacter* character = nullptr;
  bool keyFrame = false;  // the skeleton is the one bone that moves the node
  // Given, receives the cause of a failed mapping in words for the movie's author.
  std::string* failure = nullptr;
};

// Maps the construct named `name` onto the mixer. kNotFound when the name is no mixer construct or the mixer
// refuses the source; kNotInitialised for an empty entry; kBadArgument for a construct reached again through its
// own entries; kOutOfRange for a construct whose entries, level under level, come to more mappings than a binding
// makes.
QLXRESULT qlxBindMotion(const QLXMotionBinding& binding, const std::string& name, QLXSkeletonMixer& mixer);

}  // namespace ruvi
