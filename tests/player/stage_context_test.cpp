// A module's call into the player runs on behalf of the calling script's stage, under the engine lock, whether it
// comes from outside any entry or from within one.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "interfaces/kit/registration.h"
#include "interfaces/kit/script_class.h"
#include "movie/records/entry_scope.h"
#include "player/records/script_env.h"
#include "registry/module.h"
#include "script/interpreter/invoke.h"
#include "script/modules/upcalls.h"
#include "shell/module_table.h"
#include "stage/stage_context.h"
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

// A script class whose method notes on whose behalf each of its calls runs.
class Witness final : public ScriptClass<Witness> {
 public:
  static constexpr ZunID kClassId = ZunID("3F6C2B90-7D14-4A0E-8E21-5B9A0C7D4E02");
  static inline std::vector<Behalf> seen;
  using ScriptClass::ScriptClass;

  ZunResult look(ZunMmCallInfo&) {
    const ContextFrame* top = EntryScope::innermost();
    seen.push_back(top ? top->object : Behalf());
    return kOk;
  }

  static constexpr MessageRow<Witness> kMessages[] = {{"new object me"}, {"look object me", &Witness::look}};
};

ZunResult registerWitness(RegCache& cache, IZunCallback&) {
  registerScript<Witness>(cache, scriptBanner("Witness"), Safety::SafeWhenRestricted);
  return kOk;
}

constexpr ClassRow kWitnessClasses[] = {classRow<Witness>()};
const ModuleRow kWitnessModule = {"Witness", kWitnessClasses, &registerWitness};

// A script's calls of a module method look at the stage only when something changed since the last one, and a change
// of the stage that scripts address is such a change, even within one entry and with nothing else between them.
TEST(StageContext, ModuleCallsFollowTheStageThatScriptsAddress) {
  const ExtraModule installed(kWitnessModule);
  AuthoringSession session;
  ASSERT_EQ(session.run("s = new(#script)\ns.scriptType = #movie\ns.scriptText = kLook",
                        {{"kLook",
                          "on look n\nw = plix(\"Witness\").new()\nrepeat with i = 1 to n\nw.look()\n"
                          "end repeat\nend"}}),
            "");
  MovieScriptEnv& env = session.engine().env();
  VmContext& vm = env.vm();
  StageContext& stage = env.stage();
  const auto nested = makeRef<StageContext>();
  stage_InitContext(*nested, *env.movie);
  nested->parent = &stage;

  const auto look = [&](int times) {
    Witness::seen.clear();
    const ScriptValue count = times;
    EXPECT_EQ(zvq_CallHandler(vm, sym_NameStoreFind("look"), {&count, 1}), kOk);
    return Witness::seen;
  };
  const EntryScope entry(stage);
  EXPECT_EQ(look(3), std::vector<Behalf>(3, Behalf(&stage)));
  {
    const StageScope scope(env, *nested);
    EXPECT_EQ(look(3), std::vector<Behalf>(3, Behalf(nested.get())));
  }
  EXPECT_EQ(look(2), std::vector<Behalf>(2, Behalf(&stage)));
}

}  // namespace
}  // namespace ruvi
