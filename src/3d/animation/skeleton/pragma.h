// Command lines that a play or queue call may carry in place of a motion name: "pragma " followed by a command
// word, "(" and its arguments. They reach the bones manager's numbered properties, inverse-kinematics chains,
// joint limits and weight regeneration, which have no operations of their own. Any other text is a motion name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ruvi {

class QLXBonesManagerInterface;
class QLXMotionMixerInterface;

struct QLXWeightSettings {
  bool regenerate = false;
  bool removeRogue = false;
  bool smooth = true;
  bool boneLinks = true;
  int32_t linksPerBone = 4;
  float falloff = 0.2f;
  float toleranceA = 0.001f;
  float toleranceB = 100.0f;
};

// What a command acts on. Without a manager (a parameter object not yet attached) commands are recognised and
// change nothing.
struct QLXPragmaTarget {
  QLXBonesManagerInterface* manager = nullptr;
  // The motion mixer of the playing entry, which an inverse-kinematics chain puts into goal mode; may be null.
  QLXMotionMixerInterface* headMixer = nullptr;
  // Regenerates the skin weights; may be empty.
  std::function<void(const QLXWeightSettings&)> regenerateWeights;
};

// True when the text is a command line, which has then been carried out. Property numbers outside the manager's
// tables and joint limits with missing values are ignored.
bool qlxRunPragma(const std::string& text, const QLXPragmaTarget& target);

}  // namespace ruvi
