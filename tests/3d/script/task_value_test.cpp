// A task value carries an engine task: the world runs that task for an event registered with it, and the value
// answers as gone until a task is given to it.
#include <gtest/gtest.h>

#include "3d/scene/scene_fixture.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/support/results.h"
#include "3d/script/values/task_value.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

using TaskValue = testing_world::MemberWorld;

TEST_F(TaskValue, AnswersAsGoneUntilItCarriesATask) {
  const auto value = makeRef<CZun3dTask>(asset->callback());
  ScriptValue out, answer;
  Symbol ilk{};
  Ref<QLXTask> task;
  EXPECT_EQ(value->GetProp(ScriptValue(), Symbol{}, {}, out), kErr3dGone);
  EXPECT_EQ(value->GetIlk(ilk), kErr3dGone);
  EXPECT_EQ(value->getEngineTask(task), kErr3dGone);
  EXPECT_EQ(value->IsIlk(ScriptValue(sym_NameStoreFind("task")), answer), kOk);
  EXPECT_EQ(answer.integer(), 1);
  EXPECT_EQ(value->IsIlk(ScriptValue(sym_NameStoreFind("transform")), answer), kOk);
  EXPECT_EQ(answer.integer(), 0);

  value->setEngineTask(nullptr);
  EXPECT_EQ(value->getEngineTask(task), kOk);
  EXPECT_FALSE(task);
  EXPECT_EQ(value->GetProp(ScriptValue(), sym_NameStoreFind("name"), {}, out), kErrNoSuchProperty);
  EXPECT_EQ(value->GetIlk(ilk), kOk);
  EXPECT_EQ(ilk, sym_NameStoreFind("task"));
  EXPECT_EQ(value->AccessPropRef(ScriptValue(), sym_NameStoreFind("name"), {}, out), kErrAccessNotSupported);
  EXPECT_EQ(value->StringRep(out), kOk);
  EXPECT_EQ(out.text(), "task( IZun3dTask::getName() is not implemented )");
}

TEST_F(TaskValue, HasTheWorldRunItsTaskForAnEvent) {
  CZun3dWorld& world = *asset->ScriptWorld();
  const auto counting = makeRef<testing_scene::CountingTask>();
  ScriptValue value;
  ASSERT_EQ(CZun3dTask::Make(asset->callback(), counting, value), kOk);
  const Symbol bang = sym_NameStoreFind("bang");
  ASSERT_EQ(world.registerEvent(bang, Symbol{}, value, {}, nullptr), kOk);
  EXPECT_EQ(world.sendEvent(bang), kOk);
  EXPECT_EQ(world.sendEvent(bang), kOk);
  EXPECT_EQ(counting->runs, 2);

  // A task value that carries no task registers nothing.
  ScriptValue empty;
  ASSERT_EQ(CZun3dTask::Make(asset->callback(), nullptr, empty), kOk);
  EXPECT_EQ(world.registerEvent(bang, Symbol{}, empty, {}, nullptr), kErrBadParam);
}

}  // namespace
}  // namespace ruvi
