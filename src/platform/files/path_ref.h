// A parsed file path or URL. Nothing here touches the file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi {

// Movies store paths in the style of the platform that saved them.
enum class PathStyle : int32_t { None = 0, Colon = 1, Backslash = 2, Slash = 3, Url = 4 };

struct PathRef {
  PathStyle style = PathStyle::Slash;
  bool rooted = false;
  bool endsInSeparator = false;
  std::string origin;                   // of a URL: "http://host:port"
  std::vector<std::string> components;  // a first "@" stands for the movie's folder
  std::string query;                    // of a URL: everything from its "?" or "#"

  bool empty() const { return !rooted && components.empty(); }
  bool isUrl() const { return style == PathStyle::Url; }
};

inline constexpr size_t kMaxPathText = 4096;

// URLs are recognised in every style, and a file URL becomes a local path. A text from the movie's folder takes the
// style of the separator after its "@": "@:a:b" and "@\a\b" name what "@/a/b" does. Fails, leaving the path empty,
// for a text that is too long or holds a zero byte.
bool path_Set(PathRef& path, std::string_view text, PathStyle style = PathStyle::Slash);
PathRef path_FromText(std::string_view text);

std::string path_ToString(const PathRef& path);
// The path as the log names it: a URL without the login before its host, whose password is no one else's to read.
std::string path_ToShownText(const PathRef& path);
// The path as the operating system takes it.
std::string path_ToNative(const PathRef& path);
// The path from `base` when it lies beneath that folder, in the form "@/name"; else the whole path.
std::string path_ToRelativeText(const PathRef& path, const PathRef& base);

inline PathStyle path_GetStyle(const PathRef& path) { return path.style; }
char path_Separator(PathStyle style);
std::string path_GetLeafName(const PathRef& path);
// Of the last component, with its dot; empty when there is none.
std::string path_GetExtension(const PathRef& path);
std::string path_GetVolumeName(const PathRef& path);
PathRef path_GetFolder(PathRef path);

bool path_RemoveLast(PathRef& path);
// Fails for a name that is not one plain component.
bool path_Append(PathRef& path, std::string_view name);
// Applies a path to a folder: ".." goes up, "@" starts from the default folder, and a rooted path replaces it.
void path_Combine(PathRef& folder, const PathRef& relative);
bool path_Combine(PathRef& folder, std::string_view relative);

bool path_Equal(const PathRef& a, const PathRef& b);
bool path_IsWithin(const PathRef& path, const PathRef& folder);

// Where relative paths start: the folder of the movie, and at first the current folder.
void path_SetDefaultFolder(const PathRef& folder);
PathRef path_GetDefaultFolder();
PathRef path_GetCurrentFolder();
PathRef path_MakeAbsolute(const PathRef& path);

}  // namespace ruvi
