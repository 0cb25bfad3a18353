// The working state of a progressive mesh while its blocks are decoded: what the declaration sized, what the
// resolution stream has filled so far, and what has already been handed over to the model resource's data.
// Buffers grow with the data actually decoded, up to the capacities the declaration gives, so that a short block
// announcing a huge mesh costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "3d/animation/skeleton/skeleton_description.h"
#include "3d/base/blocks/bit_stream.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/nodes/node.h"
#include "3d/worldfile/models/modifier_coding.h"
#include "3d/worldfile/models/progressive_coding.h"

namespace ruvi {

struct CQLXModifierDecoder::Progressive {
  struct Mesh {
    // From the declaration.
    uint32_t maxVertices = 0, maxFaces = 0, faceUpdates = 0, changes = 0;
    float volume = 0;
    uint32_t attributes = 0;
    // Decoded so far.
    uint32_t vertices = 0, faces = 0, nextChange = 0, updatesDone = 0;
    // Handed over to the model data so far.
    uint32_t handedVertices = 0, handedFaces = 0, handedChanges = 0, handedUpdates = 0;
    // Bone weights of each decoded vertex: a count, then that many bone indices and weights.
    std::vector<uint32_t> weightCounts;
    std::vector<std::vector<uint32_t>> weightBones;
    std::vector<std::vector<float>> weights;
    // From the bones block: the weights the skeleton keeps for the mesh; and how many vertices it has been given.
    uint32_t skeletonWeights = 0;
    uint32_t weightsHanded = 0;
  };
  uint32_t attributes = 0;
  std::vector<Mesh> meshes;
  std::vector<QLXShaderListNames> shaderLists;
  QLXSphere sphere{0, 0, 0, 1};
  float bias = 1;
  pmesh::Steps steps;
  uint32_t finalResolution = 0;
  uint32_t current = 0;  // global steps decoded
  uint32_t handed = 0;   // global steps handed over

  QLXMeshGroup group;
  QLXUpdatesGroup updates;
  std::unique_ptr<QLXMultiResManager> manager;

  // The open resolution stream.
  Ref<CQLXBitStream> stream;
  uint32_t streamSteps = 0, streamRead = 0;

  // What the model data was given, so that a group or updates put there by others is noticed.
  QLXMeshGroup* handedGroup = nullptr;
  QLXUpdatesGroup* handedUpdates = nullptr;

  // With adjacency: each decoded face's record as the file gives it for the base resolution, per mesh; the
  // neighbour links of each global step; and the controller they were last handed to.
  std::vector<std::vector<QLXNeighborFace>> adjacency;
  struct Link {
    QLXRingPosition first, second;
  };
  std::vector<std::vector<Link>> links;
  bool linksRead = false;
  QLXNeighborResController* linkedController = nullptr;

  std::vector<QLXBoneInfo> bones;
  bool bonesPresent = false;
  bool bonesPending = false;

  bool shaderListsPending = false;
  bool syncRead = false;
  bool syncCopied = false;
  bool neighbors = false;
  bool mirrorCorrection = false;
};

}  // namespace ruvi
