// A file, local or on the network, as an object: a path, and streams over what it names.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/streams/zun_stream.h"
#include "registry/files/path_name.h"

namespace ruvi {

inline constexpr ZunID kHostFileClassId = ZunID("D394EB1A-78EC-11D0-9037-00059A20195A");
// The network module's class, which opens URLs as well.
inline constexpr ZunID kUrlFileClassId = ZunID("41E3BA47-212E-11D0-BE97-00AA00B4D34D");

inline constexpr int64_t kDefaultStreamBuffer = 0;
inline constexpr int64_t kUnbufferedStream = -1;

// A class overrides the operations that make sense for its kind of file.
class IZunFile2 : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("A7EBAA8A-78EC-11D0-9037-00059A20195A");

  virtual ZunResult SetPathFromString(std::string_view text) = 0;
  // Keeps a clone.
  virtual ZunResult SetPath(IZunPathName& path) = 0;
  // A clone; empty when none was set.
  virtual Ref<IZunPathName> GetPath() = 0;
  // The stream is not yet open.
  virtual ZunResult NewStream(int64_t bufferSize, Ref<IZunStream2>& stream) = 0;
  virtual Ref<IZunFile2> Clone() = 0;

  virtual ZunResult GetSize(int64_t& /*size*/) { return kErrNotImplemented; }
  virtual ZunResult GetCacheMode(int32_t& /*mode*/) { return kErrNotImplemented; }
  virtual ZunResult SetCacheMode(int32_t /*mode*/) { return kErrNotImplemented; }
  virtual bool Exists() { return false; }
  virtual bool IsFolder() { return false; }
  virtual bool IsReadable() { return false; }
  virtual bool IsWritable() { return false; }
  // Leaves an empty file, whether or not there was one.
  virtual ZunResult Create() { return kErrNotImplemented; }
  virtual ZunResult Delete() { return kErrNotImplemented; }
  // The object then names the new path.
  virtual ZunResult Rename(IZunPathName& /*path*/) { return kErrNotImplemented; }
  // The folder that the object names, with the folders above it.
  virtual ZunResult CreateFolder() { return kErrNotImplemented; }
  // The last name of the path.
  virtual ZunResult GetLeafName(std::string& /*leaf*/) { return kErrNotImplemented; }
  // kOk when both name files that hold the same bytes.
  virtual ZunResult SameContents(IZunFile2& /*other*/) { return kErrNotImplemented; }
};

// What the file classes do alike: each keeps a path of its own, and gives it out and takes it in as clones.
class PathFileObject : public Component<IZunFile2> {
 public:
  ZunResult SetPathFromString(std::string_view text) override { return path_->SetFromString(text); }
  ZunResult SetPath(IZunPathName& path) override {
    path_ = path.Clone();
    return kOk;
  }
  Ref<IZunPathName> GetPath() override { return path_->Clone(); }

 protected:
  Ref<IZunPathName> path_ = newPathName();
};

// An object of the local file class.
Ref<IZunFile2> newHostFile();

// A stream, not yet open, over a file or, when the network module is there, a URL.
class IZunCallback;
ZunResult newStreamForPath(IZunCallback& callback, IZunPathName& path, Ref<IZunStream2>& stream);

}  // namespace ruvi
