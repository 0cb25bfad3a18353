// A world of the engine's core services alone, with no member or script above it: its scene graph and palettes,
// the bytes that the engine's writer makes of it, and the load manager reading such bytes back, whole or as they
// would arrive a byte or a piece at a time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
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
#include "platform/base/clock.h"

namespace ruvi::testing_core {

struct CoreWorld {
  // While not nought, each reading of the world's clock moves it on by this many milliseconds, as on a machine
  // slow enough for a load's time slices to end within a step; otherwise the clock is the computer's.
  std::shared_ptr<uint32_t> millisecondsPerReading = std::make_shared<uint32_t>(0);
  Ref<CQLXCoreServices> services =
      makeRef<CQLXCoreServices>([step = millisecondsPerReading, now = uint32_t{0}]() mutable {
        return *step ? now += *step : time_Milliseconds();
      });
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
  // The file as it would arrive over a slow link: with no seed a byte at a time, with a step of each task between
  // bytes; with one, in pieces of random sizes with a random number of steps after each, none or several that bring
  // nothing new, and on a clock slow enough that the models' decoding goes on over several steps.
  QLXRESULT trickle(const std::vector<uint8_t>& bytes, uint32_t seed = 0) const {
    *millisecondsPerReading = seed == 0 ? 0 : 20;
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(services.get());
    const auto arriving = makeRef<CQLXDataBlock>();
    if (const QLXRESULT result = loader->Load(arriving.get(), nullptr, nullptr, false); qlxFailed(result)) {
      return result;
    }
    std::mt19937 random(seed);
    for (size_t have = 0; have < bytes.size();) {
      const size_t piece = seed == 0 ? 1 : std::min<size_t>(bytes.size() - have, random() % 97 + 1);
      arriving->Write(&bytes[have], uint32_t(have), uint32_t(piece));
      have += piece;
      for (uint32_t step = 0, steps = seed == 0 ? 1 : random() % 4; step < steps; ++step) {
        loader->Execute(nullptr, nullptr, 1, nullptr);
        loader->Execute(nullptr, nullptr, 2, nullptr);
      }
    }
    for (int i = 0; i < 1000 && loader->state() != loadstate::kComplete; ++i) {
      loader->Execute(nullptr, nullptr, 1, nullptr);
      loader->Execute(nullptr, nullptr, 2, nullptr);
    }
    *millisecondsPerReading = 0;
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
