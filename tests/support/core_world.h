// A world of the engine's core services alone, with no member or script above it: its scene graph and palettes,
// the bytes that the engine's writer makes of it, and the load manager reading such bytes back, whole or as they
// would arrive a byte at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "3d/animation/motion/motion.h"
#include "3d/base/blocks/data_block.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"

namespace ruvi::testing_core {

struct CoreWorld {
  Ref<CQLXCoreServices> services = makeRef<CQLXCoreServices>();
  Ref<QLXSceneGraph> graph;

  CoreWorld() {
    EXPECT_EQ(services->Initialize(), qlx::kOk);
    services->GetSceneGraph(&graph);
  }

  Ref<QLXPalette> palette(QLXPaletteType type) const {
    Ref<QLXPalette> out;
    graph->GetPalette(type, &out);
    return out;
  }
  // The palette's entry of that name as a T; null when there is none or it is no T.
  template <class T>
  Ref<T> entry(QLXPaletteType type, const std::string& name) const {
    uint32_t id = 0;
    Ref<QLXUnknown> held;
    if (qlxSucceeded(palette(type)->Find(name, &id))) palette(type)->GetResourcePtr(id, &held);
    return qlxQuery<T>(held.get());
  }

  // What is marked for saving, as the writer writes every palette; `configure` sets the writer up first.
  std::vector<uint8_t> save(const std::function<void(CQLXWriteManager&)>& configure = {}) const {
    CQLXWriteManager writer;
    EXPECT_EQ(writer.Initialize(services.get()), qlx::kOk);
    if (configure) configure(writer);
    const auto file = makeRef<CQLXDataBlock>();
    EXPECT_EQ(writer.Write(file.get(), savepalette::kAll), qlx::kOk);
    return {file->data(), file->data() + file->size()};
  }
  // Everything, marked first, saved into a file.
  void saveTo(const std::string& path) const {
    graph->Mark();
    const std::vector<uint8_t> bytes = save();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // A whole file read at once; a load that stops short of its end fails.
  QLXRESULT load(const std::vector<uint8_t>& bytes) const {
    const auto file = makeRef<CQLXDataBlock>();
    file->Write(bytes.data(), 0, uint32_t(bytes.size()));
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(services.get());
    const QLXRESULT result = loader->Load(file.get(), nullptr, nullptr, true);
    return qlxFailed(result) ? result : (loader->state() == loadstate::kComplete ? qlx::kOk : qlx::kFailed);
  }
  // The file as it would arrive over a slow link, a byte at a time, with a step of each task between bytes.
  QLXRESULT trickle(const std::vector<uint8_t>& bytes) const {
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(services.get());
    const auto arriving = makeRef<CQLXDataBlock>();
    if (const QLXRESULT result = loader->Load(arriving.get(), nullptr, nullptr, false); qlxFailed(result)) {
      return result;
    }
    for (size_t have = 0; have < bytes.size(); ++have) {
      arriving->Write(&bytes[have], have, 1);
      loader->Execute(nullptr, nullptr, 1, nullptr);
      loader->Execute(nullptr, nullptr, 2, nullptr);
    }
    for (int i = 0; i < 10 && loader->state() != loadstate::kComplete; ++i)
      loader->Execute(nullptr, nullptr, 2, nullptr);
    return loader->state() == loadstate::kComplete ? qlx::kOk : qlx::kFailed;
  }

  // A motion of `duration` seconds whose tracks each go from rest at the origin to where they are given.
  Ref<CQLXMotionResource> addMotion(const std::string& name, float duration,
                                    const std::vector<std::pair<std::string, QLXVector3>>& tracks) const {
    const auto motion = makeRef<CQLXMotionResource>();
    motion->SetSceneGraph(graph.get());
    uint32_t id = 0, track = 0;
    const Ref<QLXPalette> motions = palette(QLXPaletteType::Motions);
    motions->Add(name, &id);
    motions->SetResourcePtr(id, static_cast<QLXMotionResource*>(motion.get()));
    for (const auto& [trackName, travel] : tracks) {
      motion->AddTrack(trackName, &track);
      QLXKeyFrame keys[2];
      keys[1].time = duration;
      keys[1].location = travel;
      motion->InsertKeyFrames(track, 2, keys);
    }
    return motion;
  }
};

}  // namespace ruvi::testing_core
