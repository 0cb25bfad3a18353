/*
 * Carries out file operations on the local file system for the path that an object holds, and
 * makes streams for callers that have only a path. Operations that touch the disk turn the path
 * into native text anew, so the check on what playback may reach runs on the path as it is then. A
 * refused path becomes empty text, on which the system calls fail. newStreamForPath prefers the
 * network module's class and falls back to the local one, which refuses URLs.
 */
#include "registry/files/file_object.h"

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "platform/files/path_search.h"
#include "registry/callback.h"
#include "registry/streams/file_stream.h"
#include "registry/streams/whole_stream.h"

namespace ruvi {

namespace {

namespace fs = std::filesystem;

size_t bufferSizeFor(int64_t asked) {
  constexpr int64_t kDefaultSize = 0x8000, kGrain = 1024, kLargest = 1 << 20;
  // 0 asks for the default of 32768 bytes. Other sizes are clamped and rounded down to a multiple
  // of 1024: 5000 gives 4096, while 1023 and kUnbufferedStream (-1) both give 0.
  if (asked == kDefaultStreamBuffer) return kDefaultSize;
  return static_cast<size_t>(std::clamp<int64_t>(asked, 0, kLargest) / kGrain * kGrain);
}

ZunResult resultOf(const std::error_code& error) {
  if (!error) return kOk;
  return error == std::errc::no_such_file_or_directory ? kErrFileNotFound : kErrInternal;
}

// Empty, which names no file, for a URL and, in restricted playback, for a file beyond the movie's reach: a module
// hands this object paths that come from a script without always searching for them first.
std::string localText(IZunPathName& path) {
  if (path.IsUrl() || path.IsEmpty() || !path_IsAllowed(path.path())) return {};
  return path_ToNative(path.path());
}

class HostFileObject final : public PathFileObject {
 public:
  ZunResult NewStream(int64_t bufferSize, Ref<IZunStream2>& stream) override {
    stream = nullptr;
    if (text().empty()) return kErrFileNotFound;
    stream = makeRef<FileStream>(text(), bufferSizeFor(bufferSize));
    return kOk;
  }

  Ref<IZunFile2> Clone() override {
    const auto clone = makeRef<HostFileObject>();
    clone->path_ = path_->Clone();
    return clone;
  }

  ZunResult GetSize(int64_t& size) override {
    std::error_code error;
    const auto bytes = fs::file_size(text(), error);
    if (error) return kErrFileNotFound;
    size = static_cast<int64_t>(bytes);
    return kOk;
  }

  bool Exists() override { return allows(F_OK); }
  bool IsReadable() override { return allows(R_OK); }
  bool IsWritable() override { return allows(W_OK); }
  bool IsFolder() override {
    std::error_code error;
    return fs::is_directory(text(), error);
  }

  ZunResult Create() override { return writeWholeStream(*makeRef<FileStream>(text(), 0), {}); }

  ZunResult Delete() override {
    std::error_code error;
    const bool removed = fs::remove(text(), error);
    // remove reports a missing file as false without an error, which resultOf alone would turn
    // into kOk.
    return removed || error ? resultOf(error) : kErrFileNotFound;
  }

  ZunResult Rename(IZunPathName& path) override {
    std::error_code error;
    // A target out of reach gives empty text, so the rename fails; the object takes the new path
    // only after success.
    fs::rename(text(), localText(path), error);
    return error ? resultOf(error) : SetPath(path);
  }

 private:
  std::string text() const { return localText(*path_); }
  bool allows(int access) const { return ::access(text().c_str(), access) == 0; }
};

}  // namespace

Ref<IZunFile2> newHostFile() { return makeRef<HostFileObject>(); }

ZunResult newStreamForPath(IZunCallback& callback, IZunPathName& path, Ref<IZunStream2>& stream) {
  stream = nullptr;
  Ref<IZunFile2> file;
  if (failed(callback.CreateInstance(kUrlFileClassId, file))) file = newHostFile();
  const ZunResult result = file->SetPath(path);
  return failed(result) ? result : file->NewStream(kDefaultStreamBuffer, stream);
}

}  // namespace ruvi
