/*
 * Ties the classes of the streaming audio module to the ids under which the host makes them, and
 * enters the module in the registry cache. Registration first asks the host for its sound
 * interface and enters nothing without it; then it adds the member type and the support file
 * enumerator. That enumerator asks a host service for the files of two other modules.
 */
#include "sound/qla/streaming_module.h"

#include "interfaces/host/sound.h"
#include "interfaces/kit/registration.h"
#include "interfaces/module/support_files.h"
#include "registry/files/file_object.h"
#include "registry/qp_string.h"
#include "sound/formats/sound_ids.h"
#include "sound/qla/decompression_driver.h"
#include "sound/qla/streaming_actor.h"
#include "sound/qla/streaming_member.h"

namespace ruvi {

namespace {

constexpr ZunID kRegisterClassId = ZunID("52184812-59D8-11D0-A3B2-00050270B208");
constexpr ZunID kFileEnumClassId = ZunID("0AD4D1E1-7407-11D2-B823-00A0C99B5B55");
constexpr ZunResult kErrNoSuchFile = 0x80040001;
// The member may be asked for its rectangle and may be linked.
constexpr uint32_t kStreamingAssetCaps = 3;

// The files of the two classes whose modules the member relies on: the layer III decompressor and the URL files.
class CQlaFileEnum final : public ModuleObject<IZunVtSupportFileEnumerator> {
 public:
  static constexpr ZunID kClassId = kFileEnumClassId;
  using ModuleObject::ModuleObject;

  ZunResult CountSupportFiles(int32_t& count) override {
    // Zero goes out first and 2 only after both lookups succeed. If the second file can't be
    // found, the caller gets the error and a count of 0, not 1.
    count = 0;
    const auto services = query<IZunVtSupportFileServices>(callback());
    if (!services) return kErrNoInterface;
    std::string file;
    for (const ZunID* id : {&kLayer3ClassId, &kUrlFileClassId}) {
      if (const ZunResult result = services->GetModuleFile(*id, file); failed(result)) return result;
    }
    count = 2;
    return kOk;
  }

  ZunResult GetSupportFile(int32_t index, std::string& file) override {
    const auto services = query<IZunVtSupportFileServices>(callback());
    if (!services) return kErrNoInterface;
    // The indexes start at 0 and must agree with CountSupportFiles: 0 and 1 name files, while 2 or
    // -1 ends in kErrNoSuchFile. A third file needs a branch here, an id in that loop and a higher
    // count.
    if (index == 0) return services->GetModuleFile(kLayer3ClassId, file);
    if (index == 1) return services->GetModuleFile(kUrlFileClassId, file);
    return kErrNoSuchFile;
  }
};

class CRegister final : public Component<IZunRegister> {
 public:
  static constexpr ZunID kClassId = kRegisterClassId;
};

ZunResult registerStreamingAudio(RegCache& cache, IZunCallback& callback) {
  // Without the movie's sound channels the member could not play.
  if (!query<IZunVtSound2>(callback)) return kErrNoInterface;
  const QPString displayName("CRegister", 1);
  registerMemberType(
      cache, qla::kMemberClassId,
      {"QLA", displayName.text(), kStreamingAssetCaps, Safety::SafeWhenRestricted, "Media", ActorType::Sprite});
  cache.AddEntry(kFileEnumClassId, IZunVtSupportFileEnumerator::kId);
  return kOk;
}

// Each id that the registration enters needs a row here. The actor's row is written out because it
// pairs its id with a creating function.
constexpr ClassRow kClasses[] = {
    classRow<CRegister>(),
    classRow<qla::CQlaAsset>(),
    {qla::kActorClassId, &qla::createStreamingActor},
    classRow<qla::CDecompressionDriver>(),
    classRow<CQlaFileEnum>(),
};

}  // namespace

const ModuleRow kStreamingAudioModule = {"Streaming audio", kClasses, &registerStreamingAudio};

}  // namespace ruvi
