// A module's call into the player runs on behalf of the calling script's stage, under the engine lock, whether it
// comes from outside any entry or from within one.
#include <gtest/gtest.h>

#include <thread>

#include "movie/records/entry_scope.h"
#include "player/records/script_env.h"
#include "script/modules/upcalls.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

using Behalf = decltype(ContextFrame::object);

// What the routine finds while it runs: the frames end with the call.
struct Seen {
  bool locked = false;
  const ContextFrame* frame = nullptr;
  Behalf behalf;
  const ContextFrame* previous = nullptr;
};

Seen runIn(VmContext& vm) {
  Seen seen;
  EXPECT_EQ(
      ctx_RunInStageContext(vm,
                            [&] {
                              const ContextFrame* top = EntryScope::innermost();
                              seen = {lock_IsHeld(), top, top ? top->object : Behalf(), top ? top->previous : nullptr};
                              return kOk;
                            }),
      kOk);
  return seen;
}

TEST(StageContext, ModuleCallsRunOnTheStagesBehalfUnderTheLock) {
  AuthoringSession session;
  session.run("x = 1");
  MovieScriptEnv& env = session.engine().env();
  VmContext& vm = env.vm();
  StageContext& stage = env.stage();

  ASSERT_FALSE(lock_IsHeld());
  const Seen outside = runIn(vm);
  EXPECT_TRUE(outside.locked);
  ASSERT_TRUE(outside.frame);
  EXPECT_EQ(outside.behalf, Behalf(&stage));
  EXPECT_FALSE(lock_IsHeld());
  EXPECT_EQ(EntryScope::innermost(), nullptr);

  {
    // Within the interpreter's own entry the stage is put on top, so callbacks find its movie.
    const EntryScope interpreter(vm);
    const Seen seen = runIn(vm);
    ASSERT_TRUE(seen.frame);
    EXPECT_EQ(seen.behalf, Behalf(&stage));
    EXPECT_EQ(seen.previous, EntryScope::innermost());
    EXPECT_EQ(EntryScope::innermost()->object, Behalf(&vm));
  }
  {
    // Within an entry on the stage's behalf the call runs in that entry.
    const EntryScope entry(stage);
    const Seen seen = runIn(vm);
    EXPECT_TRUE(seen.locked);
    EXPECT_EQ(seen.frame, EntryScope::innermost());
  }
  EXPECT_FALSE(lock_IsHeld());

  // Another thread never borrows this thread's entry: it waits for the lock and enters on its own.
  Seen other;
  std::thread worker;
  {
    const EntryScope entry(stage);
    worker = std::thread([&] { other = runIn(vm); });
  }
  worker.join();
  EXPECT_TRUE(other.locked);
}

}  // namespace
}  // namespace ruvi
