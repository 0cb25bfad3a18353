/*
 * Translates engine results into host results and builds the texts that scripts are shown about 3D
 * objects. Codes go through a fixed table, and several engine codes may share one host code.
 */
#include "3d/script/support/results.h"

#include <utility>

#include <fmt/core.h>

namespace ruvi {
namespace {

// Engine code first, host code second. It is searched from the top, so the first entry for an
// engine code counts.
constexpr std::pair<uint32_t, uint32_t> kEngineToHost[] = {
    {0x80000000, 0x80046005}, {0x80000001, 0x80046000}, {0x80000002, 0x80040002}, {0x80000003, 0x80040006},
    {0x80000004, 0x80040052}, {0x80000005, 0x80040052}, {0x820d0008, 0x80040052}, {0x80000006, 0x800407d8},
    {0x80000007, 0x80046001}, {0x80000008, 0x80046002}, {0x8000000b, 0x80040053}, {0x8000000c, 0x80040053},
    {0x820d0002, 0x80040053}, {0x8000000d, 0x80046003}, {0x8000000e, 0x80046009}, {0x8000000f, 0x8004600a},
    {0x80000012, 0x80040018}, {0x80000013, 0x80040001}, {0x82040002, 0x80040054}, {0x820ba005, 0x80046008},
    {0x820ba006, 0x80046007}, {0x820ba007, 0x80046004}, {0x820d0001, 0x80040058}, {0x820d0004, 0x80040050},
};

constexpr QLXRESULT kEngineDataPending = 0x02040001;

}  // namespace

ZunResult MapEngineResult(QLXRESULT result) {
  // Tested ahead of qlxFailed because this code has its top bit clear, unlike those in the table,
  // and must not pass for plain success.
  if (result == kEngineDataPending) return kErrDataNotAvailable;
  if (!qlxFailed(result)) return kOk;
  for (const auto& [engine, host] : kEngineToHost) {
    if (static_cast<uint32_t>(result) == engine) return static_cast<ZunResult>(host);
  }
  // A failure without an entry is still reported as one.
  return kErrInternal;
}

std::string KindAndName(std::string_view kind, std::string_view name) {
  std::string text;
  // The 4 is for the brackets and quotes, as in texture("wood").
  text.reserve(kind.size() + name.size() + 4);
  text.append(kind).append("(\"").append(name).append("\")");
  return text;
}

std::string NameTakenText(std::string_view kind, std::string_view name) {
  return fmt::format("The 3D world already holds a {} named \"{}\"", kind, name);
}

std::string GoneText(std::string_view kind) {
  return fmt::format("The {} is gone: it was deleted from its 3D world, or the world was reset", kind);
}

}  // namespace ruvi
