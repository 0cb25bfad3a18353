// The world of a 3D member: what its default view draws through the render layer and into pixels, and its way
// through a world file and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "3d/render/recording/recording_layer.h"
#include "3d/scene/schedule/notification_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/script/actor/world_renderer.h"
#include "3d/script/tasks/idle_task.h"
#include "registry/streams/mem_stream.h"
#include "support/arriving_stream.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

using namespace testing_world;

constexpr int32_t kWidth = 200, kHeight = 150;

size_t drawsOf(CZun3dWorldEngine& world) {
  auto layer = CQLXRecordingRenderLayer::Create();
  QLXRenderLayerInit init;
  layer->Initialize(layer.get(), &init);
  layer->SetWindowRect(0, 0, kWidth, kHeight, false);
  EXPECT_EQ(world.Render(layer.get(), kWidth, kHeight), qlx::kOk);
  return layer->callsTo("DrawPolygons").size();
}

TEST(WorldEngine, ANewWorldHasItsCameraAndDrawsNothing) {
  const auto world = newWorld();
  ASSERT_TRUE(world->DefaultView());
  EXPECT_EQ(drawsOf(*world), 0u);
}

// Both sides of the plane are drawn, and both come back from the world file.
TEST(WorldEngine, ItsModelsGoThroughAWorldFile) {
  const auto world = litPlane(120);
  EXPECT_EQ(drawsOf(*world), 2u);
  std::vector<uint8_t> file;
  ASSERT_EQ(world->Write(&file), qlx::kOk);
  const auto again = newWorld();
  ASSERT_EQ(again->Load(file.data(), file.size()), qlx::kOk);
  EXPECT_EQ(again->LoadState(), 4);
  EXPECT_EQ(drawsOf(*again), 2u);
}

// A member's media chunk reads through the load-stream task, and the load reports its states as it goes.
TEST(WorldEngine, LoadsFromAStreamAndReportsItsStates) {
  std::vector<uint8_t> file;
  ASSERT_EQ(litPlane(120)->Write(&file), qlx::kOk);
  Bytes chunk = {'3', 'D', 'E', 'M', 0, 0, 0, 0, 0, 0, 0, 2};
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<uint8_t>(file.size() >> shift));
  chunk.insert(chunk.end(), file.begin(), file.end());
  const auto world = newWorld();
  std::vector<int32_t> states;
  world->SetLoadStateObserver([&](int32_t state) { states.push_back(state); });
  ASSERT_EQ(world->LoadFromStream(makeRef<CMemStream>(ByteSpan(chunk)).get()), qlx::kOk);
  EXPECT_EQ(world->LoadState(), 4);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), 1);
  EXPECT_EQ(states.back(), 4);
  EXPECT_EQ(drawsOf(*world), 2u);
  EXPECT_EQ(world->LoadFromStream(nullptr), qlx::kNullPointer);
}

// A field of view of 30 degrees down 150 rows at a distance of 250: 67 units make 75 rows, so a square of side 40
// raised by 30 spans rows 20 to 64 and columns 78 to 122, its quarters meeting at (100, 42).
// Each step of a load gives the player time through the world's idle hook, which a world made again by a reset
// keeps, once; the hook's task answers to the load's progress notices and to nothing else.
TEST(WorldEngine, ALoadGivesThePlayerTimeAtItsSteps) {
  std::vector<uint8_t> file;
  ASSERT_EQ(litPlane(120)->Write(&file), qlx::kOk);
  int idled = 0;
  const auto world = makeRef<CZun3dWorldEngine>([] { return 0u; }, [&] { ++idled; });
  ASSERT_EQ(world->Initialize(), qlx::kOk);
  ASSERT_EQ(world->Load(file.data(), file.size()), qlx::kOk);
  const int once = idled;
  EXPECT_GT(once, 0);
  ASSERT_EQ(world->Clear(), qlx::kOk);
  ASSERT_EQ(world->Load(file.data(), file.size()), qlx::kOk);
  EXPECT_EQ(idled, 2 * once);

  CQLXIdleTask task([&] { ++idled; });
  NotificationRecord status;
  status.kind = taskkind::kNotification;
  status.type = notificationtype::kLoadStatus;
  EXPECT_EQ(task.Execute(&status, nullptr, 0, nullptr), qlx::kNotSupported);
  QLXTaskData timer;
  timer.kind = taskkind::kTimer;
  EXPECT_EQ(task.Execute(&timer, nullptr, 0, nullptr), qlx::kNotSupported);
  EXPECT_EQ(task.Execute(nullptr, nullptr, 0, nullptr), qlx::kNullPointer);
  EXPECT_EQ(idled, 2 * once);
  // Once its world is gone, a registration left behind gives no time.
  NotificationRecord progress;
  progress.kind = taskkind::kNotification;
  progress.type = notificationtype::kLoadProgress;
  task.forget();
  EXPECT_EQ(task.Execute(&progress, nullptr, 0, nullptr), qlx::kOk);
  EXPECT_EQ(idled, 2 * once);
}

// The time a load's step gives the player may run a script that empties the world or lets go of its member while
// the file still arrives, at any of the step's notices: the load ends there, the rest of the file changes nothing,
// and a world made again loads.
TEST(WorldEngine, AWorldClearedOrLetGoFromItsOwnLoadStepEndsTheLoad) {
  std::vector<uint8_t> file;
  ASSERT_EQ(litPlane(120)->Write(&file), qlx::kOk);
  // A load left alone first counts its notices; then each is the one that the script acts at.
  int notices = 0;
  for (const bool letGo : {false, true}) {
    for (int at = letGo ? 1 : 0; at <= notices; ++at) {
      SCOPED_TRACE(testing::Message() << (letGo ? "let go" : "cleared") << " at notice " << at);
      Ref<CZun3dWorldEngine> world;
      int heard = -1;
      world = makeRef<CZun3dWorldEngine>([] { return 0u; },
                                         [&] {
                                           if (heard < 0 || ++heard != at) return;
                                           if (letGo) {
                                             world = nullptr;
                                           } else {
                                             EXPECT_EQ(world->Clear(), qlx::kOk);
                                           }
                                         });
      ASSERT_EQ(world->Initialize(), qlx::kOk);
      // The world made again hears nothing of the load that its clearing ended.
      std::vector<int32_t> heardAfter;
      world->SetLoadStateObserver([&](int32_t state) {
        if (heard >= at) heardAfter.push_back(state);
      });
      const auto stream = makeRef<ArrivingStream>(Bytes(file.begin(), file.end()));
      stream->arrived = file.size() / 3;
      ASSERT_EQ(world->LoadFromStream(stream.get()), qlx::kOk);
      ASSERT_EQ(world->LoadState(), 1);
      const Ref<QLXScheduler> scheduler(world->scheduler());
      heard = 0;
      for (size_t step = 0; step < 6; ++step) {
        stream->arrived = std::min(file.size(), stream->arrived + file.size() / 4);
        bool fired = false;
        (void)(world ? world->Service() : scheduler->Service(&fired));
      }
      if (at == 0) {
        notices = heard;
        ASSERT_GT(notices, 2);
        ASSERT_EQ(world->LoadState(), 4);
        continue;
      }
      ASSERT_GE(heard, at);
      EXPECT_EQ(!world, letGo);
      if (world) {
        EXPECT_EQ(heardAfter, std::vector<int32_t>{});
        EXPECT_EQ(world->LoadState(), 0);
        EXPECT_EQ(drawsOf(*world), 0u);
        ASSERT_EQ(world->Load(file.data(), file.size()), qlx::kOk);
        EXPECT_EQ(drawsOf(*world), 2u);
      }
    }
  }
}

TEST(WorldEngineGles, DrawsUprightIntoPixelsTopRowFirst) {
  const auto world = litPlane(40, 30);
  CZun3dWorldRenderer renderer;
  if (qlxFailed(renderer.Render(*world->ViewOfSize(kWidth, kHeight), kWidth, kHeight))) {
    GTEST_SKIP() << "no OpenGL ES context";
  }
  ASSERT_EQ(renderer.width(), kWidth);
  ASSERT_EQ(renderer.height(), kHeight);
  const auto at = [&](int x, int y) { return renderer.pixels()[static_cast<size_t>(y) * kWidth + x]; };
  expectChecked({at(85, 27), at(115, 27), at(115, 57), at(85, 57)});
  EXPECT_EQ(at(100, 17), kBackdrop);
  EXPECT_EQ(at(100, 67), kBackdrop);
  EXPECT_EQ(at(75, 42), kBackdrop);
  EXPECT_EQ(at(100, 108), kBackdrop);
}

}  // namespace
}  // namespace ruvi
