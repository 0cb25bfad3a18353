/*
 * Wraps a path value in an object whose answers are worked out from that value on demand, so a
 * change through one method shows at once in the others. Text that comes in is checked for zero
 * bytes before the path is set, also when it comes from a search or a temporary name. Clones are
 * new objects made from the current path.
 */
#include "registry/files/path_name.h"

#include <fmt/format.h>
#include <filesystem>
#include <random>

#include "platform/text/text.h"
#include "registry/upcalls.h"

namespace ruvi {

namespace {

class PathNameObject final : public Component<IZunPathName> {
 public:
  explicit PathNameObject(PathRef path) : path_(std::move(path)) {}

  ZunResult SetFromString(std::string_view text, std::optional<PathStyle> style, PathSearch search) override {
    // The system would take the text to end at a zero byte, and open another file than the one that was checked.
    if (text.find('\0') != std::string_view::npos) return kErrBadParam;
    if (!path_Set(path_, text, style.value_or(PathStyle::Slash))) return kErrBadParam;
    if (search == PathSearch::AsGiven) return kOk;
    std::string found;
    // The search works on the text as given, when path_ already holds it. What it finds goes
    // through this method again for the same checks, with AsGiven so that it does not search a
    // second time.
    const ZunResult result = host_ResolveFileName(text, found);
    return failed(result) ? result : SetFromString(found, std::nullopt, PathSearch::AsGiven);
  }

  ZunResult SetTempName(IZunPathName* folder) override {
    constexpr int kAttempts = 100, kLargestName = 999999;
    std::error_code error;
    const std::filesystem::path base =
        folder ? std::filesystem::path(folder->GetString()) : std::filesystem::temp_directory_path(error);
    if (base.empty()) return kErrFileNotFound;
    // Not the player's generator, whose sequence scripts rely on.
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const auto name = base / fmt::format("{:06}", std::uniform_int_distribution(0, kLargestName)(random));
      // symlink_status does not follow links, so a link to nothing still counts as taken. A draw
      // of 42 gives the name 000042; after 100 taken names the answer is kErrInternal. Nothing is
      // created here.
      if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) continue;
      return SetFromString(name.native(), PathStyle::Slash, PathSearch::AsGiven);
    }
    return kErrInternal;
  }

  ZunResult RemoveLast() override { return path_RemoveLast(path_) ? kOk : kErrBadParam; }
  ZunResult Append(std::string_view name) override { return path_Append(path_, name) ? kOk : kErrBadParam; }

  std::string GetString() override { return path_ToString(path_); }
  std::string GetFileName() override { return path_GetLeafName(path_); }
  std::string GetExtension() override {
    std::string name = GetFileName();
    // The name a.aif?v=1.2 gives aif for a URL; in a local path ? and # are ordinary characters
    // and stay.
    if (IsUrl()) name = name.substr(0, name.find_first_of("?#"));
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
  }
  const PathRef& path() override { return path_; }

  bool IsEmpty() override { return GetString().empty(); }
  bool IsAbsolute() override { return IsUrl() || GetString().starts_with('/'); }
  bool IsUrl() override { return path_GetStyle(path_) == PathStyle::Url; }
  bool IsEqual(IZunPathName& other) override { return txt_EqualNoCase(GetString(), other.GetString()); }
  Ref<IZunPathName> Clone() override { return newPathName(path_); }

 private:
  PathRef path_;
};

}  // namespace

Ref<IZunPathName> newPathName(const PathRef& path) { return makeRef<PathNameObject>(path); }

}  // namespace ruvi
