// Turns a world-file byte source into scene objects. It reads blocks as they arrive, hands each to the loader of
// its kind, and lets the loaders decode in a fixed order, as two timers of the world's scheduler: a file that is
// still arriving shows progressively without holding up the frame. Load state and progress go out as notices.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/blocks/data_block.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/task.h"
#include "3d/worldfile/layout/block_reader.h"
#include "3d/worldfile/manager/loader.h"

namespace ruvi {

class QLXCoreServices;

// The kinds of loader, in the order they are made.
enum class QLXLoaderKind : uint32_t { Light, TexCoord, Material, Model, ModifierParam, Motion, Node, Texture, Shader };
inline constexpr size_t kQlxLoaderKinds = 9;

// The loader of a kind, or null for a kind whose blocks are not read yet.
Ref<QLXLoader> qlxMakeLoader(QLXLoaderKind kind);

namespace loadstate {
inline constexpr int32_t kNothing = 0;
inline constexpr int32_t kLoading = 1;
inline constexpr int32_t kFirstGroup = 3;  // the first priority group is complete
inline constexpr int32_t kComplete = 4;
inline constexpr int32_t kFailed = -1;
}  // namespace loadstate

namespace loaderror {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kOutOfMemory = 1;
inline constexpr uint32_t kVersion = 5;
}  // namespace loaderror

// The notices a load posts: its state, and its progress before every block and every pass of the loaders.
inline constexpr uint32_t kQlxLoadStatusNotice = 0x80000003;
inline constexpr uint32_t kQlxLoadStateCode = 0x80000004;
inline constexpr uint32_t kQlxLoadProgressNotice = 0x80000009;
struct LoadStatusRecord : NotificationRecord {
  uint32_t code = 0, valueA = 0, valueB = 0;
};

class CQLXLoadManager final : public QLXTask {
 public:
  ~CQLXLoadManager() override;

  QLXRESULT Initialize(QLXCoreServices* services);
  // Starts a load: every block read is also appended to `blocks` when given; `names` renames what collides with
  // the world. A second load while one runs is refused and leaves the first as it was.
  QLXRESULT Load(QLXReadBuffer* buffer, QLXDataBlockQueue* blocks, CQLXNameMap* names, bool synchronous);
  // Decodes again, at once, the blocks kept in the core services' queue.
  QLXRESULT Reload();
  QLXRESULT Stop();
  // The load's error word: 0, or kOutOfMemory, or kVersion.
  QLXRESULT GetLoadState(uint32_t* out) const;
  int32_t state() const { return state_; }
  // The source says no more bytes will come: a file cut short then fails instead of waiting for ever. It may be
  // said before the load starts, for a file handed over whole.
  void SetStreamComplete() { streamComplete_ = true; }

  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue, QLXScheduler* scheduler) override;

 private:
  QLXRESULT readStep();
  QLXRESULT decodeStep();
  QLXRESULT dispatch(QLXDataBlock& block);
  QLXRESULT processLoaders();
  QLXRESULT postState();
  QLXRESULT postProgress();
  QLXRESULT submit(NotificationRecord& record);
  void removeTimer(uint32_t& id, bool& finished);
  QLXLoader* loader(QLXLoaderKind kind) const { return loaders_[size_t(kind)].get(); }
  // A failed load stays failed: its timers go, and with them the scheduler's hold on this manager.
  void fail();
  void forgetFileEncoding();
  // A handler of a notice that the step posted has stopped the load, as a script does that empties the world or
  // lets go of its member: the step ends there, neither complete nor failed, and says nothing more.
  bool stoppedDuringStep() const { return !reader_; }

  Ref<QLXCoreServices> services_;
  Ref<CQLXBlockReader> reader_;
  Ref<QLXDataBlockQueue> blocks_;
  Ref<CQLXNameMap> names_;
  std::array<Ref<QLXLoader>, kQlxLoaderKinds> loaders_;
  uint32_t readTimer_ = 0, decodeTimer_ = 0;
  bool readFinished_ = true, decodeFinished_ = true;
  int32_t state_ = loadstate::kNothing;
  uint32_t error_ = loaderror::kNone;
  bool synchronous_ = false;
  bool decodePending_ = false;
  bool streamComplete_ = false;
  // Blocks have gone to the loaders, or the models had more to decode, since the loaders last ran: only then is
  // their time slice measured.
  bool loadersBusy_ = false;
  // Bits by loader kind: the loaders handed a block since they last decoded, and those that work between blocks.
  uint32_t handed_ = 0, stepping_ = 0;
  // Where the notices go while the timers run; let go with the last timer.
  Ref<QLXNotificationManager> notices_;
};

// Decodes again, at once, the blocks that the services kept from a load, and sets every model resource to full
// resolution.
QLXRESULT qlxReloadKeptBlocks(QLXCoreServices* services);

}  // namespace ruvi
