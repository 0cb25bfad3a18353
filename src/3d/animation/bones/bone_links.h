// Bone links: extra bones placed along a bone, between its rest joint and its present pose, so that the skin
// around a joint bends and twists gradually instead of at one point. Links hang from the bone's parent beside the
// bone, are made once when the skin is prepared, and are placed every frame while links are on.
#pragma once

#include <cstdint>

#include "3d/base/quaternion.h"

namespace ruvi {

class QLXBoneNode;
class QLXCharacter;

// The shortest turn of the x axis onto the unit direction.
QLXQuaternion qlxTurnXOnto(QLXVector3 direction);
// Makes the link bones of a bone whose parent is a bone: "<name> Link<i>", appended to the bone table. A bone
// with auto-link takes `linksPerBone` links and a length from its own; one without keeps the count it had.
void qlxCreateLinks(QLXCharacter& character, QLXBoneNode& bone, uint32_t linksPerBone);
// The links' present local poses become their rest poses.
void qlxRecordLinkReference(QLXBoneNode& bone);
// Spreads the links between the bone's rest joint and its present pose.
void qlxPlaceLinks(QLXCharacter& character, QLXBoneNode& bone);
// Gives the limb bones (a name with " R " or " L ", not a clavicle, not a link) `linkCount` links each, fixes
// the skin's rest vertices again and records the links' rest poses.
void qlxGenerateBoneLinks(QLXCharacter& character, int32_t linkCount);

}  // namespace ruvi
