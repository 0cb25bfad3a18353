// The network module's manager, of which a player has one. It starts transfers, keeps track of them and owns the
// download cache. It belongs to the engine's thread.
#pragma once

#include "interfaces/module/transfers.h"
#include "interfaces/script_value.h"

namespace ruvi {

class IZunMIOProperties;
class IZunStreamCache;

enum class StreamState : int32_t { NoInformation, Connecting, Started, InProgress, Complete, Error, PreFetched };

struct StreamStatusRecord {
  std::string url;
  StreamState state = StreamState::NoInformation;
  int64_t bytesSoFar = 0;
  int64_t bytesTotal = 0;
  ScriptValue error = "";
};

struct StartedTransfer {
  Ref<IZunMIOProperties> headers;  // the response's, once they have arrived
  Ref<IZunInetUrl> object;         // null when the host application runs the transfer
};

struct BrowserName {
  std::string path;
  bool enabled = true;
};

// Is asked before every request; a failure refuses it.
using UrlPreCheck = std::function<ZunResult(std::string_view url)>;

class IZunNetManager : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("C7E578F0-0258-11D3-BF12-00902754C689");

  virtual ZunResult Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client,
                        StartedTransfer& started) = 0;
  virtual ZunResult Post(std::string_view url, PostBody body, IZunStream2& destination, IZunInetUrlClient* client,
                         StartedTransfer& started) = 0;
  virtual ZunResult OpenUrl(std::string_view url, Ref<IZunInetUrl>& object) = 0;
  // The newest transfer of exactly this URL, if there is one.
  virtual ZunResult Abort(std::string_view url) = 0;
  virtual void SetPreCheck(UrlPreCheck check) = 0;

  virtual IZunStreamCache& GetCache() = 0;
  virtual void SetBrowserName(BrowserName name) = 0;
  virtual BrowserName GetBrowserName() = 0;
  virtual ZunResult SetProxy(ProxyKind kind, const Proxy& proxy) = 0;
  virtual ZunResult GetProxy(ProxyKind kind, Proxy& proxy) = 0;
  ZunResult ClearProxy(ProxyKind kind) { return SetProxy(kind, {}); }
  virtual bool IsHostServicesMode() = 0;

  // 1 and 0 turn the calls of the active movie's `streamStatus` handler on and off. The current flag is written back.
  virtual ZunResult SetStreamStatus(int64_t& flag) = 0;
  virtual ZunResult GetStreamStatus(std::string_view url, StreamStatusRecord& status) = 0;

  // Delivers finished transfers and moves their streams on; answers whether calling it again can help a wait.
  virtual bool Idle(ZunResult& status) = 0;
  virtual bool IsTransferring() = 0;
  // Gives running transfers up to a second to end, aborts the rest and empties the cache.
  virtual void Shutdown() = 0;
};

}  // namespace ruvi
