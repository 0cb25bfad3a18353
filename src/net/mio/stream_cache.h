// Which URLs this run has downloaded into which files. Nothing is kept between runs. For the engine's thread only.
#pragma once

#include <list>

#include "net/mio/cache_file.h"
#include "registry/dictionary.h"

namespace ruvi {

class NetDownload;
class StreamCacheObject;

inline constexpr ZunResult kErrCacheEntryState = 0x800412e5;

enum class CacheVerification : int32_t { Once = 0, Always = 1, Never = 2 };
enum class CacheEntryState : int32_t { New, FetchAgain, Downloading, Complete, Failed };

// Its files go when it does, so a stream that holds it can read on after the cache has dropped it.
class CacheEntryObject final : public RefCounted {
 public:
  static constexpr int32_t kKeepForEver = INT32_MAX;

  CacheEntryObject(PathRef url, bool post);

  CacheEntryState GetState() const { return state_; }
  bool IsNoStore() const { return noStore_; }
  // For how many more opens the entry is used as it is, and safe from eviction.
  int32_t GetKeep() const { return keep_; }
  void SetKeep(StreamCacheObject* cache, int32_t count);
  // An entry with open streams is safe from eviction too.
  void countOpens(int32_t change);

  // The file to download into, or once complete the one to read.
  const CacheFile& file() const { return *(state_ == CacheEntryState::Complete ? committed_ : temporary_); }
  // Of the committed file.
  const RegistryDict& GetAttributes() const { return attributes_; }
  int64_t GetLength() const { return size_; }
  // Null unless it is downloading.
  NetDownload* GetStream() const { return download_; }

  ZunResult BeginTransfer(NetDownload& download);
  // Whether the committed file is what this response would bring.
  bool Revalidate(IZunMIOProperties& response);
  // The three ends of a download.
  void commit(const RegistryDict& attributes, int64_t size);
  void keepCommitted();
  void Fail();

 private:
  friend class StreamCacheObject;

  void Finish();
  void drop();

  PathRef url_;
  CacheEntryState state_ = CacheEntryState::New;
  std::unique_ptr<CacheFile> committed_;
  std::unique_ptr<CacheFile> temporary_;
  RegistryDict attributes_;
  int64_t size_ = 0;
  int32_t keep_ = 0;
  int32_t opens_ = 0;
  bool noStore_ = false;
  bool ftp_ = false;
  bool forceCache_ = false;
  bool revalidatable_ = true;
  NetDownload* download_ = nullptr;
  StreamCacheObject* owner_ = nullptr;
};

class IZunStreamCache : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("2551D520-BC79-11D2-A6C1-00A0C9E73736");

  // An empty folder stands for the temporary folder.
  virtual ZunResult Init(const PathRef& folder, int64_t limit, CacheVerification mode) = 0;
  virtual void Close() = 0;
  // Entries are evicted, the least recently used first, as the limit is set and whenever one that could go is no
  // longer in use: a later download is held to the limit as well as what the cache already held.
  virtual void SetLimit(int64_t bytes) = 0;
  virtual int64_t GetLimit() = 0;
  virtual ZunResult SetMode(CacheVerification mode) = 0;
  virtual CacheVerification GetMode() = 0;
  virtual PathRef GetFolder() = 0;
  virtual ZunResult SetFolder(const PathRef& folder) = 0;
  virtual void Clear() = 0;
};

class StreamCacheObject final : public Component<IZunStreamCache> {
 public:
  static constexpr ZunID kClassId = ZunID("41E3BA48-212E-11D0-BE97-00AA00B4D34D");

  ~StreamCacheObject() override { Clear(); }

  ZunResult Init(const PathRef& folder, int64_t limit, CacheVerification mode) override;
  void Close() override;
  void SetLimit(int64_t bytes) override;
  int64_t GetLimit() override { return limit_; }
  ZunResult SetMode(CacheVerification mode) override;
  CacheVerification GetMode() override { return mode_; }
  PathRef GetFolder() override { return folder_; }
  ZunResult SetFolder(const PathRef& folder) override;
  void Clear() override;

  CacheEntryObject* Find(const PathRef& url) const;
  // Null unless the URL's file can be used without asking the server.
  CacheEntryObject* findUsable(const PathRef& url) const;
  // The entry is downloading, or complete, or has a fresh file to download into.
  ZunResult FindOrCreate(const PathRef& url, bool post, Ref<CacheEntryObject>& entry);

 private:
  friend class CacheEntryObject;
  static constexpr int64_t kDefaultLimit = 2'048'000;

  bool mustVerify(const CacheEntryObject& entry) const {
    return mode_ == CacheVerification::Always && entry.keep_ == 0;
  }
  void makeNewest(CacheEntryObject& entry);
  void keepToLimit();
  std::unique_ptr<CacheFile> newFile(const PathRef& url);

  std::list<Ref<CacheEntryObject>> entries_;  // Newest first.
  PathRef folder_;
  std::weak_ptr<CacheFolder> privateFolder_;  // Exists while it has files.
  int64_t limit_ = kDefaultLimit;
  CacheVerification mode_ = CacheVerification::Once;
};

}  // namespace ruvi
