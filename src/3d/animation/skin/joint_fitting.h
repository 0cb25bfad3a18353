// Joint fitting and link weights, free functions over a character's skin. Each bone has two joints, at its base
// and at its tip, each an ellipse across the bone's x axis (a centre and the y and z half-axes) that describes the
// thickness of the flesh there; fitting grows and shrinks them against the skinned rest vertices. The weights of
// bones with links are then spread onto the links along the bone.
#pragma once

#include "3d/base/vector.h"

namespace ruvi {

class QLXBoneNode;
class QLXSkin;

// The point in the bone's frame; false for an index that names no bone.
bool qlxPointToBoneFrame(QLXSkin& skin, int32_t bone, QLXVector3 point, QLXVector3& out);
// Fits joint `joint` (0 start, 1 end) of the bone to the rest vertices of the bone, its parent and its children.
void qlxCalcJoint(QLXSkin& skin, QLXBoneNode& bone, int joint, bool clampToParent);
// Fits every bone's start joint and, with endJoints, its end joint too; with recache the rest vertices are taken
// again first.
void qlxCalcJoints(QLXSkin& skin, bool recache, bool endJoints);
// Moves the share of each weight of a linked bone that lies along the bone onto the bone's links.
void qlxDistributeLinkWeights(QLXSkin& skin);

}  // namespace ruvi
