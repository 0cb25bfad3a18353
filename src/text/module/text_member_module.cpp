/*
 * Registers the text member type and a second class that tells the host which module files the
 * text engine needs. registerTextMembers writes both into the registry cache, and kClasses lists
 * the same two classes for the module row that the rest of the program links to. The enumerator
 * holds no paths itself: it asks the host's support-file service, reached through its callback,
 * for the file behind each of two class ids.
 */
#include "text/module/text_member_module.h"

#include "interfaces/host/text_services.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/registration.h"
#include "interfaces/module/support_files.h"
#include "registry/keys.h"
#include "text/member/text_asset.h"

namespace ruvi {

namespace {

// Rectangle settable, linkable, reads its own linked file, takes filters.
constexpr uint32_t kTextAssetCaps = 0x10230;
constexpr ZunID kTextFileEnumClassId = ZunID("6387C856-739C-11D2-B823-00A0C99B5B55");
// The player's message pool has no strings.
constexpr std::string_view kNoString = "** String Not Available! **";
// Two four-character type codes run together; the trailing space pads the second one to four.
constexpr std::string_view kTextFileTypes = "TEXTRTF ";

// The files of the text engine's two services, in order.
constexpr ZunID kSupportClasses[] = {kTextManagerClassId, kTextSupportClassId};

class CTextFileEnum final : public ModuleObject<IZunVtSupportFileEnumerator> {
 public:
  static constexpr ZunID kClassId = kTextFileEnumClassId;
  using ModuleObject::ModuleObject;

  ZunResult CountSupportFiles(int32_t& count) override {
    count = 0;
    const auto services = query<IZunVtSupportFileServices>(callback());
    if (!services) return kErrNoInterface;
    for (const ZunID& classId : kSupportClasses) {
      std::string file;
      // The path is thrown away, but a class whose file can't be found ends the count with its
      // error. If the second lookup fails, count stays at 1.
      if (const ZunResult result = services->GetModuleFile(classId, file); failed(result)) return result;
      ++count;
    }
    return kOk;
  }

  ZunResult GetSupportFile(int32_t index, std::string& file) override {
    const auto services = query<IZunVtSupportFileServices>(callback());
    if (!services) return kErrNoInterface;
    // Valid indexes are 0 and 1, the order of kSupportClasses; 2 gives kErrBadParam.
    if (index < 0 || index >= static_cast<int32_t>(std::size(kSupportClasses))) return kErrBadParam;
    return services->GetModuleFile(kSupportClasses[index], file);
  }
};

ZunResult registerTextMembers(RegCache& cache, IZunCallback&) {
  registerMemberType(
      cache, CTextAsset::kClassId,
      {.symbol = "text", .displayName = kNoString, .caps = kTextAssetCaps, .safety = Safety::SafeWhenRestricted})
      .Put(key::kName, std::string(kNoString))
      .Put(key::kFileCreator, std::string("????"))
      .Put(key::kFileTypes, std::string(kTextFileTypes))
      .Put(key::kMacScrapTypes, std::string(kTextFileTypes))
      .Put(key::kFileExts, std::string("*.txt;*.rtf;*.htm;*.html;*.cgi"));
  cache.AddEntry(kTextFileEnumClassId, IZunVtSupportFileEnumerator::kId);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CTextAsset>(), classRow<CTextFileEnum>()};

}  // namespace

const ModuleRow kTextMemberModule = {"TextMember", kClasses, &registerTextMembers};

}  // namespace ruvi
