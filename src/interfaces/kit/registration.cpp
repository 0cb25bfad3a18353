/*
 * Fills registry entries for script classes and member types by chained Put calls, and returns the
 * dictionary so that a caller can add further keys.
 */
#include "interfaces/kit/registration.h"

#include <fmt/format.h>

namespace ruvi {

namespace {

RegistryDict& withSafety(RegistryDict& entry, Safety safety) {
  // An unrestricted class gets no key, not a false one.
  return safety == Safety::SafeWhenRestricted ? entry.Put(key::kSafeForQuellarin, true) : entry;
}

}  // namespace

// The registerScript template puts this on a line before the message rows.
std::string scriptBanner(std::string_view name) {
  return fmt::format("plix {} -- version {}.r{}", name, kModuleVersion, kModuleBuild);
}

RegistryDict& registerScript(RegCache& cache, const ZunID& classId, std::string messageTable, Safety safety) {
  return withSafety(cache.AddEntry(classId, IZunMmXScript::kId).Put(key::kMsgTable, std::move(messageTable)), safety);
}

RegistryDict& registerMemberType(RegCache& cache, const ZunID& classId, const MemberTypeInfo& info) {
  return withSafety(cache.AddEntry(classId, IZunMmXAsset::kId), info.safety)
      .Put(key::kSymbolString, std::string(info.symbol))
      .Put(key::kDisplayNameString, std::string(info.displayName))
      .Put(key::kDisplayCategoryString, std::string(info.category))
      .Put(key::kActorType, static_cast<int64_t>(info.actorType))
      .Put(key::kAssetCaps, int64_t{info.caps});
}

}  // namespace ruvi
