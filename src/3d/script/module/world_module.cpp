#include "3d/script/module/world_module.h"

#include <cstdio>

#include "3d/script/member/world_asset.h"
#include "3d/script/modifiers/collision_generator.h"
#include "3d/script/module/module_hold.h"
#include "3d/script/values/transform_value.h"
#include "interfaces/host/player.h"
#include "interfaces/kit/registration.h"
#include "registry/keys.h"
#include "registry/qp_string.h"

namespace ruvi {
namespace {

constexpr ZunID kRegisterClassId = ZunID("95E83009-8289-4CBB-8244-00D9F9F22B15");
// The kind of receptor through which readers of world files hand the member its world.
constexpr ZunID kReceptor3dId = ZunID("CF572456-16B4-4B5F-9D3C-207220563B07");

constexpr ZunResult kErrHostTooOld = 0x8004000e;
constexpr int kOldestHostVersion = 11;
constexpr int64_t kLoadControlOptions = 2;
// Resizable, with an image, streamed media and script access, as the player reads these bits; a linked member opens
// its file itself, so that its world loads while the file is still arriving.
constexpr uint32_t kWorldAssetCaps = 0xD030;
// The member type's texts are the application's, in this string group: 1 its display name, 2 its name.
constexpr std::string_view kAssetStrings = "C3DAssetStrs";
constexpr std::string_view kWorldFileTypes = "W3D ";

constexpr std::string_view kMessageTable =
    "plix Quellarin3DAsset\n"
    " -- This Plix provides 3d functionality to Vantorix movies \n"
    "new object me\n"
    "* getRendererServices \n"
    "* transform -- returns a new transform set to identity \n"
    "* bumpMapToNormalMap object bumpMapImg, integer bumpiness -- converts a grayscale bump map image to normal map\n"
    "* newppeffect symbol effectname -- post processing effect object creation";

// Told when the player closes; it lets go of the module's hold on the host.
class CZun3dRegister final : public Component<IZunMmTerminator> {
 public:
  static constexpr ZunID kClassId = kRegisterClassId;

  ZunResult Terminate() override {
    ReleaseModuleServices();
    return kOk;
  }
};

// The registry may start before any player can name its version; only a version that is read and too old refuses.
bool hostIsRecentEnough(IZunCallback& callback) {
  const auto info = query<IZunAppInfo>(callback);
  std::string version;
  if (!info || failed(info->GetInfo(AppInfo::Version, version))) return true;
  int major = 0, minor = 0;
  return std::sscanf(version.c_str(), "%d.%d", &major, &minor) < 1 || major >= kOldestHostVersion;
}

ZunResult registerWorlds(RegCache& cache, IZunCallback& callback) {
  const ModuleHold hold(callback);
  if (!hostIsRecentEnough(callback)) return kErrHostTooOld;
  cache.AddEntry(kRegisterClassId, IZunPlixLoadControl::kId).Put(key::kPlixLoadControlOptions, kLoadControlOptions);
  cache.AddEntry(kRegisterClassId, IZunMmTerminator::kId);
  cache.AddEntry(CZun3dAsset::kClassId, IZunInitFromDict::kId);
  cache.AddEntry(CZun3dTransform::kClassId, IZun3dTransformMatrix::kId);
  const QPString displayName(kAssetStrings, 1);
  const QPString name(kAssetStrings, 2);
  registerMemberType(cache, CZun3dAsset::kClassId,
                     {.symbol = "quellarin3d",
                      .displayName = displayName.text(),
                      .caps = kWorldAssetCaps,
                      .safety = Safety::SafeWhenRestricted,
                      .category = "ThreeD"})
      .Put(key::kName, name.text())
      .Put(key::kFormat, std::string("kZunCfFormat_3D"))
      .Put(key::kFileCreator, std::string("????"))
      .Put(key::kFileTypes, std::string(kWorldFileTypes))
      .Put(key::kMacScrapTypes, std::string(kWorldFileTypes))
      .Put(key::kFileExts, std::string("*.w3d"))
      .Put(k3dAssetTypeKey, int64_t{0})
      .putIds(key::kUnderstoodReceptors, {kReceptor3dId});
  registerScript(cache, CZun3dAsset::kClassId, std::string(kMessageTable), Safety::SafeWhenRestricted);
  return kOk;
}

// Made by class id. The collision generator is offered as the other classes are, though nothing makes one.
constexpr ClassRow kClasses[] = {classRow<CZun3dRegister>(), classRow<CZun3dAsset>(), classRow<CZun3dTransform>(),
                                 classRow<CZun3dGenCollision>()};

}  // namespace

const ModuleRow kQuellarin3dModule = {"Quellarin3D", kClasses, &registerWorlds};

}  // namespace ruvi
