#include "3d/worldfile/manager/load_manager.h"

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/time_manager.h"

namespace ruvi {

namespace {

// Reading yields after this long once the first group is in; geometry decoding repeats within this long.
constexpr uint32_t kReadSliceMs = 5;
constexpr uint32_t kDecodeSliceMs = 19;
constexpr uint64_t kReadingTimer = 1, kDecodingTimer = 2;
// A timer for every scheduler step: relative, counted in steps.
constexpr uint32_t kEveryStepFlags = 0x21;
constexpr char kStepUnit = '!';
// The file encoding of a file that declares none: Windows text of no language of its own.
constexpr uint8_t kUndeclaredEncodingKind = 0;
constexpr uint16_t kUndeclaredLanguage = 0xFFFF;

struct BlockRange {
  uint32_t first, last;
  QLXLoaderKind kind;
};

// Which loader takes a block, by type; other types are skipped.
constexpr BlockRange kDispatch[] = {
    {0xFFFFFF10, 0xFFFFFF11, QLXLoaderKind::Material},      {0xFFFFFF20, 0xFFFFFF22, QLXLoaderKind::Texture},
    {0xFFFFFF30, 0xFFFFFF38, QLXLoaderKind::Shader},        {0xFFFFFF44, 0xFFFFFF49, QLXLoaderKind::Model},
    {0xFFFFFF4B, 0xFFFFFF4B, QLXLoaderKind::Model},         {0xFFFFFF4D, 0xFFFFFF4D, QLXLoaderKind::Model},
    {0xFFFFFF4C, 0xFFFFFF4C, QLXLoaderKind::TexCoord},      {0xFFFFFF4E, 0xFFFFFF4E, QLXLoaderKind::TexCoord},
    {0xFFFFFF50, 0xFFFFFF50, QLXLoaderKind::Light},         {0xFFFFFF65, 0xFFFFFF65, QLXLoaderKind::Motion},
    {0xFFFFFF67, 0xFFFFFF67, QLXLoaderKind::Motion},        {0xFFFFFF70, 0xFFFFFF78, QLXLoaderKind::Node},
    {0xFFFFFF80, 0xFFFFFF89, QLXLoaderKind::Model},         {0xFFFFFF92, 0xFFFFFF92, QLXLoaderKind::ModifierParam},
    {0xFFFFFF94, 0xFFFFFF98, QLXLoaderKind::ModifierParam}, {0xFFFFFFA0, 0xFFFFFFA1, QLXLoaderKind::Model},
    {0xFFFFFFA3, 0xFFFFFFA6, QLXLoaderKind::Model},
};

// The order in which the loaders decode.
constexpr QLXLoaderKind kDecodeOrder[] = {QLXLoaderKind::Node,    QLXLoaderKind::Light,        QLXLoaderKind::Material,
                                          QLXLoaderKind::Texture, QLXLoaderKind::Shader,       QLXLoaderKind::Model,
                                          QLXLoaderKind::Motion,  QLXLoaderKind::ModifierParam};

constexpr uint32_t bit(QLXLoaderKind kind) { return 1u << uint32_t(kind); }

Ref<QLXScheduler> schedulerOf(QLXCoreServices* services) {
  Ref<QLXScheduler> scheduler;
  if (services) services->GetScheduler(&scheduler);
  return scheduler;
}

}  // namespace

CQLXLoadManager::~CQLXLoadManager() = default;

QLXRESULT CQLXLoadManager::Initialize(QLXCoreServices* services) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  std::array<Ref<QLXLoader>, kQlxLoaderKinds> loaders;
  for (size_t kind = 0; kind < kQlxLoaderKinds; ++kind) {
    loaders[kind] = qlxMakeLoader(QLXLoaderKind(kind));
    if (loaders[kind]) {
      if (const QLXRESULT ready = loaders[kind]->Initialize(services); qlxFailed(ready)) return ready;
    }
  }
  for (size_t kind = 0; kind < kQlxLoaderKinds; ++kind) {
    if (loaders[kind] && loaders[kind]->WorksBetweenBlocks()) stepping_ |= bit(QLXLoaderKind(kind));
  }
  loaders_ = loaders;
  services_ = services;
  return qlx::kOk;
}

QLXRESULT CQLXLoadManager::GetLoadState(uint32_t* out) const {
  if (!services_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = error_;
  return qlx::kOk;
}

QLXRESULT CQLXLoadManager::Load(QLXReadBuffer* buffer, QLXDataBlockQueue* blocks, CQLXNameMap* names,
                                bool synchronous) {
  if (!buffer) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  const Ref<CQLXLoadManager> keep(this);
  // One load at a time: a second is refused and the first goes on as it was.
  if (reader_) return qlx::kFailed;
  synchronous_ = synchronous;
  blocks_ = blocks;
  names_ = names;
  for (const Ref<QLXLoader>& each : loaders_) {
    if (each) each->SetNameMap(names);
  }
  reader_ = makeRef<CQLXBlockReader>();
  QLXRESULT result = reader_->Open(buffer);
  Ref<QLXTimeManager> timers;
  if (qlxSucceeded(result)) {
    const Ref<QLXScheduler> scheduler = schedulerOf(services_.get());
    result = scheduler ? scheduler->GetTimeManager(&timers) : qlx::kNotInitialised;
  }
  if (qlxSucceeded(result)) {
    result = timers->RegisterTimer(1, kEveryStepFlags, 0, 1, kStepUnit, this, nullptr, kReadingTimer, &readTimer_);
  }
  if (qlxSucceeded(result)) {
    readFinished_ = false;
    result = timers->RegisterTimer(1, kEveryStepFlags, 0, 1, kStepUnit, this, nullptr, kDecodingTimer, &decodeTimer_);
  }
  if (qlxSucceeded(result)) decodeFinished_ = false;
  if (qlxSucceeded(result)) {
    state_ = loadstate::kLoading;
    error_ = loaderror::kNone;
    result = readStep();
    if (qlxSucceeded(result)) result = decodeStep();
  }
  if (stoppedDuringStep()) return qlx::kOk;
  if (qlxFailed(result)) fail();
  const QLXRESULT posted = postState();
  return qlxFailed(result) ? result : posted;
}

QLXRESULT CQLXLoadManager::readStep() {
  if (readFinished_) return qlx::kOk;
  if (!reader_) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  // The slice is measured from the first block, so that a step that finds no whole block asks for no time.
  uint32_t start = 0;
  bool timed = false;
  QLXRESULT result = qlx::kOk;
  for (;;) {
    Ref<QLXDataBlock> block;
    result = reader_->ReadBlock(&block);
    if (result != qlx::kOk) break;
    if (!timed) {
      start = services_->GetMilliseconds();
      timed = true;
    }
    if (result = dispatch(*block); qlxFailed(result)) break;
    if (stoppedDuringStep()) return qlx::kOk;
    if (blocks_) {
      if (result = blocks_->AppendBlock(block.get()); qlxFailed(result)) break;
    }
    if (!synchronous_ && state_ == loadstate::kFirstGroup && services_->GetMilliseconds() - start > kReadSliceMs) {
      break;
    }
  }
  if (result == qlx::kOutOfMemory) {
    fail();
    error_ = loaderror::kOutOfMemory;
    return result;
  }
  // A source that has ended before the file did will never deliver the rest.
  if (result == qlx::kBytesNotYetAvailable && streamComplete_) result = qlx::kBadFileData;
  if (result == qlx::kEndOfFileData) {
    removeTimer(readTimer_, readFinished_);
    decodePending_ = true;
    result = qlx::kOk;
  }
  if (qlxFailed(result)) return result;
  if (decodePending_) {
    decodePending_ = false;
    return decodeStep();
  }
  return qlx::kOk;
}

QLXRESULT CQLXLoadManager::dispatch(QLXDataBlock& block) {
  if (!services_) return qlx::kNotInitialised;
  if (const QLXRESULT posted = postProgress(); qlxFailed(posted)) return posted;
  uint32_t type = 0;
  block.GetBlockType(&type);
  switch (type) {
    case block::kFileHeader: {
      state_ = loadstate::kLoading;
      error_ = loaderror::kNone;
      // Each file declares its own encoding: one joined after another is not read in the encoding of the first.
      forgetFileEncoding();
      CQLXBitStream in;
      in.SetDataBlock(&block);
      uint32_t version = 0;
      in.ReadU32(&version);
      if (version < block::kOldestFormatVersion || version > block::kFormatVersion) {
        fail();
        error_ = loaderror::kVersion;
        return qlx::kNotSupported;
      }
      return qlx::kOk;
    }
    case block::kPriorityMarker: {
      CQLXBitStream in;
      in.SetDataBlock(&block);
      uint32_t priority = 0;
      in.ReadU32(&priority);
      // A failed load stays failed, whatever markers follow.
      if (priority != 0 && state_ != loadstate::kFailed) {
        if (state_ == loadstate::kNothing || state_ == loadstate::kLoading) decodePending_ = true;
        state_ = loadstate::kFirstGroup;
        error_ = loaderror::kNone;
      }
      return qlx::kOk;
    }
    case block::kTextEncoding: {
      CQLXBitStream in;
      in.SetDataBlock(&block);
      uint8_t kind = 0;
      uint16_t code = 0;
      in.ReadU8(&kind);
      in.ReadU16(&code);
      Ref<QLXTextEncodingSink> tools;
      services_->GetLanguageTools(&tools);
      if (tools) tools->SetFileEncoding(kind, code);
      return qlx::kOk;
    }
    default: break;
  }
  for (const BlockRange& range : kDispatch) {
    if (type < range.first || type > range.last) continue;
    QLXLoader* target = loader(range.kind);
    if (!target) return qlx::kOk;
    loadersBusy_ = true;
    handed_ |= bit(range.kind);
    return target->QueueBlock(&block);
  }
  return qlx::kOk;
}

QLXRESULT CQLXLoadManager::processLoaders() {
  // With nothing new for them the loaders answer at once and there is no slice to measure; should the models find
  // more to do all the same, they go on at the next step.
  const bool timed = loadersBusy_ || synchronous_;
  const uint32_t start = timed && !synchronous_ ? services_->GetMilliseconds() : 0;
  loadersBusy_ = false;
  QLXRESULT result = postProgress();
  bool moreWork = false;
  // A file that arrives a little at a time steps the loaders at every frame, most of them with nothing new.
  for (const QLXLoaderKind kind : kDecodeOrder) {
    if (qlxFailed(result)) break;
    if (!((handed_ | stepping_) & bit(kind))) continue;
    if (QLXLoader* each = loader(kind)) {
      handed_ &= ~bit(kind);
      result = each->Process();
      if (kind == QLXLoaderKind::Model) moreWork = result == qlx::kMoreWork;
    }
  }
  while (moreWork && qlxSucceeded(result) &&
         (synchronous_ || (timed && services_->GetMilliseconds() - start <= kDecodeSliceMs))) {
    result = postProgress();
    if (qlxSucceeded(result)) result = loader(QLXLoaderKind::Model)->Process();
    moreWork = result == qlx::kMoreWork;
  }
  if (qlxSucceeded(result) && !moreWork) {
    handed_ &= ~bit(QLXLoaderKind::TexCoord);
    if (QLXLoader* coordinates = loader(QLXLoaderKind::TexCoord)) result = coordinates->Process();
  }
  if (qlxFailed(result)) return result;
  loadersBusy_ = moreWork;
  return moreWork ? qlx::kMoreWork : qlx::kOk;
}

QLXRESULT CQLXLoadManager::decodeStep() {
  if (decodeFinished_) return qlx::kOk;
  if (!services_) return qlx::kNotInitialised;
  const QLXRESULT result = processLoaders();
  if (stoppedDuringStep()) return qlx::kOk;
  if (readFinished_ && result == qlx::kOk) {
    removeTimer(decodeTimer_, decodeFinished_);
    state_ = loadstate::kComplete;
    error_ = loaderror::kNone;
    names_ = nullptr;
    for (const Ref<QLXLoader>& each : loaders_) {
      if (each) each->SetNameMap(nullptr);
    }
  }
  return result;
}

QLXRESULT CQLXLoadManager::Execute(QLXTaskData*, QLXUnknown*, uint64_t userValue, QLXScheduler*) {
  // Removing the last timer lets go of the time manager's hold on this manager, but not of the hold that the
  // scheduler keeps on a task while it runs it (or of the caller's, when the caller steps the manager itself): a
  // step, taken at every frame while a file arrives, holds nothing of its own.
  QLXRESULT result = qlx::kOk;
  if (userValue == kReadingTimer) {
    result = readStep();
  } else if (userValue == kDecodingTimer) {
    result = state_ == loadstate::kFailed ? qlx::kBadFileData : decodeStep();
  } else {
    return qlx::kOk;
  }
  if (stoppedDuringStep()) return qlx::kOk;
  if (qlxFailed(result)) fail();
  const QLXRESULT posted = postState();
  return qlxFailed(result) ? result : posted;
}

void CQLXLoadManager::forgetFileEncoding() {
  Ref<QLXTextEncodingSink> tools;
  services_->GetLanguageTools(&tools);
  if (tools) tools->SetFileEncoding(kUndeclaredEncodingKind, kUndeclaredLanguage);
}

QLXRESULT CQLXLoadManager::Reload() {
  if (!services_) return qlx::kNotInitialised;
  const bool wasSynchronous = synchronous_;
  synchronous_ = true;
  forgetFileEncoding();
  QLXRESULT result = qlx::kOk;
  Ref<QLXDataBlockQueue> kept;
  services_->GetDataBlockQueue(&kept);
  Ref<QLXDataBlockQueue> copy;
  if (kept) result = kept->Copy(&copy);
  while (copy && qlxSucceeded(result)) {
    Ref<QLXDataBlock> block;
    const QLXRESULT taken = copy->GetNextBlock(&block);
    if (taken == qlx::kQueueEmpty) break;
    if (qlxFailed(taken)) {
      result = taken;
      break;
    }
    result = dispatch(*block);
    if (taken == qlx::kLastBlock) break;
  }
  if (qlxSucceeded(result)) result = processLoaders();
  synchronous_ = wasSynchronous;
  return result;
}

void CQLXLoadManager::removeTimer(uint32_t& id, bool& finished) {
  if (!finished) {
    Ref<QLXTimeManager> timers;
    if (const Ref<QLXScheduler> scheduler = schedulerOf(services_.get())) scheduler->GetTimeManager(&timers);
    if (timers) timers->UnregisterTimer(id);
  }
  id = 0;
  finished = true;
  if (readFinished_ && decodeFinished_) notices_ = nullptr;
}

void CQLXLoadManager::fail() {
  state_ = loadstate::kFailed;
  removeTimer(readTimer_, readFinished_);
  removeTimer(decodeTimer_, decodeFinished_);
}

QLXRESULT CQLXLoadManager::Stop() {
  if (!services_) return qlx::kNotInitialised;
  removeTimer(readTimer_, readFinished_);
  removeTimer(decodeTimer_, decodeFinished_);
  reader_ = nullptr;
  blocks_ = nullptr;
  return qlx::kOk;
}

QLXRESULT CQLXLoadManager::submit(NotificationRecord& record) {
  // A file that arrives a little at a time posts several notices at every frame: while the load runs they go
  // where its first went.
  if (notices_) return notices_->SubmitNotification(&record);
  const Ref<QLXScheduler> scheduler = schedulerOf(services_.get());
  Ref<QLXNotificationManager> notices;
  if (!scheduler || qlxFailed(scheduler->GetNotificationManager(&notices)) || !notices) return qlx::kNotInitialised;
  if (!readFinished_ || !decodeFinished_) notices_ = notices;
  return notices->SubmitNotification(&record);
}

QLXRESULT CQLXLoadManager::postState() {
  LoadStatusRecord record;
  record.kind = taskkind::kNotification;
  record.type = kQlxLoadStatusNotice;
  record.size = sizeof(LoadStatusRecord);
  record.code = kQlxLoadStateCode;
  record.valueA = uint32_t(state_);
  return submit(record);
}

QLXRESULT CQLXLoadManager::postProgress() {
  NotificationRecord record;
  record.kind = taskkind::kNotification;
  record.type = kQlxLoadProgressNotice;
  record.size = sizeof(NotificationRecord);
  return submit(record);
}

QLXRESULT qlxReloadKeptBlocks(QLXCoreServices* services) {
  const auto loader = makeRef<CQLXLoadManager>();
  if (const QLXRESULT result = loader->Initialize(services); qlxFailed(result)) return result;
  if (const QLXRESULT result = loader->Reload(); qlxFailed(result)) return result;
  // The models come back whole, whatever their level of detail was.
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> resources;
  if (qlxFailed(services->GetSceneGraph(&graph)) ||
      qlxFailed(graph->GetPalette(QLXPaletteType::ModelResources, &resources))) {
    return qlx::kOk;
  }
  uint32_t id = 0;
  for (QLXRESULT step = resources->First(&id); !qlxFailed(step); step = resources->Next(&id)) {
    Ref<QLXModelResource> resource;
    resources->GetResourcePtr(id, &resource);
    if (resource) resource->SetLODLevel(1.0f);
  }
  return qlx::kOk;
}

}  // namespace ruvi
