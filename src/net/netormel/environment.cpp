// The handlers that reach the browser, the proxies and the cache.

#include "interfaces/host/player.h"
#include "net/inet/url.h"
#include "net/netormel/net_script.h"
#include "net/upcalls.h"
#include "platform/base/log.h"
#include "platform/system/launcher.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrRestricted = 0x80040015;
constexpr ZunResult kErrArgumentsNeeded = 0x800407e5;
constexpr int64_t kKilobyte = 1024;

bool isSymbol(const ScriptValue& value, std::string_view name) { return value.identical(sym_NameStoreFind(name)); }

// Where the "user:password@" of a URL lies; of length 0 when there is none.
std::pair<size_t, size_t> loginOf(std::string_view url) {
  const size_t slashes = url.find("//");
  if (slashes == url.npos) return {0, 0};
  const size_t start = slashes + 2;
  return {start, url.substr(start, url.find_first_of("/?#", start) - start).rfind('@') + 1};
}

std::string withoutLogin(std::string url) {
  const auto [start, length] = loginOf(url);
  return url.erase(start, length);
}

// Only a URL goes to the system: a bare path would open, or run, a local file.
bool openPage(const std::string& url) {
  const size_t colon = url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
  const bool hasScheme = colon != url.npos && url[colon] == ':' && std::isalpha(static_cast<uint8_t>(url[0]));
  if (!hasScheme || breaksLine(url) || !ui_LaunchApplication("", url)) return false;
  logLine("Ruvi.app will now terminate - Opening {}", withoutLogin(url));
  return true;
}

ZunResult clearProxies(IZunNetManager& manager) {
  const ZunResult result = manager.ClearProxy(ProxyKind::Ftp);
  return result != kOk ? result : manager.ClearProxy(ProxyKind::Http);
}

}  // namespace

ZunResult NetOrmelScript::net_IsSafePlayer() {
  const auto movie = activeMovie(callback());
  ScriptValue restricted;
  const ZunResult result = movie ? movie->GetProp(symbolFor("safePlayer"), restricted) : kErrNotAvailable;
  return result == kOk && restricted.isTruthy() ? kErrRestricted : result;
}

void NetOrmelScript::net_ReadSystemProxies() {
  const Proxy proxy = inet_SystemHttpProxy();
  if (proxy.host.empty()) return;
  if (const auto manager = reg_GetActiveNetManager()) manager->SetProxy(ProxyKind::Http, proxy);
}

ZunResult NetOrmelScript::netPresent(ZunMmCallInfo& call) {
  call.result = 1;
  return kOk;
}

ZunResult NetOrmelScript::netStatus(ZunMmCallInfo& call) {
  return tellBrowser(call, &IZunBrowserServices::ShowStatus, "");
}

ZunResult NetOrmelScript::externalEvent(ZunMmCallInfo& call) {
  return tellBrowser(call, &IZunBrowserServices::SendExternalEvent, "externalEvent: ");
}

// Without a browser to tell, an author sees the text in the message window.
ZunResult NetOrmelScript::tellBrowser(ZunMmCallInfo& call, ZunResult (IZunBrowserServices::*tell)(std::string_view),
                                      std::string_view authorPrefix) {
  if (call.args.empty()) return kErrArgumentCount + 1;
  std::string text;
  if (const ZunResult result = utils().ValueToString(call.args[0], text); failed(result)) return result;
  const auto browser = query<IZunBrowserServices>(reg_GetActiveNetManager());
  ZunResult result = browser ? (*browser.*tell)(text) : kErrNoNetManager;
  if (result != kErrNoNetManager && result != kErrNotSupported) return result;

  Ref<IZunAppInfo> info;
  std::string runMode;
  result = callback().acquire(info);
  if (result == kOk) result = info->GetInfo(AppInfo::RunMode, runMode);
  if (runMode == "Author") utils().PrintMessage(std::string(authorPrefix) + text + '\n');
  return result;
}

ZunResult NetOrmelScript::gotoNetPage(ZunMmCallInfo& call) {
  call.result = 0;
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kOk;
  std::string url;
  const ZunResult given = call.args.empty() ? kErrArgumentCount + 1 : utils().ValueToString(call.args[0], url);
  if (!manager->IsHostServicesMode()) {
    call.result = given == kOk && openPage(url);
    return kOk;
  }
  if (failed(given)) return given;
  const std::string_view target = call.args.size() > 1 ? call.args[1].text() : "";
  call.result = query<IZunBrowserServices>(manager)->GotoUrl(url, target.empty() ? "_self" : target) == kOk;
  return kOk;
}

ZunResult NetOrmelScript::proxyServer(ZunMmCallInfo& call) {
  const ValueSpan args = call.args;
  if (const ZunResult result = net_IsSafePlayer(); result != kOk) return result;
  if (args.empty()) return kErrArgumentsNeeded;
  const bool stop = isSymbol(args[0], "stop");
  if (!stop && !isSymbol(args[0], "ftp") && !isSymbol(args[0], "http")) return kErrSymbolExpected;
  const ProxyKind kind = isSymbol(args[0], "ftp") ? ProxyKind::Ftp : ProxyKind::Http;
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;

  if (args.size() == 2 && !isSymbol(args[1], "port") && !isSymbol(args[1], "stop")) return kErrSymbolExpected;
  if (stop || (args.size() == 2 && isSymbol(args[1], "stop"))) return clearProxies(*manager);
  Proxy proxy;
  if (args.size() <= 2) {
    const ZunResult result = manager->GetProxy(kind, proxy);
    if (result == kOk) call.result = args.size() == 1 ? ScriptValue(proxy.host) : ScriptValue(proxy.port);
    return result;
  }
  ZunResult result = utils().ValueToString(args[1], proxy.host);
  if (result == kOk) result = utils().ValueToInteger(args[2], proxy.port);
  if (result == kOk) manager->SetProxy(kind, proxy);
  return result;
}

ZunResult NetOrmelScript::browserName(ZunMmCallInfo& call) {
  const ValueSpan args = call.args;
  if (net_IsSafePlayer() != kOk) return kOk;
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;
  BrowserName name = manager->GetBrowserName();
  if (args.empty()) {
    call.result = name.path;
  } else if (isSymbol(args[0], "enable") || isSymbol(args[0], "enabled")) {
    int64_t flag = name.enabled;
    if (const ZunResult result = args.size() > 1 ? utils().ValueToInteger(args[1], flag) : kOk; failed(result))
      return result;
    call.result = name.enabled = flag != 0;
  } else if (const ZunResult result = utils().ValueToString(args[0], name.path); failed(result)) {
    return result;
  }
  manager->SetBrowserName(name);
  return kOk;
}

ZunResult NetOrmelScript::clearCache(ZunMmCallInfo&) {
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;
  manager->GetCache().Clear();
  return kOk;
}

ZunResult NetOrmelScript::cacheSize(ZunMmCallInfo& call) {
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;
  if (!call.args.empty()) {
    int64_t kilobytes = 0;
    if (const ZunResult result = utils().ValueToInteger(call.args[0], kilobytes); failed(result)) return result;
    manager->GetCache().SetLimit(std::clamp(kilobytes, INT64_MIN / kKilobyte, INT64_MAX / kKilobyte) * kKilobyte);
  }
  call.result = manager->GetCache().GetLimit() / kKilobyte;
  return kOk;
}

ZunResult NetOrmelScript::cacheDocVerify(ZunMmCallInfo& call) {
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;
  IZunStreamCache& cache = manager->GetCache();
  if (call.args.empty()) {
    if (cache.GetMode() == CacheVerification::Never) return kErrFailed;
    call.result = symbolValue(cache.GetMode() == CacheVerification::Always ? "always" : "once");
    return kOk;
  }
  const ScriptValue& mode = call.args[0];
  if (mode.isSymbol()) call.result = mode;
  if (isSymbol(mode, "once")) return cache.SetMode(CacheVerification::Once);
  return isSymbol(mode, "always") ? cache.SetMode(CacheVerification::Always) : kOk;
}

}  // namespace ruvi
