// setPref and getPref: small texts that a movie keeps in the player's preference folder.
#include <algorithm>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "player/bridge/system_services.h"
#include "player/commands/builtin_tables.h"

namespace ruvi {
namespace {

// The first entry doubles as the default that plr_PrefFilePath appends to a name without a dot.
constexpr std::string_view kExtensions[] = {".txt", ".htm", ".xml"};
constexpr int64_t kQuotaBytes = 65536;
constexpr int64_t kQuotaFiles = 20;
constexpr int32_t kQuotaQuestionText = 5008;

// Of the name in the first argument. Nothing after an error, and when there is no such folder.
std::optional<PathRef> plr_PrefFilePath(ScriptCall& call) {
  // The name is copied because it is rewritten: "scores/level1" becomes "scores_level1.txt". Only
  // the last dot counts and case does not, so "a.b.TXT" passes, while "notes." has the extension
  // "." and is refused.
  std::string name(call.text(1));
  if (call.failed()) return std::nullopt;
  // With separators and NULs turned into underscores, the name stays one entry directly in the
  // folder.
  std::ranges::replace_if(
      name, [](char c) { return c == '/' || c == ':' || c == '\\' || c == '\0'; }, '_');
  if (name.find('.') == name.npos) name += kExtensions[0];
  if (!std::ranges::count(kExtensions, txt_FoldCaseAscii(name.substr(name.rfind('.'))))) {
    return call.fail(ScriptError::BadPreferenceFile, call[1]), std::nullopt;
  }
  PathRef path = path_GetAppFolder(AppFolder::Preferences);
  return !path.empty() && path_Append(path, name) ? std::optional(path) : std::nullopt;
}

// Counts the change in, unless it takes more than the quota and the user declines.
bool chargeQuota(PreferenceQuota& quota, int64_t oldSize, int64_t newSize) {
  // An empty file counts as no file. With 65000 bytes stored, growing a text from 100 to 700 bytes
  // gives 65600, which is over the limit, while the file count stays the same.
  const int64_t bytes = quota.bytes + newSize - oldSize;
  const int64_t files = quota.files + (newSize > 0) - (oldSize > 0);
  // A text that shrinks or keeps its size is let through even over the quota. Consent is
  // remembered in the quota, so the question is not put again; a refusal leaves both counts as
  // they were.
  if ((bytes > kQuotaBytes || files > kQuotaFiles) && newSize > oldSize && !quota.lifted) {
    quota.lifted = ui_AskConsent(res_GetString(kQuotaQuestionText));
    if (!quota.lifted) return false;
  }
  quota.bytes = bytes;
  quota.files = files;
  return true;
}

ScriptValue setPref(ScriptCall& call) {
  // Both texts are read before the path is made, so a bad second argument also stops at the
  // failed() test in plr_PrefFilePath and nothing is written.
  call.text(1);
  const std::string_view text = call.text(2);
  const auto path = plr_PrefFilePath(call);
  if (!path) return {};
  const bool exists = file_Exists(*path);
  const int64_t oldSize = exists ? file_GetSize(*path).value_or(0) : 0;
  // The quota is charged in web safe mode only, and before the disk is touched: a declined
  // question leaves the file unchanged and raises no script error.
  if (plr_IsWebSafeMode(call.vm) && !chargeQuota(envOf(call.vm)->runtime->preferenceQuota, oldSize, std::ssize(text))) {
    return {};
  }
  // An empty text deletes the preference, which also succeeds when there was none.
  const bool done = text.empty() ? !exists || file_Delete(*path) : file_Save(*path, asBytes(text));
  return done ? ScriptValue() : call.fail(ScriptError::BadPreferenceFile, call[1]);
}

// A missing file is void, not an error; a file that exists but cannot be read is an error.
ScriptValue getPref(ScriptCall& call) {
  const auto path = plr_PrefFilePath(call);
  if (!path || !file_Exists(*path)) return kVoid;
  const auto contents = file_ReadAll(*path);
  return contents ? asText(*contents) : call.fail(ScriptError::BadPreferenceFile, call[1]);
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::setPref, setPref, "-2"},
    {sym::getPref, getPref, "x1"},
};

}  // namespace

BuiltinTable preferenceBuiltins() { return kBuiltins; }

}  // namespace ruvi
