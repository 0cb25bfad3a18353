// A file path or URL as an object that modules and the player hand to each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/component.h"
#include "platform/files/path_ref.h"

namespace ruvi {

inline constexpr ZunID kPathNameClassId = ZunID("D6D9F6A0-1639-11D0-9FAF-00A0C9008A48");

enum class PathSearch : bool { AsGiven, OnSearchPath };

class IZunPathName : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D6D9F6A1-1639-11D0-9FAF-00A0C9008A48");

  // Without a style the text decides between a URL and a slash-separated path. A failed search answers its error and
  // leaves the path as given.
  virtual ZunResult SetFromString(std::string_view text, std::optional<PathStyle> style = std::nullopt,
                                  PathSearch search = PathSearch::AsGiven) = 0;
  // An unused six-digit name in the folder, or in the temporary folder when there is none.
  virtual ZunResult SetTempName(IZunPathName* folder) = 0;
  virtual ZunResult RemoveLast() = 0;
  virtual ZunResult Append(std::string_view name) = 0;

  virtual std::string GetString() = 0;
  virtual std::string GetFileName() = 0;
  // Without its dot.
  virtual std::string GetExtension() = 0;
  virtual const PathRef& path() = 0;

  virtual bool IsEmpty() = 0;
  virtual bool IsAbsolute() = 0;
  virtual bool IsUrl() = 0;
  // Without regard to case.
  virtual bool IsEqual(IZunPathName& other) = 0;
  virtual Ref<IZunPathName> Clone() = 0;
};

// An object of the path class, for code that need not go through the registry.
Ref<IZunPathName> newPathName(const PathRef& path = {});

}  // namespace ruvi
