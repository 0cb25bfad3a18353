// The engine side of one 3D member's world: its core services with the scene graph and scheduler they make, the
// load and write managers that move it through world files, and the camera "DefaultView" that sprites show. The
// world's script side (`CZun3dWorld`) and the sprites build on this class alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "3d/base/blocks/data_block.h"
#include "3d/base/result.h"
#include "3d/scene/core/services.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/script_factory.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

class CQLXLoadManager;
class CQLXLoadStreamTask;
class CQLXIdleTask;
class CQLXStatusTask;
class CQLXWriteManager;
class QLXRenderLayer2;
class QLXScheduler;
class QLXSceneGraph;
class QLXNode;

// Where a new world's camera looks from, down the z axis at the origin, and how wide it sees, in degrees.
inline constexpr float kDefaultCameraDistance = 250;
inline constexpr float kDefaultFieldOfView = 34.516f;

// Makes the camera that every world starts with and every reset brings back, names it "DefaultView" in the node
// palette of `graph` and hangs it under `root`, the scene it shows. It clears its colour to black before drawing.
QLXRESULT AddDefaultView(QLXSceneGraph& graph, QLXNode& root);

class CZun3dWorldEngine final : public QLXUnknown {
 public:
  // Time is the player's clock; `idle`, when given, gives the player time at each step of a load.
  explicit CZun3dWorldEngine(QLXMillisecondClock clock, std::function<void()> idle = {});
  ~CZun3dWorldEngine() override;

  // Makes the services, the scene graph with its defaults and the default camera.
  QLXRESULT Initialize();
  // Drops everything and starts again with an empty world, which keeps the blocks read from the member's media;
  // with `reload` it is made again from them. With `fill`, the new world is handed to it first and takes this one's
  // place only when that succeeds: a failure leaves this world as it was.
  using Fill = std::function<QLXRESULT(QLXCoreServices& services)>;
  QLXRESULT Clear(bool reload = false, const Fill& fill = {});

  // Reads a whole world file; its objects join the world.
  QLXRESULT Load(const uint8_t* bytes, size_t size);
  // Reads a world from a stream of the player as it arrives, the member's media chunk or a plain world file: what
  // the stream has now is read at once, the rest on the scheduler's steps.
  QLXRESULT LoadFromStream(IZunStream* stream);
  // 0 nothing loaded, 1 loading, 3 the first priority group is in, 4 loaded, -1 failed.
  int32_t LoadState() const;
  // Why the stream of the load could not be read; kOk while it could.
  ZunResult StreamFailure() const;
  // A load that could not begin, its stream refused or not there, has failed all the same.
  void SetLoadFailed();
  // The bytes of the stream being read that have arrived, and all it will bring (0 until known), as its load's
  // status keeps them; the progress is the first as a percentage of the second, 0 while that is not known.
  QLXRESULT GetBytesLoaded(uint32_t* out) const;
  QLXRESULT GetTotalBytes(uint32_t* out) const;
  QLXRESULT GetLoadProgress(uint32_t* out) const;
  // A file of that size read whole beside the stream, as a script's loadFile reads one, is what the world received.
  void NoteReadWhole(uint32_t bytes);
  // Stops reading the stream: what was kept of it is dropped, and nothing is loading or loaded.
  QLXRESULT CancelLoad();
  // A load nested in another, such as a merge, counts from nothing and then gives the outer load its counts back.
  QLXRESULT PushLoadStatus();
  QLXRESULT PopLoadStatus();
  // Told of each load state that the world's loading reports.
  void SetLoadStateObserver(std::function<void(int32_t)> observer) { observer_ = std::move(observer); }
  // Told before each step of the scheduler while a load is under way, since the step may read more of the world.
  void SetLoadStepObserver(std::function<void()> observer) { stepObserver_ = std::move(observer); }
  // The world as a world file.
  QLXRESULT Write(std::vector<uint8_t>* out);

  QLXCoreServices* services() const { return services_.get(); }
  QLXSceneGraph* sceneGraph() const { return graph_.get(); }
  // Counts the worlds made: each clearing makes the world anew, with new objects where the old ones may have been.
  uint64_t generation() const { return generation_; }
  QLXScheduler* scheduler() const { return scheduler_.get(); }
  QLXNode* worldRoot() const { return root_.get(); }
  // The camera that sprites show: the node named "DefaultView" while it is a view.
  Ref<CQLXView> DefaultView() const;

  // Steps the scheduler to the clock's time: timers, notifications, the load's decoding.
  QLXRESULT Service();
  // Starts or stops the world's simulation time; a new world's is stopped.
  QLXRESULT SetClockRunning(bool running);
  // The default view, sized to show `width` by `height` pixels; null when the world has none.
  Ref<CQLXView> ViewOfSize(int32_t width, int32_t height) const;
  // Draws the default view over the whole viewport that `layer` has been given, `width` by `height`.
  QLXRESULT Render(QLXRenderLayer2* layer, int32_t width, int32_t height);
  // A mouse event at a point of the view, for the input manager's handlers; `events` are the engine's mouse bits.
  QLXRESULT SubmitMouse(uint32_t events, int32_t x, int32_t y);
  QLXRESULT SubmitKey(uint32_t events, uint32_t first, uint32_t second);

 private:
  // A new world's services, scene graph, scheduler, root and default camera, not yet this one's.
  struct Parts {
    Ref<CQLXCoreServices> services;
    Ref<QLXSceneGraph> graph;
    Ref<QLXScheduler> scheduler;
    Ref<QLXNode> root;
  };
  QLXRESULT makeParts(Parts& out) const;
  // The new world becomes this one, without a load of its own.
  QLXRESULT adopt(Parts parts);
  Ref<QLXDataBlockQueue> keptQueue();
  QLXRESULT watchLoadStatus();
  QLXRESULT postLoadStatus(uint32_t code);
  class StatusForwarder;

  QLXScriptFactoryUse factories_;  // first, so that it goes last
  QLXMillisecondClock clock_;
  std::function<void()> idle_;
  Ref<CQLXCoreServices> services_;
  Ref<QLXSceneGraph> graph_;
  Ref<QLXScheduler> scheduler_;
  Ref<QLXNode> root_;
  Ref<CQLXLoadManager> loader_;
  Ref<CQLXLoadStreamTask> streamTask_;
  Ref<CQLXStatusTask> status_;
  Ref<StatusForwarder> forwarder_;
  Ref<CQLXIdleTask> idleTask_;
  std::function<void(int32_t)> observer_;
  std::function<void()> stepObserver_;
  uint64_t generation_ = 0;
  bool loadFailed_ = false;   // without a load manager
  bool remadeWhole_ = false;  // made again from the blocks of a load that had completed
};

}  // namespace ruvi
