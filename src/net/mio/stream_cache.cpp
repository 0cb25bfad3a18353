#include "net/mio/stream_cache.h"

#include <algorithm>

#include "net/mio/pipe_stream.h"
#include "net/mio/stream_attributes.h"
#include "net/mio/transfer_record.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

using enum CacheEntryState;

bool asksForCache(std::string_view query) {
  constexpr std::string_view kWord = "forcecache";
  return txt_StartsNoCaseAscii(query, kWord) &&
         (query.size() == kWord.size() || !std::isalnum(static_cast<uint8_t>(query[kWord.size()])));
}

// The scheme and host ignore case; the path and the query do not.
bool isSameUrl(const PathRef& a, const PathRef& b) {
  return path_Equal(a, b) && (a.components.empty() || a.endsInSeparator == b.endsInSeparator);
}

}  // namespace

CacheEntryObject::CacheEntryObject(PathRef url, bool post) : url_(std::move(url)) {
  const std::string text = path_ToString(url_);
  const size_t query = text.find('?');
  if (post) {
    noStore_ = true;
  } else if (txt_StartsNoCaseAscii(text, "ftp:")) {
    ftp_ = true;
  } else if (query != std::string::npos) {
    forceCache_ = asksForCache(std::string_view(text).substr(query + 1));
    noStore_ = !forceCache_;
  } else {
    noStore_ = txt_StartsNoCaseAscii(text, "javascript:");
  }
}

void CacheEntryObject::SetKeep(StreamCacheObject* cache, int32_t count) {
  keep_ = count;
  if (count == 0 && noStore_ && state_ >= Downloading) drop();
  if (count != 0 && !owner_ && cache) cache->makeNewest(*this);
}

void CacheEntryObject::countOpens(int32_t change) {
  opens_ += change;
  if (opens_ == 0 && owner_) owner_->keepToLimit();
}

ZunResult CacheEntryObject::BeginTransfer(NetDownload& download) {
  if (state_ != New && state_ != FetchAgain) return kErrCacheEntryState;
  download_ = &download;
  state_ = Downloading;
  return kOk;
}

bool CacheEntryObject::Revalidate(IZunMIOProperties& response) {
  const std::string date = response.getOr<std::string>(key::kLastModified, "");
  if (!ftp_ && !forceCache_ && date.empty()) revalidatable_ = false;
  if (!revalidatable_ || !committed_) return false;
  if (forceCache_) return true;
  int64_t newLength = 0;
  int64_t oldLength = 0;
  return succeeded(response.Get(key::kMioFileLength, newLength)) &&
         succeeded(attributes_.Get(key::kMioFileLength, oldLength)) && newLength == oldLength &&
         txt_EqualNoCaseAscii(date, attributes_.getOr<std::string>(key::kLastModified, ""));
}

void CacheEntryObject::commit(const RegistryDict& attributes, int64_t size) {
  committed_ = std::move(temporary_);
  attributes_ = attributes;
  size_ = size;
  if (path_ToString(url_).starts_with(MarkerUrlPrefix)) {
    PathRef real = path_FromText(attributes_.getOr<std::string>(key::kMioRealUrl, ""));
    if (real.isUrl()) url_ = std::move(real);
  }
  Finish();
  if (owner_) owner_->keepToLimit();
}

void CacheEntryObject::keepCommitted() {
  temporary_.reset();
  Finish();
}

void CacheEntryObject::Finish() {
  download_ = nullptr;
  state_ = Complete;
  if (noStore_ && keep_ == 0) drop();
}

void CacheEntryObject::Fail() {
  temporary_.reset();
  download_ = nullptr;
  state_ = Failed;
  drop();
}

void CacheEntryObject::drop() {
  if (StreamCacheObject* cache = std::exchange(owner_, nullptr)) cache->entries_.remove(Ref(this));
}

ZunResult StreamCacheObject::Init(const PathRef& folder, int64_t limit, CacheVerification mode) {
  if (mode > CacheVerification::Never) return kErrBadArgumentValue;
  if (const ZunResult result = SetFolder(folder); failed(result)) return result;
  limit_ = limit;
  return SetMode(mode);
}

void StreamCacheObject::Close() {
  SetFolder({});
  limit_ = 0;
  mode_ = CacheVerification::Once;
}

void StreamCacheObject::SetLimit(int64_t bytes) {
  limit_ = bytes;
  keepToLimit();
}

void StreamCacheObject::keepToLimit() {
  int64_t total = 0;
  for (const auto& entry : entries_) total += entry->size_;
  for (const auto& entry : std::vector(entries_.rbegin(), entries_.rend())) {
    if (total <= limit_) break;
    if (entry->state_ != Complete || entry->keep_ != 0 || entry->opens_ != 0) continue;
    total -= entry->size_;
    entry->drop();
  }
}

ZunResult StreamCacheObject::SetMode(CacheVerification mode) {
  if (mode < CacheVerification::Once || mode > CacheVerification::Never) return kErrBadArgumentValue;
  mode_ = mode;
  return kOk;
}

ZunResult StreamCacheObject::SetFolder(const PathRef& folder) {
  if (!folder.empty() && !file_IsFolder(folder)) return kErrFileNotFound;
  Clear();
  folder_ = folder;
  privateFolder_.reset();
  return kOk;
}

void StreamCacheObject::Clear() {
  for (const auto& entry : std::exchange(entries_, {})) entry->owner_ = nullptr;
}

CacheEntryObject* StreamCacheObject::Find(const PathRef& url) const {
  const auto found = std::ranges::find_if(entries_, [&](const auto& entry) {
    return (!entry->noStore_ || entry->keep_ != 0) && isSameUrl(entry->url_, url);
  });
  return found == entries_.end() ? nullptr : found->get();
}

CacheEntryObject* StreamCacheObject::findUsable(const PathRef& url) const {
  CacheEntryObject* entry = Find(url);
  return entry && entry->state_ == Complete && !mustVerify(*entry) ? entry : nullptr;
}

ZunResult StreamCacheObject::FindOrCreate(const PathRef& url, bool post, Ref<CacheEntryObject>& entry) {
  Ref<CacheEntryObject> found = post ? nullptr : Find(url);
  if (!found) found = makeRef<CacheEntryObject>(url, post);
  if (found->state_ < Downloading || (found->state_ == Complete && mustVerify(*found))) {
    found->temporary_ = newFile(url);
    if (!found->temporary_) return kErrNoCacheFileName;
    if (found->state_ == Complete) found->state_ = FetchAgain;
  }
  makeNewest(*found);
  entry = std::move(found);
  return kOk;
}

void StreamCacheObject::makeNewest(CacheEntryObject& entry) {
  entry.drop();
  entry.owner_ = this;
  entries_.emplace_front(&entry);
}

std::unique_ptr<CacheFile> StreamCacheObject::newFile(const PathRef& url) {
  auto folder = privateFolder_.lock();
  if (!folder) privateFolder_ = folder = CacheFolder::make(folder_);
  return CacheFile::make(std::move(folder), url);
}

}  // namespace ruvi
