// Writes a world file with a skinned model and its bones motion, for authors to try a bones player on: the model
// "reed" stands 80 units tall on the world's origin, an eight-sided tube on a skeleton of two bones, "stem" at its
// foot and "tip" halfway up, whose skin blends from the one to the other over the middle of the tube. The motion
// "sway" bends it to the right and to the left and back upright in two seconds: "stem" leans up to 12 degrees and
// "tip" up to 24 more, about the z axis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "3d/animation/motion/motion.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/data_block.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/manager/write_manager.h"

namespace {

using namespace ruvi;

constexpr uint32_t kSides = 8, kRings = 9;
constexpr float kRadius = 6, kRingStep = 10;
constexpr float kHeight = kRingStep * (kRings - 1);
// The tip bone starts halfway up; the skin passes from the stem to the tip between these heights.
constexpr float kTipStart = kHeight / 2, kBlendFrom = 20, kBlendTo = 60;
constexpr float kSwaySeconds = 2, kStemLean = 12, kTipLean = 24;

QLXQuaternion aboutZ(float degrees) {
  return QLXQuaternion::axisAngle({0, 0, 1}, degrees * std::numbers::pi_v<float> / 180);
}
const QLXQuaternion kUpright = aboutZ(90);

constexpr uint32_t vertexAt(uint32_t ring, uint32_t side) { return ring * kSides + side % kSides; }

template <class Interface, class Object>
bool store(QLXSceneGraph& graph, QLXPaletteType type, const char* name, Object* object) {
  Ref<QLXPalette> palette;
  uint32_t id = 0;
  return qlxSucceeded(graph.GetPalette(type, &palette)) && qlxSucceeded(palette->Add(name, &id)) &&
         qlxSucceeded(palette->SetResourcePtr(id, static_cast<Interface*>(object)));
}

// The tube as one mesh that its only resolution step brings in whole: rings of positions from the foot up, each
// with its outward normal and a texture coordinate around and along it, and two faces between neighbouring rings
// for each side, wound so that they face outwards.
std::unique_ptr<QLXMeshInterleaved> tube(QLXUpdatesGroup& updates) {
  constexpr uint32_t vertices = kSides * kRings, faces = 2 * kSides * (kRings - 1);
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  if (qlxFailed(mesh->Allocate(vertex::withLayers(vertex::kPositions | vertex::kNormals, 1), vertices, faces))) {
    return nullptr;
  }
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (uint32_t ring = 0; ring < kRings; ++ring) {
    for (uint32_t side = 0; side < kSides; ++side, it.Next()) {
      const float angle = 2 * std::numbers::pi_v<float> * float(side) / kSides;
      *it.GetPosition() = {kRadius * std::cos(angle), kRingStep * float(ring), kRadius * std::sin(angle)};
      *it.GetNormal() = {std::cos(angle), 0, std::sin(angle)};
      *it.GetTexCoord(0) = {float(side) / kSides, float(ring) / (kRings - 1)};
    }
  }
  QLXMeshFace* face = mesh->GetFaceData();
  for (uint32_t ring = 0; ring + 1 < kRings; ++ring) {
    for (uint32_t side = 0; side < kSides; ++side) {
      const auto at = [&](uint32_t r, uint32_t s) { return uint16_t(vertexAt(r, s)); };
      *face++ = {{at(ring, side), at(ring + 1, side), at(ring, side + 1)}};
      *face++ = {{at(ring, side + 1), at(ring + 1, side), at(ring + 1, side + 1)}};
    }
  }
  updates.meshes.resize(1);
  updates.meshes[0].changes.push_back({vertices, faces, 0});
  updates.sync = {{0}};
  updates.availableResolution = updates.finalResolution = 1;
  return mesh;
}

Ref<CQLXModelResource> reedResource(QLXSceneGraph& graph) {
  auto group = std::make_unique<QLXMeshGroup>();
  auto updates = std::make_unique<QLXUpdatesGroup>();
  group->Allocate(1);
  auto mesh = tube(*updates);
  if (!mesh) return nullptr;
  group->SetMesh(0, std::move(mesh));
  const auto resource = makeRef<CQLXModelResource>();
  QLXModifier& head = *resource;
  head.SetSceneGraph(&graph);
  const Ref<QLXModelData> data = head.GetInput();
  QLXMeshGroup* meshes = group.get();
  QLXUpdatesGroup* steps = updates.get();
  data->SetMeshGroup(std::move(group), &graph);
  data->SetUpdatesGroup(std::move(updates));
  auto manager = QLXMultiResManager::Create();
  if (!manager || qlxFailed(manager->Initialize(meshes, steps)) ||
      qlxFailed(resource->SetInputWithManagers(data.get(), std::move(manager), nullptr)) ||
      !store<QLXMarker>(graph, QLXPaletteType::ModelResources, "reed", &head)) {
    return nullptr;
  }
  return resource;
}

// The skeleton behind the resource, with every vertex weighted by its height. A bone lies along its x axis, and a
// child starts at its parent's end: the stem is the root at the foot, which a motion's root track turns as the
// model, and has no length; the tip is turned to stand up the tube from halfway.
bool addSkeleton(QLXSceneGraph& graph, QLXModifier& resource) {
  const auto skeleton = makeRef<CQLXSkeletonModifier>();
  static_cast<QLXModifier&>(*skeleton).SetSceneGraph(&graph);
  resource.AppendModifier(skeleton.get());
  QLXSkeletonDescription& bones = skeleton->description();
  QLXBoneInfo stem, tip;
  stem.name = "stem";
  stem.flags |= QLXBoneInfo::kNoAutoLink | QLXBoneInfo::kNoJointFitting;
  tip.name = "tip";
  tip.parent = 0;
  tip.length = kHeight - kTipStart;
  tip.displacement = {0, kTipStart, 0};
  tip.rotation = kUpright;
  tip.flags = stem.flags;
  constexpr uint32_t vertices = kSides * kRings;
  if (qlxFailed(bones.SetBoneInfo(0, stem)) || qlxFailed(bones.SetBoneInfo(1, tip)) ||
      qlxFailed(bones.AllocateVertexWeights(0, vertices, 2 * vertices))) {
    return false;
  }
  for (uint32_t v = 0; v < vertices; ++v) {
    const float height = kRingStep * float(v / kSides);
    const float share = std::clamp((height - kBlendFrom) / (kBlendTo - kBlendFrom), 0.0f, 1.0f);
    const uint32_t both[] = {0, 1}, stemOnly[] = {0}, tipOnly[] = {1};
    const float split[] = {1 - share, share}, whole[] = {1};
    const QLXRESULT set = share == 0   ? bones.SetVertexWeights(v, 0, 1, stemOnly, whole)
                          : share == 1 ? bones.SetVertexWeights(v, 0, 1, tipOnly, whole)
                                       : bones.SetVertexWeights(v, 0, 2, both, split);
    if (qlxFailed(set)) return false;
  }
  return true;
}

// A track for each bone, keyed every eighth of the sway: the bone keeps its place on its parent and leans about z
// by its share of a sine.
bool addSway(QLXSceneGraph& graph) {
  const auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(&graph);
  constexpr int kSteps = 8;
  const struct {
    const char* bone;
    float lean;
    QLXVector3 place;
    QLXQuaternion rest;
  } tracks[] = {{"stem", kStemLean, {}, {}}, {"tip", kTipLean, {0, kTipStart, 0}, kUpright}};
  for (const auto& [bone, lean, place, rest] : tracks) {
    uint32_t track = 0;
    if (qlxFailed(motion->AddTrack(bone, &track))) return false;
    QLXKeyFrame keys[kSteps + 1];
    for (int step = 0; step <= kSteps; ++step) {
      const float part = float(step) / kSteps;
      const float degrees = -lean * std::sin(2 * std::numbers::pi_v<float> * part);
      keys[step].time = kSwaySeconds * part;
      keys[step].location = place;
      keys[step].rotation = aboutZ(degrees) * rest;
    }
    if (qlxFailed(motion->InsertKeyFrames(track, kSteps + 1, keys))) return false;
  }
  return store<QLXMotionResource>(graph, QLXPaletteType::Motions, "sway", motion.get());
}

// The model under the world's root group.
bool addModel(QLXSceneGraph& graph) {
  Ref<QLXPalette> nodes, resources;
  uint32_t root = 0, resource = 0;
  Ref<QLXUnknown> held;
  if (qlxFailed(graph.GetPalette(QLXPaletteType::Nodes, &nodes)) ||
      qlxFailed(graph.GetPalette(QLXPaletteType::ModelResources, &resources)) ||
      qlxFailed(nodes->Find("World", &root)) || qlxFailed(nodes->GetResourcePtr(root, &held)) ||
      qlxFailed(resources->Find("reed", &resource))) {
    return false;
  }
  const Ref<QLXNode> world = qlxQuery<QLXNode>(held.get());
  const auto model = makeRef<CQLXModel>();
  static_cast<QLXNode&>(*model).SetSceneGraph(&graph);
  return world && store<QLXNode>(graph, QLXPaletteType::Nodes, "reed", model.get()) &&
         qlxSucceeded(model->SetResourceId(resource)) && qlxSucceeded(model->SetParent(world.get()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s WORLD\n", argv[0]);
    return 2;
  }
  const auto services = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph;
  if (qlxFailed(services->Initialize()) || qlxFailed(services->GetSceneGraph(&graph))) return 1;
  const Ref<CQLXModelResource> reed = reedResource(*graph);
  if (!reed || !addSkeleton(*graph, *reed) || !addSway(*graph) || !addModel(*graph)) return 1;
  graph->Mark();
  CQLXWriteManager writer;
  const auto file = makeRef<CQLXDataBlock>();
  if (qlxFailed(writer.Initialize(services.get())) || qlxFailed(writer.Write(file.get(), savepalette::kAll))) return 1;
  FILE* out = std::fopen(argv[1], "wb");
  const bool written = out && std::fwrite(file->data(), 1, file->size(), out) == file->size();
  return out && std::fclose(out) == 0 && written ? 0 : 1;
}
