#include "net/mio/cache_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "registry/streams/file_stream.h"

namespace ruvi {
namespace {

constexpr size_t kMaxExtension = 6;
constexpr size_t kStreamBufferSize = 4096;  // Blocks from the network are larger, and go straight to the file.

std::string plainExtension(const PathRef& url) {
  const std::string extension = path_GetExtension(url).substr(0, kMaxExtension);
  return std::ranges::all_of(extension, [](uint8_t c) { return c == '.' || std::isalnum(c); }) ? extension : "";
}

}  // namespace

std::shared_ptr<CacheFolder> CacheFolder::make(const PathRef& parent) {
  std::error_code error;
  std::string path = parent.empty() ? std::filesystem::temp_directory_path(error).native() : path_ToNative(parent);
  path += "/ruvi-cache-XXXXXX";
  return !error && mkdtemp(path.data()) ? std::make_shared<CacheFolder>(std::move(path)) : nullptr;
}

CacheFolder::~CacheFolder() { rmdir(path_.c_str()); }

std::unique_ptr<CacheFile> CacheFile::make(std::shared_ptr<CacheFolder> folder, const PathRef& url) {
  if (!folder) return nullptr;
  const std::string extension = plainExtension(url);
  std::string path = folder->path() + "/mpXXXXXX" + extension;
  const int descriptor = mkstemps(path.data(), static_cast<int>(extension.size()));
  if (descriptor < 0) return nullptr;
  close(descriptor);
  return std::make_unique<CacheFile>(std::move(folder), std::move(path));
}

CacheFile::~CacheFile() { unlink(path_.c_str()); }

Ref<IZunStream2> CacheFile::newStream() const { return makeRef<FileStream>(path_, kStreamBufferSize); }

}  // namespace ruvi
