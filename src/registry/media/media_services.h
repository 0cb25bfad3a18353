// The one class behind the media-exchange services. It keeps nothing: each answer comes from the registration cache.
#pragma once

#include "registry/callback.h"
#include "registry/media/agents.h"

namespace ruvi {

class MediaServices final
    : public Component<IZunFormatServices, IZunAgentServices, IZunDataObjectServices, IZunTempStreamServices> {
 public:
  static constexpr ZunID kClassId = kMediaServicesClassId;

  // createObject picks this constructor because it accepts an IZunCallback&, so an object made
  // through the registry is bound to the registry that made it.
  explicit MediaServices(IZunCallback& callback) : callback_(&callback) {}

  ZunResult GetFormatCode(std::string_view name, FormatCode& code) override;
  ZunResult GetFormatName(FormatCode code, std::string& name) override;
  ZunResult GetFormatOfFile(std::string_view fileName, bool isUrl, FormatCode& code) override;

  std::vector<AgentInfo> EnumerateWriters(std::span<const ZunID> kinds) override;
  std::vector<AgentInfo> EnumerateReaders(const DataObject& data, std::span<const ZunID> kinds) override;
  ZunResult NewReader(const AgentInfo& agent, Ref<DataObject> data, Ref<IZunReader>& reader) override;
  ZunResult NewWriter(const AgentInfo& agent, Ref<IZunReader> source, Ref<IZunWriter>& writer) override;
  ZunResult FindReader(Ref<DataObject> data, const ZunID& kind, Ref<IZunReader>& reader, FormatCode* format) override;

  // Each call hands out a new object, which the caller then shares by reference; nothing here
  // remembers it.
  Ref<DataObject> NewDataObject() override { return makeRef<DataObject>(); }
  ZunResult NewDataObjectForPath(std::string_view path, Ref<DataObject>& data) override;

  Ref<IZunStream> NewHandleStream(Ref<MemHandle> handle) override;

 private:
  // Asked of the callback on each call, so entries that a module adds later are seen too.
  // Registry::close empties this same cache, after which there is nothing left to find in it.
  const RegCache& cache() const { return callback_->GetRegistry(); }
  std::vector<AgentInfo> agentsServing(const ZunID& role, std::string_view kindsKey,
                                       std::span<const ZunID> kinds) const;

  // A counted reference that keeps the callback, and with it the cache that cache() refers to,
  // alive as long as this object.
  Ref<IZunCallback> callback_;
};

}  // namespace ruvi
