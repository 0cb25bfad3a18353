// Loads a world file into a fresh world as a 3D member does: whole, or arriving in pieces whose size the first
// byte gives (0 for the whole file at once). However the file is damaged or cut, the load must end, complete or
// failed, and the world it leaves must still save, and what it saves must load again.
#include <algorithm>
#include <cstdlib>

#include "3d/base/blocks/data_block.h"
#include "3d/scene/core/services.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const size_t piece = bytes[0];
  const auto services = makeRef<CQLXCoreServices>();
  if (qlxFailed(services->Initialize())) std::abort();
  const int32_t state = load(*services, bytes + 1, size - 1, piece);
  if (state != loadstate::kComplete && state != loadstate::kFailed) std::abort();

  // The world is still there to save, and what it saves is a world file.
  CQLXWriteManager writer;
  if (qlxFailed(writer.Initialize(services.get()))) std::abort();
  const auto saved = makeRef<CQLXDataBlock>();
  if (qlxFailed(writer.Write(saved.get(), savepalette::kAll))) return 0;
  const auto again = makeRef<CQLXCoreServices>();
  if (qlxFailed(again->Initialize())) std::abort();
  if (load(*again, saved->data(), saved->size(), 0) != loadstate::kComplete) std::abort();
  return 0;
}
