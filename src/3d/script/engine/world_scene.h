// The world of one 3D member: its core services with the scene graph and scheduler they make, the load and write
// managers that move it through world files, and the camera "DefaultView" that sprites show. The member's script
// interface and the sprites build on this class alone.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/scene/core/services.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/script_factory.h"

namespace ruvi {

class CQLXLoadManager;
class CQLXWriteManager;
class QLXRenderLayer2;
class QLXScheduler;
class QLXSceneGraph;
class QLXNode;

inline constexpr const char* kDefaultViewName = "DefaultView";
// Where a new world's camera looks from, down the z axis at the origin.
inline constexpr float kDefaultCameraDistance = 250;

class CZun3dScene final : public QLXUnknown {
 public:
  // Time is the player's clock.
  explicit CZun3dScene(QLXMillisecondClock clock);
  ~CZun3dScene() override;

  // Makes the services, the scene graph with its defaults and the default camera.
  QLXRESULT Initialize();
  // Drops everything and starts again with an empty world.
  QLXRESULT Clear();

  // Reads a whole world file; its objects join the world. The state follows the load manager's load states.
  QLXRESULT Load(const uint8_t* bytes, size_t size);
  int32_t LoadState() const;
  // The world as a world file.
  QLXRESULT Write(std::vector<uint8_t>* out);

  QLXCoreServices* services() const { return services_.get(); }
  QLXSceneGraph* sceneGraph() const { return graph_.get(); }
  QLXScheduler* scheduler() const { return scheduler_.get(); }
  QLXNode* worldRoot() const { return root_.get(); }
  // The camera that sprites show: the node named "DefaultView" while it is a view.
  Ref<CQLXView> DefaultView() const;

  // Steps the scheduler to the clock's time: timers, notifications, the load's decoding.
  QLXRESULT Service();
  // The default view, sized to show `width` by `height` pixels; null when the world has none.
  Ref<CQLXView> ViewOfSize(int32_t width, int32_t height) const;
  // Draws the default view over the whole viewport that `layer` has been given, `width` by `height`.
  QLXRESULT Render(QLXRenderLayer2* layer, int32_t width, int32_t height);
  // A mouse event at a point of the view, for the input manager's handlers; `events` are the engine's mouse bits.
  QLXRESULT SubmitMouse(uint32_t events, int32_t x, int32_t y);
  QLXRESULT SubmitKey(uint32_t events, uint32_t first, uint32_t second);

 private:
  QLXRESULT makeDefaultView();

  QLXScriptFactoryUse factories_;  // first, so that it goes last
  QLXMillisecondClock clock_;
  Ref<CQLXCoreServices> services_;
  Ref<QLXSceneGraph> graph_;
  Ref<QLXScheduler> scheduler_;
  Ref<QLXNode> root_;
  Ref<CQLXLoadManager> loader_;
};

}  // namespace ruvi
