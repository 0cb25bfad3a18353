// URLs as the transfers need them, and the small pieces of text handling that the protocols share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interfaces/module/transfers.h"

namespace ruvi {

enum class UrlScheme : int32_t { None = 0, Ftp = 1, Http = 2, Mailto = 3, Nntp = 7, File = 9 };
enum class FtpType : int32_t { Ascii = 0, Image = 1, Listing = 2 };

inline constexpr uint16_t kHttpPort = 80;
inline constexpr uint16_t kHttpsPort = 443;
inline constexpr size_t kEscapeLength = 3;

struct UrlParts {
  UrlScheme scheme = UrlScheme::None;
  bool secure = false;  // https: HTTP over TLS
  uint16_t port = 0;
  std::string host;
  std::string path;  // with its query; for http it starts with "/"
  std::string user;
  std::string password;
  FtpType ftpType = FtpType::Image;
};

// kErrBadUrl leaves the parts empty.
ZunResult ParseInetUrl(std::string_view url, UrlParts& parts);

// The plain HTTP proxy that the environment's http_proxy names, as a URL or as "host:port"; no host when it names
// none, or one spoken to over TLS, which no transfer can use.
Proxy inet_SystemHttpProxy();

// By the beginning of the text alone. An opaque URL has no host and path, like "mailto:".
enum class UrlKind : int32_t { None, Opaque, Http, Ftp, File };
UrlKind net_UrlKind(std::string_view url);

// Whether the text could end the header or command that it is put into, and start another.
inline bool breaksLine(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

// The decimal digits at the start, when there are some and they fit.
std::optional<int64_t> leadingNumber(std::string_view text);
// The byte of the escape "%XX" at the start.
std::optional<char> leadingEscape(std::string_view text);

// "Thu, 01 Jan 1970 00:00:00 GMT"; empty for a time that the calendar cannot hold.
std::string hnet_FormatHttpDate(int64_t seconds);

}  // namespace ruvi
