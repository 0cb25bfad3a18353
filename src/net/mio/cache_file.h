// The files that downloads go into. They lie in a folder that only this user can enter, and last as long as their
// owner.
#pragma once

#include <memory>
#include <string>

#include "platform/files/path_ref.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

inline constexpr ZunResult kErrNoCacheFileName = 0x80040384;

class CacheFolder {
 public:
  // A new one in that folder, or in the temporary folder when it is empty. Null on failure.
  static std::shared_ptr<CacheFolder> make(const PathRef& parent);
  explicit CacheFolder(std::string path) : path_(std::move(path)) {}
  CacheFolder(const CacheFolder&) = delete;
  ~CacheFolder();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CacheFile {
 public:
  // A new, empty file with the URL's extension, by which readers tell its format. Null on failure.
  static std::unique_ptr<CacheFile> make(std::shared_ptr<CacheFolder> folder, const PathRef& url);
  CacheFile(std::shared_ptr<CacheFolder> folder, std::string path)
      : folder_(std::move(folder)), path_(std::move(path)) {}
  CacheFile(const CacheFile&) = delete;
  ~CacheFile();

  const std::string& path() const { return path_; }
  // Not yet open.
  Ref<IZunStream2> newStream() const;

 private:
  std::shared_ptr<CacheFolder> folder_;
  std::string path_;
};

}  // namespace ruvi
