/*
 * Makes URL objects that share one factory's proxy settings, and registers the module's classes.
 * `QueryInterface` answers the older interface with an adapter that forwards the proxy calls to
 * the factory. Only URL objects made through the current interface are given the completion queue
 * that `DeliverAllCompletions` empties.
 */
#include "net/inet/inet_factory.h"

#include "net/modules.h"
#include "registry/reg_cache.h"

namespace ruvi {

class CInetFactory::FirstVersion final : public Component<IZunBrowserServices_V1> {
 public:
  explicit FirstVersion(CInetFactory& factory) : factory_(&factory) {}

  ZunResult NewInetUrl(Ref<IZunInetUrl>& url) override {
    // No queue is passed, so `DeliverAllCompletions` does not reach this transfer; it relies on
    // delivery at once or on idle.
    url = makeRef<CZunInetUrl>(factory_->proxies_);
    return kOk;
  }
  ZunResult SetProxy(ProxyKind kind, const Proxy& proxy) override { return factory_->SetProxy(kind, proxy); }
  ZunResult GetProxy(ProxyKind kind, Proxy& proxy) override { return factory_->GetProxy(kind, proxy); }

 private:
  Ref<CInetFactory> factory_;
};

void* CInetFactory::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  // Each query makes a new adapter, whose `Ref` keeps the factory alive for as long as the adapter
  // lives.
  if (id == IZunBrowserServices_V1::kId) return makeRef<FirstVersion>(*this)->QueryInterface(id, holder);
  return Component::QueryInterface(id, holder);
}

ZunResult CInetFactory::NewInetUrl(Ref<IZunInetUrl>& url) {
  url = makeRef<CZunInetUrl>(proxies_, completions_);
  return kOk;
}

bool CInetFactory::DeliverAllCompletions(ZunResult& status) {
  completions_->deliverAll();
  status = kOk;
  return true;
}

namespace {

constexpr ClassRow kClasses[] = {classRow<CZunInetUrl>(), classRow<CInetFactory>()};

ZunResult registerInet(RegCache& cache, IZunCallback&) {
  cache.AddEntry(CZunInetUrl::kClassId, IZunInetUrl::kId);
  cache.AddEntry(CInetFactory::kClassId, IZunBrowserServices::kId);
  cache.AddEntry(CInetFactory::kClassId, IZunBrowserServices_V1::kId);
  cache.AddEntry(CZunInetUrl::kClassId, IZunInetIdle::kId);
  cache.AddEntry(CZunInetUrl::kClassId, IZunNotificationClient::kId);
  return kOk;
}

}  // namespace

const ModuleRow kInetModule = {"InetUrl", kClasses, &registerInet};

}  // namespace ruvi
