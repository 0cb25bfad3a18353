#include "net/mio/cache_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/log.h"
#include "registry/streams/file_stream.h"

namespace ruvi {
namespace {

constexpr size_t kMaxExtension = 6;
constexpr size_t kStreamBufferSize = 4096;  // Blocks from the network are larger, and go straight to the file.

std::string plainExtension(const PathRef& url) {
  const std::string extension = path_GetExtension(url).substr(0, kMaxExtension);
  return std::ranges::all_of(extension, [](uint8_t c) { return c == '.' || std::isalnum(c); }) ? extension : "";
}

// The folder the system names for temporary files, looked up as the standard library does.
std::string temporaryFolder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* folder = std::getenv(name); folder && *folder) return folder;
  }
  return "/tmp";
}

// Downloads go through files in this folder, so why it cannot be used is told, and told again only when that changes.
void reportUnusableFolder(const std::string& folder, int error) {
  static std::mutex lock;
  static std::string reported;
  std::string line = fmt::format("The folder for downloads, {}, cannot be used: {}", folder, std::strerror(error));
  const std::scoped_lock guard(lock);
  if (line != reported) logLine("{}", reported = std::move(line));
}

}  // namespace

std::shared_ptr<CacheFolder> CacheFolder::make(const PathRef& parent) {
  const std::string folder = parent.empty() ? temporaryFolder() : path_ToNative(parent);
  std::string path = folder + "/ruvi-cache-XXXXXX";
  if (mkdtemp(path.data())) return std::make_shared<CacheFolder>(std::move(path));
  reportUnusableFolder(folder, errno);
  return nullptr;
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
