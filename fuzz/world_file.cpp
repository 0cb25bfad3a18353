// Loads a world file into a fresh world as a 3D member does: whole, or arriving in pieces whose size the first
// byte gives (0 for the whole file at once). However the file is damaged or cut, the load must end, complete or
// failed, and the world it leaves must still save, and what it saves must load again.
#include <algorithm>
#include <cstdlib>

#include "3d/base/blocks/data_block.h"
#include "3d/base/marker.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "support/deadline.h"

namespace {

using namespace ruvi;

// Enough steps for the largest world the fuzzer makes, a block a step.
constexpr int kMaxSteps = 100000;

bool underWay(const CQLXLoadManager& loader) {
  return loader.state() == loadstate::kLoading || loader.state() == loadstate::kFirstGroup;
}

// Feeds the file and runs the reading and decoding timers until the load has ended.
int32_t load(QLXCoreServices& services, const uint8_t* bytes, size_t size, size_t piece) {
  const auto loader = makeRef<CQLXLoadManager>();
  if (qlxFailed(loader->Initialize(&services))) std::abort();
  const auto file = makeRef<CQLXDataBlock>();
  if (piece == 0) {
    file->Write(bytes, 0, uint32_t(size));
    loader->SetStreamComplete();
    loader->Load(file.get(), nullptr, nullptr, true);
  } else {
    loader->Load(file.get(), nullptr, nullptr, false);
    for (size_t have = 0; have < size && underWay(*loader); have += piece) {
      const size_t count = std::min(piece, size - have);
      file->Write(bytes + have, uint32_t(have), uint32_t(count));
      loader->Execute(nullptr, nullptr, 1, nullptr);
      loader->Execute(nullptr, nullptr, 2, nullptr);
    }
    loader->SetStreamComplete();
  }
  for (int step = 0; step < kMaxSteps && underWay(*loader); ++step) {
    loader->Execute(nullptr, nullptr, 1, nullptr);
    loader->Execute(nullptr, nullptr, 2, nullptr);
  }
  return loader->state();
}

// Everything of the world, defaults too, as a file, as a save of the whole world marks and writes it; none when the
// world cannot be written.
Ref<CQLXDataBlock> save(QLXCoreServices& services) {
  Ref<QLXSceneGraph> graph;
  if (qlxFailed(services.GetSceneGraph(&graph)) || qlxFailed(graph->AdvanceMark())) std::abort();
  graph->Mark();
  for (uint32_t type = 0; type < kPaletteTypeCount; ++type) {
    Ref<QLXPalette> entries;
    if (qlxFailed(graph->GetPalette(type, &entries))) continue;
    uint32_t id = 0;
    for (QLXRESULT step = entries->First(&id); !qlxFailed(step); step = entries->Next(&id)) {
      Ref<QLXUnknown> object;
      if (qlxFailed(entries->GetResourcePtr(id, &object))) continue;
      if (const Ref<QLXMarker> marker = qlxQuery<QLXMarker>(object)) marker->Mark();
    }
  }
  CQLXWriteManager writer;
  if (qlxFailed(writer.Initialize(&services))) std::abort();
  writer.SetWriteMode(kQlxWriteEverything);
  const auto file = makeRef<CQLXDataBlock>();
  return qlxFailed(writer.Write(file.get(), savepalette::kAll)) ? nullptr : file;
}

// Loads a saved file into a world of its own, which must take it whole, and saves that world.
Ref<CQLXDataBlock> reloadAndSave(CQLXDataBlock& file) {
  const auto services = makeRef<CQLXCoreServices>();
  if (qlxFailed(services->Initialize())) std::abort();
  if (load(*services, file.data(), file.size(), 0) != loadstate::kComplete) std::abort();
  Ref<CQLXDataBlock> saved = save(*services);
  if (!saved) std::abort();
  return saved;
}

}  // namespace

// The engine's process-wide tables (node slots, node watches, object factories) are made on their first use. Making
// them here, with a world saved and loaded once, keeps the first input from allocating more than it frees, which would
// have libFuzzer run it a second time as a suspected leak and report the two runs' time as the input's.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzDeadline::readTimeout(*argc, *argv);
  const auto services = makeRef<CQLXCoreServices>();
  if (qlxFailed(services->Initialize())) std::abort();
  if (const Ref<CQLXDataBlock> file = save(*services)) reloadAndSave(*file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const FuzzDeadline deadline;
  if (size == 0) return 0;
  const size_t piece = bytes[0];
  const auto services = makeRef<CQLXCoreServices>();
  if (qlxFailed(services->Initialize())) std::abort();
  const int32_t state = load(*services, bytes + 1, size - 1, piece);
  if (state != loadstate::kComplete && state != loadstate::kFailed) std::abort();

  // The world is still there to save, and what it saves is a world file that loads whole. A world that a damaged
  // file left may hold what no file says, as a mesh cut short; but once written, what the writer writes the reader
  // reads back equal, so that the world read from the saved file saves the same bytes again.
  const Ref<CQLXDataBlock> saved = save(*services);
  if (!saved) return 0;
  const Ref<CQLXDataBlock> resaved = reloadAndSave(*saved);
  const Ref<CQLXDataBlock> again = reloadAndSave(*resaved);
  if (resaved->size() != again->size() ||
      !std::equal(resaved->data(), resaved->data() + resaved->size(), again->data())) {
    std::abort();
  }
  return 0;
}
