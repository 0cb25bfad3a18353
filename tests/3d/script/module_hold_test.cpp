// The 3D module's hold on the host: the first hold keeps the callback, the last release lets it go.
#include <gtest/gtest.h>

#include "3d/script/module/module_hold.h"

namespace ruvi {
namespace {

// A host that makes nothing; the hold only keeps it.
class Host final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrInternal; }
  RegCache& GetRegistry() override { std::abort(); }
};

TEST(ModuleHold, KeepsTheFirstCallbackUntilTheLastRelease) {
  ASSERT_EQ(ModuleCallback(), nullptr);
  ReleaseModuleServices();  // nothing held: nothing changes
  EXPECT_EQ(ModuleCallback(), nullptr);

  const auto first = makeRef<Host>(), second = makeRef<Host>();
  AcquireModuleServices(*first);
  AcquireModuleServices(*second);
  EXPECT_EQ(ModuleCallback(), first.get());
  ReleaseModuleServices();
  EXPECT_EQ(ModuleCallback(), first.get());
  ReleaseModuleServices();
  EXPECT_EQ(ModuleCallback(), nullptr);
  {
    const ModuleHold hold(*second);
    EXPECT_EQ(ModuleCallback(), second.get());
  }
  EXPECT_EQ(ModuleCallback(), nullptr);
}

}  // namespace
}  // namespace ruvi
