// SecPrefs, big-endian: u32 header, which is kAllPermitted or 0; then for each domain u32 length and the text with its
// NUL.
#include "movie/security/access_check.h"

#include <algorithm>

#include "movie/records/player_record.h"
#include "platform/base/error_word.h"
#include "platform/engine/host_callbacks.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr uint32_t kAllPermitted = fourCC("ALL!");
constexpr size_t kLongestRecord = 16384;

struct StoredList {
  bool all = false;
  std::vector<std::string> domains;
};

struct Permissions {
  std::optional<StoredList> stored;  // read on first use
  std::vector<std::string> urls;     // granted in this run
  bool all = false;
  bool asking = false;
} permissions;

StoredList readStoredList() {
  // The earlier error is put back after the read, so a preferences file that cannot be read gives
  // an empty list and no new error.
  const ErrorWord earlier = err_Take();
  const Bytes file = file_ReadAll(sec_GetPrefsPath()).value_or(Bytes{});
  err_Take();
  err_Post(earlier);

  ByteReader in(file);
  StoredList list{in.u32() == kAllPermitted};
  // A length counts the NUL, so 1 or less names nothing and ends the list, as does a length over
  // 16384 or past the end of the data.
  for (uint32_t length = in.u32(); length > 1 && length <= kLongestRecord && in.holds(length, 1); length = in.u32()) {
    list.domains.emplace_back(in.text(length).c_str());
  }
  return list;
}

void writeStoredList(const StoredList& list) {
  ByteWriter out;
  out.u32(list.all ? kAllPermitted : 0);
  for (const std::string& domain : list.domains) {
    out.u32(domain.size() + 1);
    out.text(domain);
    out.u8(0);
  }
  file_Save(sec_GetPrefsPath(), out.data());
}

// Neither the user nor the list of this run should see a password.
std::string withoutUserInformation(std::string url) {
  const size_t colon = url.find(':');
  const size_t host = colon == url.npos ? colon : url.find_first_not_of('/', colon + 1);
  if (host == url.npos) return url;
  const size_t at = url.rfind('@', url.find_first_of("/?#\\", host));
  return at == url.npos || at < host ? url : url.erase(host, at + 1 - host);
}

void remember(uint32_t answer, std::string_view domain, std::string url) {
  permissions.all = answer & kAccessPermitAll;
  if (!url.empty()) permissions.urls.push_back(std::move(url));
  // The stored list is gone here if sec_Reset ran while the host was asking; the grant then lasts
  // for this run only.
  if (!(answer & (kAccessRememberDomain | kAccessRememberAll)) || !permissions.stored) return;
  StoredList& stored = *permissions.stored;
  // The longest name kept, 16383 bytes, takes 16384 with its NUL, the most that readStoredList
  // accepts.
  if ((answer & kAccessRememberDomain) && domain.size() < kLongestRecord) stored.domains.emplace_back(domain);
  stored.all = answer & kAccessRememberAll;
  writeStoredList(stored);
}

}  // namespace

PathRef sec_GetPrefsPath() {
  PathRef path = path_GetAppFolder(AppFolder::Preferences);
  if (!path.empty()) path_Append(path, "SecPrefs");
  return path;
}

// The file stays as it is and is read again at the next check.
void sec_Reset() { permissions = {}; }

bool sec_CheckAccess(MovieContext& context, std::string_view domain, std::string_view url) {
  if (domain.empty()) return false;
  if (!permissions.stored) permissions.stored = readStoredList();
  const auto isDomain = [&](std::string_view known) { return txt_EqualNoCaseAscii(known, domain); };
  if (permissions.all || permissions.stored->all || std::ranges::any_of(permissions.stored->domains, isDomain))
    return true;
  std::string shown = withoutUserInformation(std::string(url));
  // Grants of this run match the whole URL, so another page of the same domain is asked about
  // again.
  if (std::ranges::count(permissions.urls, shown)) return true;

  const auto& ask = hostCallbacksOf(*context.player).askNetworkAccess;
  if (!ask) return true;
  // A request that comes in while the host is still asking is refused at once, without a second
  // question.
  if (std::exchange(permissions.asking, true)) return false;
  const uint32_t answer = ask(context, shown);
  permissions.asking = false;
  // A refusal is not kept, so the same request asks again.
  if (answer & kAccessPermit) remember(answer, domain, std::move(shown));
  return answer & kAccessPermit;
}

}  // namespace ruvi
