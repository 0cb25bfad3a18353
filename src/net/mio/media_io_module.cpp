// The one file class for local paths and URLs, and the module that it belongs to.
#include "net/mio/net_stream.h"
#include "net/modules.h"
#include "registry/files/file_object.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

// Picks the kind of stream by the path as it stands when one is asked for: a URL gets a network
// stream in the chosen cache mode, any other path a stream from the host's own file class.
class UrlFileObject final : public PathFileObject {
 public:
  ZunResult NewStream(int64_t bufferSize, Ref<IZunStream2>& stream) override {
    if (path_->IsUrl()) return mio_NewNetStream(path_->path(), bufferSize, cacheMode_, stream);
    const auto local = newHostFile();
    local->SetPath(*path_);
    return local->NewStream(bufferSize, stream);
  }

  ZunResult GetCacheMode(int32_t& mode) override {
    mode = static_cast<int32_t>(cacheMode_);
    return kOk;
  }
  // Applies to streams made afterwards; a network stream keeps the mode it was made with.
  ZunResult SetCacheMode(int32_t mode) override {
    cacheMode_ = static_cast<CacheMode>(mode);
    return kOk;
  }

  Ref<IZunFile2> Clone() override {
    const auto clone = makeRef<UrlFileObject>();
    clone->path_ = path_->Clone();
    clone->cacheMode_ = cacheMode_;
    return clone;
  }

 private:
  CacheMode cacheMode_ = CacheMode::Normal;
};

// Makes a network stream with an empty path. That succeeds while there is a network manager, but
// opening the stream for reading answers kErrStreamHasNoUrl.
ZunResult createStreamWithoutUrl(IZunCallback&, Ref<IZunUnknown>& object) {
  Ref<IZunStream2> stream;
  const ZunResult result = mio_NewNetStream({}, kDefaultStreamBuffer, CacheMode::Normal, stream);
  object = stream;
  return result;
}

constexpr ClassRow kClasses[] = {
    classRow<UrlFileObject>(kUrlFileClassId),
    classRow<StreamCacheObject>(),
    classRow<NetManagerObject>(),
    {NetStreamObject::kClassId, &createStreamWithoutUrl},
};

ZunResult registerMediaIo(RegCache& cache, IZunCallback&) {
  cache.AddEntry(kUrlFileClassId, IZunFile2::kId);
  cache.AddEntry(StreamCacheObject::kClassId, IZunStreamCache::kId);
  cache.AddEntry(NetManagerObject::kClassId, IZunNetManager::kId);
  // The manager answers this interface through a separate object in its QueryInterface, so it
  // needs an entry beside its main one.
  cache.AddEntry(NetManagerObject::kClassId, IZunBrowserServices::kId);
  cache.AddEntry(NetStreamObject::kClassId, IZunStream2::kId);
  return kOk;
}

}  // namespace

const ModuleRow kMediaIoModule = {"MediaIO", kClasses, &registerMediaIo};

}  // namespace ruvi
