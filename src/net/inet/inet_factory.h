// The player's own network services: they make URL objects, give them the proxy settings and deliver their completions.
#pragma once

#include "net/inet/inet_url.h"

namespace ruvi {

class CInetFactory final : public Component<IZunBrowserServices> {
 public:
  static constexpr ZunID kClassId = ZunID("D9EA9F86-406C-11D0-ADF8-08000701C9E7");
  static constexpr int32_t kVersion = 2;

  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  ZunResult ShowStatus(std::string_view) override { return kOk; }
  ZunResult NewInetUrl(Ref<IZunInetUrl>& url) override;
  ZunResult SetProxy(ProxyKind kind, const Proxy& proxy) override { return proxies_.set(kind, proxy); }
  ZunResult GetProxy(ProxyKind kind, Proxy& proxy) override { return proxies_.get(kind, proxy); }
  bool DeliverAllCompletions(ZunResult& status) override;
  int32_t GetVersion() override { return kVersion; }

 private:
  class FirstVersion;

  ProxySettings proxies_;
  std::shared_ptr<CompletionQueue> completions_ = std::make_shared<CompletionQueue>();
};

}  // namespace ruvi
