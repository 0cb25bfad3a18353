// The FileIO module's own file class: one local file named by its path, and a stream over it (support_stream.h) that
// opens without creating or truncating the file, in any of the three modes.
#pragma once

#include <string>

#include "registry/files/file_object.h"

namespace ruvi {

inline constexpr ZunID kSupportFileClassId = ZunID("ADC76C91-0043-FFA7-0000-0800076E489A");
// What Create answers when a file is there already: it is left as it was.
inline constexpr ZunResult kErrFileExists = static_cast<ZunResult>(-48);
// What GetLeafName answers for an empty path, and for one without a folder before its name.
inline constexpr ZunResult kErrEmptyPath = static_cast<ZunResult>(-50);
inline constexpr ZunResult kErrNoLeafName = static_cast<ZunResult>(-43);

class FileSupportFile final : public Component<IZunFile2> {
 public:
  static constexpr ZunID kClassId = kSupportFileClassId;

  ZunResult SetPathFromString(std::string_view text) override;
  ZunResult SetPath(IZunPathName& path) override { return SetPathFromString(path.GetString()); }
  Ref<IZunPathName> GetPath() override;
  ZunResult NewStream(int64_t bufferSize, Ref<IZunStream2>& stream) override;
  Ref<IZunFile2> Clone() override { return makeRef<FileSupportFile>(); }

  ZunResult GetSize(int64_t& size) override;
  bool Exists() override;
  bool IsFolder() override;
  bool IsReadable() override;
  bool IsWritable() override;
  // An empty file where there was none.
  ZunResult Create() override;
  ZunResult Delete() override;
  ZunResult CreateFolder() override;
  ZunResult GetLeafName(std::string& leaf) override;
  // kErrFileNotFound unless both are readable files of equal bytes.
  ZunResult SameContents(IZunFile2& other) override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;  // absolute
};

}  // namespace ruvi
