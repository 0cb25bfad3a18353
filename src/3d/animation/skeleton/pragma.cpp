#include "3d/animation/skeleton/pragma.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/animation/mixer/motion_mixer.h"

namespace ruvi {
namespace {

constexpr std::string_view kPrefix = "pragma ";
// Text may ask for any count; links and solver iterations are work per frame, so they are held to these.
constexpr int32_t kMostLinks = 32;
constexpr int32_t kMostIterations = 100;

int32_t capped(uint32_t index, int32_t value) {
  if (index == bones::kLinksPerBone || index == bones::kSelectedLinkCount) return std::clamp(value, 0, kMostLinks);
  if (index == bones::kIKIterations) return std::clamp(value, 0, kMostIterations);
  return value;
}

void setProperty(std::string_view command, const char* args, QLXBonesManagerInterface& manager) {
  unsigned index = 0;
  if (command == "setfloat") {
    float value = 0;
    std::sscanf(args, "%u,%f", &index, &value);
    manager.SetFloat(index, value);  // the manager ignores numbers outside its table
  } else if (command == "setbool") {
    unsigned value = 0;
    std::sscanf(args, "%u,%u", &index, &value);
    manager.SetBool(index, value != 0);
  } else {
    int value = 0;
    std::sscanf(args, "%u,%d", &index, &value);
    manager.SetInteger(index, capped(index, value));
  }
}

void makeChain(const char* args, const QLXPragmaTarget& target) {
  char rootName[121] = "";
  char effectorName[121] = "";
  std::sscanf(args, "%120[^,],%120[^)]", rootName, effectorName);
  QLXBonesManagerInterface& manager = *target.manager;
  int32_t root = -1;
  int32_t effector = -1;
  if (qlxFailed(manager.GetBoneIndex(rootName, &root))) root = -1;
  if (qlxFailed(manager.GetBoneIndex(effectorName, &effector))) effector = -1;
  manager.CreateIKChain(root, effector);
  manager.SetBool(bones::kRunIK, true);
  if (!target.headMixer || qlxFailed(target.headMixer->SetGoalMode(effector, true))) return;
  // The playing motion has already posed the effector once, its track's place taken as its displacement; from now
  // on that place is the goal that its tip reaches for, so the bone goes back to its rest pose at its parent's tip,
  // where it would have stayed had the track been its goal from the start.
  QLXCharacter* character = manager.GetCharacter();
  if (QLXBoneNode* bone = character ? character->GetBone(effector) : nullptr) {
    bone->pose = {bone->share().referenceDisplacement, bone->share().referenceRotation, {1, 1, 1}};
  }
}

void limitJoint(const char* args, QLXBonesManagerInterface& manager) {
  int bone = 0;
  int active[3] = {0, 0, 0};
  int limited[3] = {0, 0, 0};
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  const int read = std::sscanf(args, "%d,%d,%d,%d,%d,%d,%d,%f,%f,%f,%f,%f,%f", &bone, &active[0], &active[1],
                               &active[2], &limited[0], &limited[1], &limited[2], &minimum[0], &minimum[1], &minimum[2],
                               &maximum[0], &maximum[1], &maximum[2]);
  if (read != 13) return;  // no defaults exist for missing limits
  QLXCharacter* character = manager.GetCharacter();
  QLXBoneNode* node = character ? character->GetBone(bone) : nullptr;
  if (!node) return;
  QLXJointConstraint& limits = node->bone().rotationConstraint;
  for (int axis = 0; axis < 3; ++axis) {
    limits.active[axis] = active[axis] != 0;
    limits.limited[axis] = limited[axis] != 0;
    limits.minimum[axis] = minimum[axis];
    limits.maximum[axis] = maximum[axis];
  }
}

void enhance(const char* args, const QLXPragmaTarget& target) {
  QLXWeightSettings settings;
  int flags[4] = {settings.regenerate, settings.removeRogue, settings.smooth, settings.boneLinks};
  int links = settings.linksPerBone;
  std::sscanf(args, "%d,%d,%d,%d,%d,%f,%f,%f", &flags[0], &flags[1], &flags[2], &flags[3], &links, &settings.falloff,
              &settings.toleranceA, &settings.toleranceB);
  settings.regenerate = flags[0] != 0;
  settings.removeRogue = flags[1] != 0;
  settings.smooth = flags[2] != 0;
  settings.boneLinks = flags[3] != 0;
  settings.linksPerBone = std::clamp(links, 0, kMostLinks);
  if (target.regenerateWeights) target.regenerateWeights(settings);
}

}  // namespace

bool qlxRunPragma(const std::string& text, const QLXPragmaTarget& target) {
  const std::string_view line(text);
  if (!line.starts_with(kPrefix)) return false;
  const size_t open = line.find('(', kPrefix.size());
  if (open == std::string_view::npos) return false;
  const std::string_view command = line.substr(kPrefix.size(), open - kPrefix.size());
  const bool property = command == "setfloat" || command == "setbool" || command == "setinteger";
  if (!property && command != "ikchain" && command != "constraints" && command != "enhance") return false;
  // The arguments stop at an embedded nul, as the text would anywhere else.
  const std::string args(text.c_str() + open + 1);
  if (command == "enhance") {
    enhance(args.c_str(), target);
    return true;
  }
  if (!target.manager) return true;
  if (property) {
    setProperty(command, args.c_str(), *target.manager);
  } else if (command == "ikchain") {
    makeChain(args.c_str(), target);
  } else {
    limitJoint(args.c_str(), *target.manager);
  }
  return true;
}

}  // namespace ruvi
