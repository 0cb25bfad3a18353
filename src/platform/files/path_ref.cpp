/*
 * Parses paths of several styles into components, combines and compares them, and writes them out
 * again. `path_Set` picks the URL, file URL or local parser, and all of them split names through
 * `splitInto`. `path_Combine` is where ".." and "@" are resolved; parsing leaves them as
 * components, so an unresolved path may still hold them. The default folder is shared, unlocked
 * state that relative paths and "@" start from.
 */
#include "platform/files/path_ref.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr std::string_view kMovieFolder = "@";
constexpr std::string_view kParent = "..";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kFileScheme = "file:/";
constexpr std::string_view kAuthorityStart = "//";

PathRef defaultFolder;

bool hasScheme(std::string_view text) {
  const size_t end = text.find(kSchemeEnd);
  const auto isSchemeChar = [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; };
  return end != text.npos && end > 1 && std::ranges::all_of(text.substr(0, end), isSchemeChar);
}

// A slash separates in every style, so that no component can hide one from the checks on a path.
void splitInto(PathRef& path, std::string_view text) {
  // The zero ends the string for `find_first_of`; it is not itself a separator.
  const char separators[] = {path_Separator(path.style), '/', '\0'};
  while (!text.empty()) {
    const std::string_view name = text.substr(0, text.find_first_of(separators));
    // Set anew for each name, so the last one decides: true after "a/b/", false after "a/b".
    path.endsInSeparator = name.size() < text.size();
    text.remove_prefix(name.size() + path.endsInSeparator);
    if (!name.empty()) {
      path.components.emplace_back(name);
    } else if (path.style == PathStyle::Colon) {
      // A doubled colon goes up a folder: "a::b" becomes "a", "..", "b".
      path.components.emplace_back(kParent);
    } else if (path.isUrl()) {
      path.components.emplace_back();  // To a server, "a//b" is not "a/b".
    }
  }
}

void parseUrl(PathRef& path, std::string_view text) {
  path.style = PathStyle::Url;
  path.rooted = true;
  path.origin = text.substr(0, text.find_first_of("/?#", text.find(kSchemeEnd) + kSchemeEnd.size()));
  text.remove_prefix(path.origin.size());
  const std::string_view names = text.substr(0, text.find_first_of("?#"));
  path.query = text.substr(names.size());
  path.endsInSeparator = !names.empty();
  splitInto(path, names.substr(!names.empty()));
}

// A file URL names its path after the host, "file://host/path" or "file:///path", or without one, "file:/path".
bool parseFileUrl(PathRef& path, std::string_view text) {
  text.remove_prefix(kFileScheme.size() - 1);
  if (text.starts_with(kAuthorityStart)) {
    text.remove_prefix(kAuthorityStart.size());
    text.remove_prefix(std::min(text.size(), text.find('/')));
  }
  // Null for a bad escape or an escaped zero byte, and parsing then fails. The unescaped text
  // starts with a slash, so `path_Set` reads it as a local path and does not come back here.
  char* plain = text.empty() ? nullptr : g_uri_unescape_segment(text.begin(), text.end(), nullptr);
  const bool parsed = plain && path_Set(path, plain);
  g_free(plain);
  return parsed;
}

void parseLocal(PathRef& path, std::string_view text) {
  const bool leadingSeparator = text.starts_with(path_Separator(path.style));
  if (path.style == PathStyle::Colon) {
    // "Disk:a" starts from a volume; ":a" and plain "a" are relative.
    path.rooted = !leadingSeparator && !text.starts_with(kMovieFolder) && text.find(':') != text.npos;
  } else {
    path.rooted = leadingSeparator || (path.style == PathStyle::Backslash && text.find(':') == 1);
  }
  splitInto(path, text.substr(leadingSeparator));
}

// A path from the movie's folder says by the separator after its "@" how the rest of it is written, so that a movie
// names its files alike wherever it was made.
std::optional<PathStyle> movieFolderStyle(std::string_view text) {
  if (!text.starts_with(kMovieFolder) || text.size() == kMovieFolder.size()) return std::nullopt;
  const char separator = text[kMovieFolder.size()];
  for (const PathStyle style : {PathStyle::Colon, PathStyle::Backslash}) {
    if (separator == path_Separator(style)) return style;
  }
  // With a slash after the "@", or nothing, the caller's style stays.
  return std::nullopt;
}

bool startsFromMovieFolder(const PathRef& path) {
  return !path.rooted && !path.components.empty() && path.components[0] == kMovieFolder;
}

std::string joined(const PathRef& path, size_t first, char separator) {
  std::string text;
  for (size_t i = first; i < path.components.size(); ++i) {
    text += path.components[i];
    if (i + 1 < path.components.size() || path.endsInSeparator) text += separator;
  }
  return text;
}

}  // namespace

bool path_Set(PathRef& path, std::string_view text, PathStyle style) {
  // Clears `path` before reading the text, so `text` must not point into the path's own strings.
  path = {};
  if (text.size() > kMaxPathText || text.find('\0') != text.npos) return false;
  if (txt_StartsNoCaseAscii(text, kFileScheme)) return parseFileUrl(path, text);
  if (hasScheme(text)) {
    parseUrl(path, text);
  } else {
    // Other styles fall back to `Slash`; `Url` is set only by the URL parser.
    if (style == PathStyle::Colon || style == PathStyle::Backslash) path.style = style;
    path.style = movieFolderStyle(text).value_or(path.style);
    parseLocal(path, text);
  }
  return true;
}

PathRef path_FromText(std::string_view text) {
  PathRef path;
  path_Set(path, text);
  return path;
}

char path_Separator(PathStyle style) {
  return style == PathStyle::Colon ? ':' : style == PathStyle::Backslash ? '\\' : '/';
}

std::string path_ToString(const PathRef& path) {
  const char separator = path_Separator(path.style);
  const std::string names = joined(path, 0, separator);
  // An origin with no names gets a slash only if it was written with one.
  if (path.isUrl()) return path.origin + (names.empty() && !path.endsInSeparator ? "" : "/") + names + path.query;
  // A volume or drive already marks the path as rooted: "Disk:a" and "C:\a" take no leading
  // separator.
  const bool startsWithVolume = path.style == PathStyle::Colon || (separator == '\\' && names.find(':') == 1);
  return path.rooted && !startsWithVolume ? separator + names : names;
}

std::string path_ToShownText(const PathRef& path) {
  if (!path.isUrl()) return path_ToString(path);
  PathRef shown = path;
  const size_t host = shown.origin.find(kSchemeEnd);
  const size_t at = shown.origin.rfind('@');
  if (host != std::string::npos && at != std::string::npos && at > host) {
    shown.origin.erase(host + kSchemeEnd.size(), at + 1 - host - kSchemeEnd.size());
  }
  return path_ToString(shown);
}

std::string path_ToNative(const PathRef& path) {
  if (path.empty()) return "";
  const PathRef absolute = path_MakeAbsolute(path);
  // Every style comes out with slashes: "C:\a" gives "/C:/a". A network address gives empty text.
  return absolute.isUrl() ? "" : '/' + joined(absolute, 0, '/');
}

std::string path_ToRelativeText(const PathRef& path, const PathRef& base) {
  if (base.empty() || !path_IsWithin(path, base)) return path_ToString(path);
  const char separator = path_Separator(path.style);
  return std::string(kMovieFolder) + separator + joined(path, base.components.size(), separator) + path.query;
}

std::string path_GetLeafName(const PathRef& path) { return path.components.empty() ? "" : path.components.back(); }

std::string path_GetExtension(const PathRef& path) {
  const std::string name = path_GetLeafName(path);
  const size_t dot = name.rfind('.');
  // The last dot counts: "a.tar.gz" gives ".gz".
  return dot == name.npos ? "" : name.substr(dot);
}

std::string path_GetVolumeName(const PathRef& path) {
  if (!path.rooted || path.components.empty()) return "";
  return (path.isUrl() ? path.origin : path.components[0]) + path_Separator(path.style);
}

PathRef path_GetFolder(PathRef path) {
  path_RemoveLast(path);
  return path;
}

bool path_RemoveLast(PathRef& path) {
  if (path.components.empty()) return false;
  path.components.pop_back();
  path.endsInSeparator = false;
  path.query.clear();
  return true;
}

bool path_Append(PathRef& path, std::string_view name) {
  // Searched with an explicit size, so the zero byte is barred too.
  const char barred[] = {'/', path_Separator(path.style), '\0'};
  if (name.empty() || name == kParent || name.find_first_of(barred, 0, sizeof barred) != name.npos) return false;
  path.components.emplace_back(name);
  path.endsInSeparator = false;
  path.query.clear();
  return true;
}

void path_Combine(PathRef& folder, const PathRef& relative) {
  const bool fromMovieFolder = startsFromMovieFolder(relative);
  if (fromMovieFolder) folder = path_GetDefaultFolder();
  // Takes the style and origin along with the root; a relative path keeps the folder's.
  if (relative.rooted) folder = {.style = relative.style, .rooted = true, .origin = relative.origin};
  for (size_t i = fromMovieFolder; i < relative.components.size(); ++i) {
    const std::string& name = relative.components[i];
    // At a root, ".." has no effect: "/a" with "../../b" gives "/b". A relative folder keeps the
    // steps it cannot take: "a" with "../../b" gives "../b".
    const bool canRise = folder.rooted || (!folder.components.empty() && folder.components.back() != kParent);
    if (name == kParent && canRise) {
      path_RemoveLast(folder);
    } else if (name != ".") {
      folder.components.push_back(name);
    }
  }
  folder.endsInSeparator = relative.endsInSeparator;
  folder.query = relative.query;
}

bool path_Combine(PathRef& folder, std::string_view relative) {
  PathRef parsed;
  if (!path_Set(parsed, relative, folder.style)) return false;
  path_Combine(folder, parsed);
  return true;
}

bool path_Equal(const PathRef& a, const PathRef& b) {
  // Style and a trailing separator do not count, so "/a/" equals "/a".
  return a.components.size() == b.components.size() && a.query == b.query && path_IsWithin(a, b);
}

bool path_IsWithin(const PathRef& path, const PathRef& folder) {
  // Whole components are compared, with case: "/a/b" and "/a" lie within "/a", "/ab" does not.
  // Nothing is resolved first, so ".." is just a name here.
  return path.rooted == folder.rooted && txt_EqualNoCaseAscii(path.origin, folder.origin) &&
         std::ranges::mismatch(folder.components, path.components).in1 == folder.components.end();
}

void path_SetDefaultFolder(const PathRef& folder) {
  // Made absolute now, from the previous default folder, so a later change of the current folder
  // does not move it. An empty path goes back to following the current folder.
  defaultFolder = folder.empty() ? folder : path_MakeAbsolute(folder);
}

PathRef path_GetDefaultFolder() { return defaultFolder.empty() ? path_GetCurrentFolder() : defaultFolder; }

PathRef path_GetCurrentFolder() {
  std::error_code ignored;
  return path_FromText(std::filesystem::current_path(ignored).native());
}

PathRef path_MakeAbsolute(const PathRef& path) {
  // A rooted path goes through `path_Combine` as well, which takes out its "." and "..".
  PathRef absolute = path.rooted ? PathRef() : path_GetDefaultFolder();
  path_Combine(absolute, path);
  return absolute;
}

}  // namespace ruvi
