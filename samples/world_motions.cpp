// Writes the world file that gives the tour's 3D movie its key-frame motion: "hop", a leap up and back down with a
// whole turn on the way, in one second. The movie's script loads it into the world and saves it with the movie.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "3d/animation/motion/motion.h"
#include "3d/base/blocks/data_block.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/manager/write_manager.h"

namespace {

using namespace ruvi;

Ref<CQLXMotionResource> hop(QLXSceneGraph& graph) {
  const auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(&graph);
  uint32_t track = 0;
  motion->AddTrack("hop", &track);
  constexpr int kSteps = 8;
  QLXKeyFrame keys[kSteps + 1];
  for (int step = 0; step <= kSteps; ++step) {
    const float part = static_cast<float>(step) / kSteps;
    keys[step].time = part;
    keys[step].location = {0, 40 * std::sin(part * std::numbers::pi_v<float>), 0};
    keys[step].rotation = QLXQuaternion::axisAngle({0, 1, 0}, 2 * std::numbers::pi_v<float> * part);
  }
  motion->InsertKeyFrames(track, kSteps + 1, keys);
  return motion;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s WORLD\n", argv[0]);
    return 2;
  }
  const auto services = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> motions;
  if (qlxFailed(services->Initialize()) || qlxFailed(services->GetSceneGraph(&graph)) ||
      qlxFailed(graph->GetPalette(QLXPaletteType::Motions, &motions))) {
    return 1;
  }
  const Ref<CQLXMotionResource> motion = hop(*graph);
  uint32_t id = 0;
  if (qlxFailed(motions->Add("hop", &id)) ||
      qlxFailed(motions->SetResourcePtr(id, static_cast<QLXMotionResource*>(motion.get())))) {
    return 1;
  }
  graph->Mark();
  CQLXWriteManager writer;
  const auto file = makeRef<CQLXDataBlock>();
  if (qlxFailed(writer.Initialize(services.get())) || qlxFailed(writer.Write(file.get(), savepalette::kAll))) return 1;
  FILE* out = std::fopen(argv[1], "wb");
  const bool written = out && std::fwrite(file->data(), 1, file->size(), out) == file->size();
  return out && std::fclose(out) == 0 && written ? 0 : 1;
}
