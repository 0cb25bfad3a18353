#include "3d/script/engine/world_engine.h"

#include "3d/base/blocks/data_block.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/time_manager.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/input_events.h"
#include "3d/script/tasks/idle_task.h"
#include "3d/script/tasks/load_stream_task.h"
#include "3d/script/tasks/status_task.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"

namespace ruvi {

// Hands the status task's news to the world while the world lives, holding no count on it.
class CZun3dWorldEngine::StatusForwarder final : public QLXLoadStateListener {
 public:
  explicit StatusForwarder(CZun3dWorldEngine* world) : world_(world) {}
  void OnLoadState(int32_t state) override {
    if (world_ && world_->observer_) world_->observer_(state);
  }
  void forget() { world_ = nullptr; }

 private:
  CZun3dWorldEngine* world_;
};

CZun3dWorldEngine::CZun3dWorldEngine(QLXMillisecondClock clock, std::function<void()> idle)
    : clock_(std::move(clock)), idle_(std::move(idle)) {}

CZun3dWorldEngine::~CZun3dWorldEngine() {
  if (forwarder_) forwarder_->forget();
  if (idleTask_) idleTask_->forget();
  if (loader_) loader_->Stop();
}

QLXRESULT CZun3dWorldEngine::Initialize() {
  Parts parts;
  if (const QLXRESULT result = makeParts(parts); qlxFailed(result)) return result;
  return adopt(std::move(parts));
}

QLXRESULT CZun3dWorldEngine::makeParts(Parts& out) const {
  out.services = makeRef<CQLXCoreServices>(clock_);
  if (const QLXRESULT result = out.services->Initialize(); qlxFailed(result)) return result;
  if (const QLXRESULT result = out.services->GetSceneGraph(&out.graph); qlxFailed(result)) return result;
  if (const QLXRESULT result = out.services->GetScheduler(&out.scheduler); qlxFailed(result)) return result;
  Ref<QLXPalette> nodes;
  if (const QLXRESULT result = out.graph->GetPalette(QLXPaletteType::Nodes, &nodes); qlxFailed(result)) return result;
  if (const QLXRESULT result = nodes->GetResourcePtr(0, &out.root); qlxFailed(result) || !out.root) {
    return qlxFailed(result) ? result : qlx::kNotInitialised;
  }
  return AddDefaultView(*out.graph, *out.root);
}

QLXRESULT CZun3dWorldEngine::adopt(Parts parts) {
  ++generation_;
  if (loader_) loader_->Stop();
  loader_.reset();
  streamTask_.reset();
  loadFailed_ = remadeWhole_ = false;
  services_ = std::move(parts.services);
  graph_ = std::move(parts.graph);
  scheduler_ = std::move(parts.scheduler);
  root_ = std::move(parts.root);
  return watchLoadStatus();
}

QLXRESULT CZun3dWorldEngine::watchLoadStatus() {
  if (!forwarder_) forwarder_ = makeRef<StatusForwarder>(this);
  status_ = makeRef<CQLXStatusTask>();
  status_->SetListener(forwarder_.get());
  Ref<QLXNotificationManager> notices;
  if (const QLXRESULT result = scheduler_->GetNotificationManager(&notices); qlxFailed(result)) return result;
  uint32_t id = 0;
  const QLXRESULT result =
      notices->RegisterHandler(handlerkind::kNotification, kQlxLoadStatusNotice, 0, status_.get(), nullptr, 0, &id);
  status_->SetUserData(id);
  // A world that cannot give the player time still loads.
  if (idleTask_) idleTask_->forget();
  if (idle_) {
    idleTask_ = makeRef<CQLXIdleTask>(idle_);
    uint32_t idleId = 0;
    (void)notices->RegisterHandler(handlerkind::kNotification, notificationtype::kLoadProgress, 0, idleTask_.get(),
                                   nullptr, 0, &idleId);
  }
  return result;
}

namespace {

Ref<QLXDataBlockQueue> keptBlocks(QLXCoreServices* services) {
  Ref<QLXDataBlockQueue> queue;
  if (services) services->GetDataBlockQueue(&queue);
  return queue;
}

// Moves every block of `from` to the end of `to`; answers how many.
size_t moveBlocks(QLXDataBlockQueue& from, QLXDataBlockQueue& to) {
  size_t moved = 0;
  for (Ref<QLXDataBlock> block;;) {
    const QLXRESULT taken = from.GetNextBlock(&block);
    if (qlxFailed(taken) || !block || qlxFailed(to.AppendBlock(block.get()))) break;
    ++moved;
    if (taken == qlx::kLastBlock) break;
  }
  return moved;
}

}  // namespace

QLXRESULT CZun3dWorldEngine::Clear(bool reload, const Fill& fill) {
  // A stream still being read stops; the world it filled goes, or stays as it is when the new one cannot be made.
  if (streamTask_ && !streamTask_->finished()) {
    if (const Ref<CQLXLoadStreamTask> task = std::exchange(streamTask_, nullptr)) task->SetStream(nullptr);
  }
  // The emptied world keeps time as the old one did, so that a playing movie's world goes on running, and the
  // blocks kept from its member's media, so that it can be made again from them.
  bool running = false;
  if (scheduler_) scheduler_->GetRunning(&running);
  // Nor does the time since the old world's last step go missing: a frame's step that follows the clear covers it, as
  // it would have covered it in the old world, so that models that meet in that frame are found to meet there.
  auto* const before = dynamic_cast<CQLXScheduler*>(scheduler_.get());
  const uint32_t unstepped = before ? before->UnsteppedTime() : 0;
  const bool wasWhole = LoadState() == loadstate::kComplete;
  Parts parts;
  if (const QLXRESULT result = makeParts(parts); qlxFailed(result)) return result;
  Ref<QLXDataBlockQueue> kept;
  if (const Ref<QLXDataBlockQueue> old = keptBlocks(services_.get())) old->Copy(&kept);
  const Ref<QLXDataBlockQueue> fresh = keptBlocks(parts.services.get());
  const bool anyKept = kept && fresh && moveBlocks(*kept, *fresh) > 0;
  // A world made again from its blocks is this world even when they fail; one filled from elsewhere is not.
  const QLXRESULT reloaded = anyKept && reload ? qlxReloadKeptBlocks(parts.services.get()) : qlx::kOk;
  if (fill) {
    if (const QLXRESULT filled = fill(*parts.services); qlxFailed(filled)) return filled;
  }
  if (const QLXRESULT result = adopt(std::move(parts)); qlxFailed(result)) return result;
  // A world made again from what a completed load read is as loaded as that load left it.
  remadeWhole_ = wasWhole && anyKept && reload && !fill && qlxSucceeded(reloaded);
  if (running) {
    SetClockRunning(true);
    if (auto* after = dynamic_cast<CQLXScheduler*>(scheduler_.get())) after->TakeOverUnsteppedTime(unstepped);
  }
  return reloaded;
}

QLXRESULT AddDefaultView(QLXSceneGraph& graph, QLXNode& root) {
  auto view = makeRef<CQLXView>();
  if (const QLXRESULT result = view->SetSceneGraph(&graph); qlxFailed(result)) return result;
  constexpr float kOpaqueBlack[4] = {0, 0, 0, 1};
  constexpr float kFarthest = 1;
  constexpr uint32_t kNoStencil = 0;
  view->SetClearEnabled(clearvalue::kColor, true);
  view->SetClearValue(clearvalue::kColor, kOpaqueBlack);
  view->SetClearValue(clearvalue::kDepth, &kFarthest);
  view->SetClearValue(clearvalue::kStencil, &kNoStencil);
  view->SetClearValue(clearvalue::kAccumulation, kOpaqueBlack);
  // Looking down -z from the camera's place is the view's own orientation: only the translation is set.
  QLXSGMatrix at;
  at.setTranslation(0, 0, kDefaultCameraDistance);
  view->SetLocalMatrix(&at);
  if (const QLXRESULT result = view->SetFieldOfView(kDefaultFieldOfView); qlxFailed(result)) return result;
  if (const QLXRESULT result = view->SetSceneRoot(&root); qlxFailed(result)) return result;
  if (const QLXRESULT result = view->SetParent(&root); qlxFailed(result)) return result;
  Ref<QLXPalette> nodes;
  uint32_t id = 0;
  if (const QLXRESULT result = graph.GetPalette(QLXPaletteType::Nodes, &nodes); qlxFailed(result)) return result;
  if (const QLXRESULT result = nodes->Add(std::string(kDefaultViewName), &id); qlxFailed(result)) return result;
  return nodes->SetResourcePtr(id, static_cast<QLXNode*>(view.get()));
}

Ref<CQLXView> CZun3dWorldEngine::DefaultView() const {
  Ref<QLXPalette> nodes;
  uint32_t id = 0;
  Ref<QLXUnknown> node;
  if (!graph_ || qlxFailed(graph_->GetPalette(QLXPaletteType::Nodes, &nodes)) ||
      qlxFailed(nodes->Find(std::string(kDefaultViewName), &id)) || qlxFailed(nodes->GetResourcePtr(id, &node))) {
    return nullptr;
  }
  return qlxQuery<CQLXView>(node);
}

QLXRESULT CZun3dWorldEngine::Load(const uint8_t* bytes, size_t size) {
  if (!services_) return qlx::kNotInitialised;
  if (!bytes && size) return qlx::kNullPointer;
  if (size > UINT32_MAX) return qlx::kOutOfRange;
  if (loader_ && loader_->state() == loadstate::kLoading) return qlx::kWrongState;
  auto buffer = makeRef<CQLXDataBlock>();
  if (size) {
    if (const QLXRESULT result = buffer->Write(bytes, 0, static_cast<uint32_t>(size)); qlxFailed(result)) return result;
  }
  loader_ = makeRef<CQLXLoadManager>();
  if (const QLXRESULT result = loader_->Initialize(services_.get()); qlxFailed(result)) return result;
  loader_->SetStreamComplete();
  return loader_->Load(buffer.get(), keptQueue().get(), nullptr, true);
}

Ref<QLXDataBlockQueue> CZun3dWorldEngine::keptQueue() {
  // The member's media are kept as blocks, from which a reset makes the world again; a new load replaces them.
  const Ref<QLXDataBlockQueue> kept = keptBlocks(services_.get());
  if (kept) kept->Clear();
  return kept;
}

QLXRESULT CZun3dWorldEngine::LoadFromStream(IZunStream* stream) {
  if (!services_) return qlx::kNotInitialised;
  if (!stream) return qlx::kNullPointer;
  if (loader_ && loader_->state() == loadstate::kLoading) return qlx::kWrongState;
  Ref<QLXCoreServices> weak;
  if (const QLXRESULT result = services_->GetWeakInterface(&weak); qlxFailed(result)) return result;
  Ref<QLXTimeManager> timers;
  if (const QLXRESULT result = scheduler_->GetTimeManager(&timers); qlxFailed(result)) return result;
  auto buffer = makeRef<CQLXDataBlock>();
  auto task = makeRef<CQLXLoadStreamTask>();
  task->SetCoreServices(weak.get());
  task->SetBuffer(buffer.get());
  // Every step of the scheduler reads on, for as long as the stream lasts.
  uint32_t timer = 0;
  if (const QLXRESULT result = timers->RegisterTimer(1, timerflags::kRelativeSteps, 0, 1, periodunit::kSteps,
                                                     task.get(), nullptr, 0, &timer);
      qlxFailed(result)) {
    return result;
  }
  task->SetUserData(timer);
  loadFailed_ = false;
  const QLXRESULT read = task->SetStream(stream);
  if (qlxFailed(read) && read != qlx::kEndOfFileData) {
    scheduler_->Unregister(task->GetUserData());
    SetLoadFailed();
    return read;
  }
  streamTask_ = task;
  loader_ = makeRef<CQLXLoadManager>();
  if (const QLXRESULT result = loader_->Initialize(services_.get()); qlxFailed(result)) return result;
  if (task->finished()) loader_->SetStreamComplete();
  return loader_->Load(buffer.get(), keptQueue().get(), nullptr, task->finished());
}

int32_t CZun3dWorldEngine::LoadState() const {
  // A stream that could not be read has ended the load, as the status task hears at once: the loader finds its data
  // gone only at a later step.
  if (streamTask_ && streamTask_->readFailed()) return loadstate::kFailed;
  if (loader_) return loader_->state();
  if (loadFailed_) return loadstate::kFailed;
  return remadeWhole_ ? loadstate::kComplete : loadstate::kNothing;
}

ZunResult CZun3dWorldEngine::StreamFailure() const { return streamTask_ ? streamTask_->readFailure() : kOk; }

void CZun3dWorldEngine::SetLoadFailed() {
  if (loader_) loader_->Stop();
  loader_.reset();
  loadFailed_ = true;
  if (observer_) observer_(loadstate::kFailed);
}

QLXRESULT CZun3dWorldEngine::GetBytesLoaded(uint32_t* out) const {
  return status_ ? status_->GetReceived(out) : qlx::kNotInitialised;
}

QLXRESULT CZun3dWorldEngine::GetTotalBytes(uint32_t* out) const {
  return status_ ? status_->GetExpected(out) : qlx::kNotInitialised;
}

void CZun3dWorldEngine::NoteReadWhole(uint32_t bytes) {
  if (status_) status_->SetWhole(bytes);
  // A world file read whole into a world whose own load failed ends that load: the world is as loaded as it will be.
  if (LoadState() != loadstate::kFailed) return;
  if (const Ref<CQLXLoadStreamTask> task = std::exchange(streamTask_, nullptr)) task->SetStream(nullptr);
  if (loader_) loader_->Stop();
  loader_.reset();
  loadFailed_ = false;
}

QLXRESULT CZun3dWorldEngine::GetLoadProgress(uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  uint32_t loaded = 0, total = 0;
  GetTotalBytes(&total);
  const QLXRESULT result = GetBytesLoaded(&loaded);
  *out = total ? uint32_t(uint64_t{loaded} * 100 / total) : 0;
  return result;
}

QLXRESULT CZun3dWorldEngine::CancelLoad() {
  if (!services_) return qlx::kNotInitialised;
  if (const Ref<QLXDataBlockQueue> kept = keptBlocks(services_.get())) kept->Clear();
  // Its timer goes with it, and the stream it reads is closed.
  if (const Ref<CQLXLoadStreamTask> task = std::exchange(streamTask_, nullptr)) task->SetStream(nullptr);
  if (loader_) loader_->Stop();
  loader_.reset();
  remadeWhole_ = false;
  if (status_) status_->SetLoadState(loadstate::kNothing);
  return qlx::kOk;
}

QLXRESULT CZun3dWorldEngine::postLoadStatus(uint32_t code) {
  if (!scheduler_) return qlx::kNotInitialised;
  Ref<QLXNotificationManager> notices;
  if (const QLXRESULT result = scheduler_->GetNotificationManager(&notices); qlxFailed(result)) return result;
  LoadStatusRecord record;
  record.kind = taskkind::kNotification;
  record.type = kQlxLoadStatusNotice;
  record.size = sizeof(LoadStatusRecord);
  record.code = code;
  return notices->SubmitNotification(&record);
}

QLXRESULT CZun3dWorldEngine::PushLoadStatus() { return postLoadStatus(loadstatus::kSave); }
QLXRESULT CZun3dWorldEngine::PopLoadStatus() { return postLoadStatus(loadstatus::kRestore); }

QLXRESULT CZun3dWorldEngine::Write(std::vector<uint8_t>* out) {
  if (!out) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  // A member keeps its whole world: everything in it is marked for the writers.
  if (const QLXRESULT result = graph_->AdvanceMark(); qlxFailed(result)) return result;
  if (const QLXRESULT result = graph_->Mark(); qlxFailed(result)) return result;
  CQLXWriteManager writer;
  if (const QLXRESULT result = writer.Initialize(services_.get()); qlxFailed(result)) return result;
  writer.SetQualityFactor(savequality::kBest, savequality::kAllWriters);
  const auto file = makeRef<CQLXDataBlock>();
  if (const QLXRESULT result = writer.Write(file.get(), savepalette::kAll); qlxFailed(result)) return result;
  out->assign(file->data(), file->data() + file->size());
  return qlx::kOk;
}

QLXRESULT CZun3dWorldEngine::Service() {
  if (!scheduler_) return qlx::kNotInitialised;
  // A handler of this step may drop the last reference that its member held to this world, as a save that reads the
  // member's media again does; the world stays until its step is done.
  const Ref<CZun3dWorldEngine> self(this);
  // Once the stream has ended, or failed, a file cut short fails instead of waiting for more.
  if (streamTask_ && (streamTask_->finished() || streamTask_->readFailed()) && loader_) loader_->SetStreamComplete();
  if (const int32_t state = LoadState();
      stepObserver_ && (state == loadstate::kLoading || state == loadstate::kFirstGroup)) {
    stepObserver_();
  }
  bool fired = false;
  const Ref<QLXScheduler> stepping = scheduler_;
  const QLXRESULT result = stepping->Service(&fired);
  // A world that a handler of this step put in the old one's place took over the rest of the step: it covers that now,
  // as the old world would have, so that the frame hears that time's timers and meets its collisions.
  if (scheduler_ && scheduler_ != stepping) return scheduler_->Service(&fired);
  return result;
}

Ref<CQLXView> CZun3dWorldEngine::ViewOfSize(int32_t width, int32_t height) const {
  Ref<CQLXView> view = DefaultView();
  if (!view) return nullptr;
  view->SetViewportOrigin(0, 0);
  view->SetViewportSize(static_cast<float>(width), static_cast<float>(height));
  return view;
}

QLXRESULT CZun3dWorldEngine::SetClockRunning(bool running) {
  return scheduler_ ? scheduler_->SetRunning(running, false) : qlx::kNotInitialised;
}

QLXRESULT CZun3dWorldEngine::Render(QLXRenderLayer2* layer, int32_t width, int32_t height) {
  const Ref<CQLXView> view = ViewOfSize(width, height);
  if (!layer || !view) return qlx::kNullPointer;
  CQLXView::ForgetPreparedScene();
  return view->RenderView(layer, 0, 0, kDrawOverlays, 0);
}

QLXRESULT CZun3dWorldEngine::SubmitMouse(uint32_t events, int32_t x, int32_t y) {
  if (!scheduler_) return qlx::kNotInitialised;
  const Ref<CQLXView> view = DefaultView();
  return SubmitMouseInput(*scheduler_, events, x, y, view.get());
}

QLXRESULT CZun3dWorldEngine::SubmitKey(uint32_t events, uint32_t first, uint32_t second) {
  if (!scheduler_) return qlx::kNotInitialised;
  return SubmitKeyInput(*scheduler_, events, first, second);
}

}  // namespace ruvi
