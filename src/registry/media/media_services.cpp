/*
 * Matches media data to agents by way of the registry cache. Format names, codes and receptor
 * kinds are read from the cache within the call that needs them, so later registrations count. To
 * find a reader, the agents that serve a kind of receptor are listed, those for the data's own
 * formats first, and then created and given the data in turn until one takes it. Agents that offer
 * only an IZunStreamReader are wrapped so that callers see one interface.
 */
#include "registry/media/media_services.h"

#include <algorithm>

#include "registry/files/file_object.h"
#include "registry/media/format_table.h"
#include "registry/streams/mem_stream.h"

namespace ruvi {

namespace {

// Lets an IZunStreamReader serve as a reader. Each read takes a new object of its class, since one serves only once.
class StreamReaderAdapter final : public Component<IZunReader> {
 public:
  StreamReaderAdapter(IZunCallback& callback, const AgentInfo& agent, std::vector<ZunID> kinds)
      : callback_(&callback), agent_(agent), kinds_(std::move(kinds)) {}

  std::span<const ZunID> ReceptorKinds() override { return kinds_; }

  ZunResult SetDataObject(Ref<DataObject> data) override {
    // GetStream falls back to an item of unknown format, so the adapter also gets data that has
    // yet to be recognised.
    return data ? data->GetStream(agent_.format, stream_) : kErrBadParam;
  }

  // With no receptor connected a reader only parses the header.
  ZunResult OpenItem(size_t index) override { return index == 0 ? read(nullptr, {}) : kErrBadParam; }

  ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) override { return read(&receptor, kind); }

 private:
  // Serves both the header check and the real read, which differ only in whether a receptor is
  // connected before ReadStream.
  ZunResult read(IZunUnknown* receptor, const ZunID& kind) {
    if (!stream_) return kErrBadParam;
    Ref<IZunStreamReader> reader;
    ZunResult result = callback_->CreateInstance(agent_.classId, reader);
    if (!failed(result) && receptor) result = reader->ConnectReceptor(Ref<IZunUnknown>(receptor), kind);
    if (!failed(result)) result = rewind();
    return failed(result) ? result : reader->ReadStream(*stream_);
  }

  ZunResult rewind() {
    const ZunResult result = stream_->Open(StreamMode::Read, StreamSettings::Random);
    // A stream that is already open, as OpenItem may leave it for ReadInto, is taken back to the
    // start.
    return result == kErrStreamAlreadyOpen ? stream_->SetPos(0) : result;
  }

  Ref<IZunCallback> callback_;
  AgentInfo agent_;
  std::vector<ZunID> kinds_;
  Ref<IZunStream> stream_;
};

// A reader looks its data up under its format's own code, while the data may go by another of the format's file types.
Ref<DataObject> underCanonicalCodes(Ref<DataObject> data, const FormatTable& formats) {
  const auto isAlias = [&](const DataObject::Item& item) { return formats.canonical(item.format) != item.format; };
  if (std::ranges::none_of(data->items(), isAlias)) return data;
  // The caller's object is left as it was; the new one shares its streams and records. If two
  // items have the same canonical code, the later replaces the earlier.
  auto renamed = makeRef<DataObject>();
  for (const DataObject::Item& item : data->items()) {
    if (item.stream) renamed->SetStream(formats.canonical(item.format), item.stream);
    if (item.record) renamed->SetRecord(formats.canonical(item.format), item.record);
  }
  return renamed;
}

}  // namespace

ZunResult MediaServices::GetFormatCode(std::string_view name, FormatCode& code) {
  code = FormatTable(cache()).codeOf(name);
  return code != kUnknownFormat ? kOk : kErrUnknownFormat;
}

ZunResult MediaServices::GetFormatName(FormatCode code, std::string& name) {
  name = FormatTable(cache()).nameOf(code);
  return !name.empty() ? kOk : kErrUnknownFormat;
}

ZunResult MediaServices::GetFormatOfFile(std::string_view fileName, bool isUrl, FormatCode& code) {
  code = FormatTable(cache()).codeOfFile(fileName, isUrl);
  return code != kUnknownFormat ? kOk : kErrUnknownFormat;
}

std::vector<AgentInfo> MediaServices::agentsServing(const ZunID& role, std::string_view kindsKey,
                                                    std::span<const ZunID> kinds) const {
  const FormatTable formats(cache());
  std::vector<AgentInfo> agents;
  for (const RegEntry& entry : cache().entriesFor(role)) {
    const std::vector<ZunID> served = entry.dict->ids(kindsKey);
    // The role's entry holds the receptor kinds and the agent's entry the format name, so a class
    // needs both to be listed.
    RegistryDict* agent = cache().find(entry.classId, IZunAgent::kId);
    if (!agent || std::ranges::find_first_of(served, kinds) == served.end()) continue;
    agents.push_back({entry.classId, formats.codeOf(agent->getOr(key::kFormat, std::string()))});
  }
  return agents;
}

std::vector<AgentInfo> MediaServices::EnumerateWriters(std::span<const ZunID> kinds) {
  return agentsServing(IZunWriter::kId, key::kProvidedReceptors, kinds);
}

std::vector<AgentInfo> MediaServices::EnumerateReaders(const DataObject& data, std::span<const ZunID> kinds) {
  const FormatTable formats(cache());
  const auto holds = [&](FormatCode format) {
    return std::ranges::any_of(data.items(),
                               [&](const auto& item) { return formats.canonical(item.format) == format; });
  };
  std::vector<AgentInfo> agents = agentsServing(IZunReader::kId, key::kUnderstoodReceptors, kinds);
  // The stable partition puts agents for the data's formats first and keeps registry order in both
  // groups. The rest stay only when the data has an item of unknown format, so data marked solely
  // as AIFF is not offered to a WAVE reader.
  const auto others = std::ranges::stable_partition(agents, holds, &AgentInfo::format);
  if (!holds(kUnknownFormat)) agents.erase(others.begin(), others.end());
  return agents;
}

ZunResult MediaServices::NewReader(const AgentInfo& agent, Ref<DataObject> data, Ref<IZunReader>& reader) {
  reader = nullptr;
  if (!data) return kErrBadParam;
  Ref<IZunReader> made;
  ZunResult result = callback_->CreateInstance(agent.classId, made);
  const RegistryDict* streamReader = cache().find(agent.classId, IZunStreamReader::kId);
  // Only kErrNoInterface leads to the wrapper; other failures are returned as they are. reader
  // stays null until the data is accepted.
  if (result == kErrNoInterface && streamReader) {
    made = makeRef<StreamReaderAdapter>(*callback_, agent, streamReader->ids(key::kUnderstoodReceptors));
    result = kOk;
  }
  if (!failed(result)) result = made->SetDataObject(underCanonicalCodes(std::move(data), FormatTable(cache())));
  if (!failed(result)) reader = std::move(made);
  return result;
}

ZunResult MediaServices::NewWriter(const AgentInfo& agent, Ref<IZunReader> source, Ref<IZunWriter>& writer) {
  ZunResult result = callback_->CreateInstance(agent.classId, writer);
  if (!failed(result)) result = writer->CanWriteFrom(std::move(source));
  // A writer that turns down the source is given up, so a failure leaves writer null.
  if (failed(result)) writer = nullptr;
  return result;
}

ZunResult MediaServices::FindReader(Ref<DataObject> data, const ZunID& kind, Ref<IZunReader>& reader,
                                    FormatCode* format) {
  reader = nullptr;
  if (!data) return kErrBadParam;
  // Data that says what it is goes to its reader unchecked, so that the read reports what is wrong with it.
  const bool mustRecognise = data->find(kUnknownFormat) != nullptr;
  for (const AgentInfo& agent : EnumerateReaders(*data, std::span(&kind, 1))) {
    // NewReader clears reader at its start, so a rejected candidate does not outlast the next try.
    // A reader that keeps the default OpenItem answers kOk and so ends the search.
    if (failed(NewReader(agent, data, reader)) || (mustRecognise && failed(reader->OpenItem(0)))) continue;
    if (format) *format = agent.format;
    return kOk;
  }
  // The last candidate may have been created and then failed OpenItem.
  reader = nullptr;
  return kErrNoAgent;
}

ZunResult MediaServices::NewDataObjectForPath(std::string_view text, Ref<DataObject>& data) {
  data = nullptr;
  const Ref<IZunPathName> path = newPathName();
  Ref<IZunStream2> stream;
  ZunResult result = path->SetFromString(text);
  if (!failed(result)) result = newStreamForPath(*callback_, *path, stream);
  // The name alone decides the format, as the stream is not yet open. An extension that no format
  // lists gives kUnknownFormat, and FindReader then tests readers by OpenItem.
  if (!failed(result)) data = makeRef<DataObject>(FormatTable(cache()).codeOfFile(text, path->IsUrl()), stream);
  return result;
}

Ref<IZunStream> MediaServices::NewHandleStream(Ref<MemHandle> handle) { return makeRef<CMemStream>(std::move(handle)); }

}  // namespace ruvi
