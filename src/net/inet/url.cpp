/*
 * Splits a URL into the parts a transfer needs and refuses text that could break out of a header
 * or command line. ParseInetUrl drives it: the scheme row gives the default port, the authority
 * loses its login, then yields host and port, and what remains becomes the path. Each step
 * shortens a view of the text, so their order matters. The other functions classify a URL by its
 * prefix, read the proxy setting through the same parser, and format dates.
 */
#include "net/inet/url.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "platform/text/text.h"

namespace ruvi {
namespace {

// A port of 0 means that the scheme has no default here.
struct SchemeRow {
  std::string_view prefix;
  UrlScheme scheme;
  uint16_t port = 0;
  bool secure = false;
};

constexpr SchemeRow kSchemes[] = {
    {"http://", UrlScheme::Http, kHttpPort},
    {"https://", UrlScheme::Http, kHttpsPort, true},
    {"ftp://", UrlScheme::Ftp, IZunInetFtp::kPort},
    {"file://", UrlScheme::File},
    {"mailto://", UrlScheme::Mailto},
    {"nntp://", UrlScheme::Nntp},
};

constexpr std::pair<std::string_view, UrlKind> kUrlKinds[] = {
    {"javascript:", UrlKind::Opaque}, {"mailto:", UrlKind::Opaque}, {"telnet:", UrlKind::Opaque},
    {"gopher:", UrlKind::Opaque},     {"http://", UrlKind::Http},   {"https://", UrlKind::Http},
    {"ftp://", UrlKind::Ftp},         {"file:/", UrlKind::File},    {"msencdata:", UrlKind::Opaque},
};

// Decodes at most one escape, the one at `at`; any later one stays as written. A position past the
// end, such as npos from a failed search, returns the text unchanged.
std::string withEscapeDecoded(std::string_view text, size_t at) {
  std::string decoded(text);
  if (at >= text.size()) return decoded;
  if (const auto byte = leadingEscape(text.substr(at))) decoded.replace(at, kEscapeLength, 1, *byte);
  return decoded;
}

// For "joe:a%40b@host:21" the first colon and the last "@" give user "joe" and password "a@b", and
// leave "host:21". The last "@" is used so that a password may contain one.
void takeFtpLogin(std::string_view& authority, UrlParts& parts) {
  const size_t at = authority.rfind('@');
  const size_t colon = authority.find(':');
  // A colon after the "@" belongs to the port, so a name without a password, as in "joe@host:21",
  // is not split off and stays in the host.
  if (at == authority.npos || colon > at) return;
  const std::string_view password = authority.substr(colon + 1, at - colon - 1);
  parts.user = authority.substr(0, colon);
  parts.password = withEscapeDecoded(password, password.find('%'));
  authority.remove_prefix(at + 1);
}

// An http login, "user:password@" before the host, is no part of the host that the connection reaches, and HTTP has
// no place for it in the request, so it is left out. An authority with a '#' keeps it, so that the host holds the
// '#' and is refused: a check of the URL would end the host there.
void dropHttpLogin(std::string_view& authority) {
  const size_t at = authority.rfind('@');
  if (at != authority.npos && authority.find('#') == authority.npos) authority.remove_prefix(at + 1);
}

// Refuses the forms in which a check of the URL would see another host than the one we connect to.
bool readHostAndPort(std::string_view authority, UrlParts& parts) {
  parts.host = authority.substr(0, authority.find(':'));
  if (parts.host.find('#') != std::string::npos) return false;
  // Neither "host" nor "host:" names a port, so the scheme's default stays.
  if (parts.host.size() + 1 >= authority.size()) return true;
  const std::string_view portText = authority.substr(parts.host.size() + 1);
  const auto port = leadingNumber(portText);
  if (!port) {
    parts.port = 0;
    return parts.scheme != UrlScheme::Ftp;
  }
  parts.port = static_cast<uint16_t>(*port);
  // The cast may cut a large number, 65536 to 0, but the range check then refuses the URL and
  // ParseInetUrl clears the parts. The "@" check catches "a:80@b#c", whose login was kept because
  // of its "#": the host would read as "a", with port 80.
  return *port <= UINT16_MAX && portText.find('@') == portText.npos;
}

void takeFtpType(UrlParts& parts) {
  constexpr std::string_view kSuffix = ";type";
  const size_t equals = parts.path.rfind('=');
  if (equals == std::string::npos) return;
  // When "=" is the last character, this reads the string's terminating null, which selects Image.
  const char letter = parts.path[equals + 1];
  parts.ftpType = letter == 'a' ? FtpType::Ascii : letter == 'd' ? FtpType::Listing : FtpType::Image;
  parts.path.resize(equals);
  // "a.txt;type=a" is first cut to "a.txt;type" and then to "a.txt", with the type Ascii.
  if (parts.path.ends_with(kSuffix)) parts.path.resize(equals - kSuffix.size());
}

bool parse(std::string_view text, UrlParts& parts) {
  // For text of nothing but blanks the search gives npos, and min turns that into removing
  // everything.
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t")));
  const auto row =
      std::ranges::find_if(kSchemes, [&](auto& known) { return txt_StartsNoCaseAscii(text, known.prefix); });
  if (row == std::end(kSchemes) || breaksLine(text)) return false;
  parts.scheme = row->scheme;
  parts.port = row->port;
  parts.secure = row->secure;
  text.remove_prefix(row->prefix.size());

  std::string_view authority = text.substr(0, text.find_first_of("/?"));
  text.remove_prefix(authority.size());
  if (parts.scheme == UrlScheme::Ftp) takeFtpLogin(authority, parts);
  if (parts.scheme == UrlScheme::Http) dropHttpLogin(authority);
  if (!readHostAndPort(authority, parts)) return false;

  text.remove_prefix(text.starts_with('/'));
  parts.path = parts.scheme == UrlScheme::Http ? '/' + std::string(text) : withEscapeDecoded(text, 0);
  if (parts.scheme == UrlScheme::Ftp) takeFtpType(parts);
  // The raw text was checked above, but decoding can bring in a new line break, such as "%0A" at
  // the start of the path.
  return !breaksLine(parts.path) && !breaksLine(parts.password);
}

}  // namespace

ZunResult ParseInetUrl(std::string_view url, UrlParts& parts) {
  parts = {};
  if (parse(url, parts)) return kOk;
  // parse fills the parts as it goes, so a late refusal would leave some of them set.
  parts = {};
  return kErrBadUrl;
}

// Unlike ParseInetUrl, this does not skip leading blanks.
UrlKind net_UrlKind(std::string_view url) {
  for (const auto& [prefix, kind] : kUrlKinds) {
    if (txt_StartsNoCaseAscii(url, prefix)) return kind;
  }
  return UrlKind::None;
}

std::optional<int64_t> leadingNumber(std::string_view text) {
  int64_t number = 0;
  // from_chars would accept a minus sign, so it is refused first. Text after the digits is
  // ignored: "21x" gives 21.
  if (text.starts_with('-') || std::from_chars(text.begin(), text.end(), number).ec != std::errc()) return std::nullopt;
  return number;
}

std::optional<char> leadingEscape(std::string_view text) {
  constexpr int kHex = 16;
  if (text.size() < kEscapeLength || text[0] != '%') return std::nullopt;
  uint8_t byte = 0;
  const char* end = text.data() + kEscapeLength;
  // Both digits must be consumed: "%2F" gives "/", while "%2G" stops one character early and gives
  // nothing.
  if (std::from_chars(text.data() + 1, end, byte, kHex).ptr != end) return std::nullopt;
  return static_cast<char>(byte);
}

Proxy inet_SystemHttpProxy() {
  const char* variable = std::getenv("http_proxy");
  std::string setting = variable ? variable : "";
  if (setting.find("://") == setting.npos) setting = "http://" + setting;
  UrlParts proxy;
  if (failed(ParseInetUrl(setting, proxy)) || proxy.host.empty() || proxy.secure) return {};
  return {proxy.host, proxy.port};
}

std::string hnet_FormatHttpDate(int64_t seconds) {
  constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // tm_year counts from 1900; the 64-bit constant keeps the sum from overflowing for the largest
  // years.
  constexpr int64_t kFirstYear = 1900;
  const std::time_t time = seconds;
  std::tm date = {};
  if (!gmtime_r(&time, &date)) return {};
  return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[date.tm_wday], date.tm_mday, kMonths[date.tm_mon],
                     date.tm_year + kFirstYear, date.tm_hour, date.tm_min, date.tm_sec);
}

}  // namespace ruvi
