// Skin weights generated from the geometry and the bones, as free functions over a character's skin: coincident
// render vertices are tied together, every vertex goes to its nearest bone (measured against the bones' fitted
// joint shapes), weights cut off from their bone are relabelled, weights are smoothed across mesh edges, and the
// rest vertices are cached for deformation. Each stage reports itself through the skin progress callback.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/animation/skin/skin.h"
#include "3d/base/result.h"

namespace ruvi {

class QLXCharacter;

struct QLXWeightOptions {
  bool regenerate = false;
  bool removeRogue = false;
  bool smooth = false;
  float falloff = 0;
  float toleranceA = 0;
  float toleranceB = 0;
};

// The whole pipeline; kNotInitialised when the skin has no input meshes, and the vertex map's failure before
// any weight changes.
QLXRESULT qlxRegenerateWeights(QLXCharacter& character, const QLXWeightOptions& options);
// Takes the spine bone that holds the upper body ("Spine3", else the last "Spine2") out of joint-shaped weighting.
void qlxProtectSpine(QLXCharacter& character);
// Ties render vertices closer than the tolerance together as duplicates.
void qlxFindOverlap(QLXSkin& skin, float tolerance);

// Per mesh and vertex the neighbouring render vertices: across edges, across the far corners of triangles that
// share an edge, and duplicates.
using QLXVertexNeighbours = std::vector<std::vector<std::vector<QLXMeshVertex>>>;
QLXVertexNeighbours qlxBuildVertexNeighbours(const QLXSkin& skin);
// Per mesh and vertex the indices of its weight records.
std::vector<std::vector<std::vector<size_t>>> qlxBuildVertexWeightLists(const QLXSkin& skin);

// Merges a vertex's records of one bone and drops records that point outside the meshes or the bones, or weigh
// less than 0.001.
void qlxFilterWeights(QLXSkin& skin);
// Every vertex to its nearest bone, or with proximitiesOnly only the distances of the records it has.
void qlxCalcWeights(QLXSkin& skin, bool useJoints, bool proximitiesOnly);
void qlxRemoveRogueWeights(QLXSkin& skin);
void qlxSmoothWeights(QLXSkin& skin, int32_t iterations, float falloff, float toleranceA, float toleranceB);

}  // namespace ruvi
