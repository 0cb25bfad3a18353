// Media exchange. A reader decodes one format and feeds a receptor; a writer is fed by a reader and encodes. An agent
// is a class that has either for a format, and says in its registration which kinds of receptor they serve.
#pragma once

#include <span>
#include <vector>

#include "registry/dictionary.h"
#include "registry/media/data_object.h"

namespace ruvi {

class RegCache;

class IZunAgent : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("0FA45856-33C1-11CF-B96E-080007160DC3");
};

// A receptor's kind is its interface id.
class IZunReader : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("573C95EA-8C6B-11CF-8B95-080007160DC3");

  virtual std::span<const ZunID> ReceptorKinds() = 0;
  virtual ZunResult SetDataObject(Ref<DataObject> data) = 0;
  // Checks that an item of the data object is in the reader's format.
  virtual ZunResult OpenItem(size_t /*index*/) { return kOk; }
  // Options go in and findings come out through a dictionary.
  virtual ZunResult SetInfo(Ref<RegistryDict> /*info*/) { return kOk; }
  virtual Ref<RegistryDict> GetInfo() { return NewInfoDict(); }
  virtual Ref<RegistryDict> NewInfoDict() { return makeRef<RegistryDict>(); }
  virtual ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) = 0;
};

// The simpler reader of the sound formats: receptors are connected first, then one stream is read.
class IZunStreamReader : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("FC0EADBC-3BA2-11D3-886F-0090277204FA");

  virtual ZunResult ConnectReceptor(Ref<IZunUnknown> receptor, const ZunID& kind) = 0;
  virtual size_t GetItemCount() = 0;
  virtual ZunResult SelectItem(size_t index) = 0;
  virtual ZunResult ReadStream(IZunStream& stream) = 0;
};

class IZunWriter : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B8B0D2C4-7356-11CF-895C-080007160DC3");

  virtual std::span<const ZunID> ReceptorKinds() = 0;
  // Keeps the reader as the source if it can feed one of the writer's receptors.
  virtual ZunResult CanWriteFrom(Ref<IZunReader> source) = 0;
  virtual ZunResult SetFormatDict(Ref<RegistryDict> options) = 0;
  virtual Ref<RegistryDict> GetFormatDict() = 0;
  // The default options.
  virtual Ref<RegistryDict> NewFormatDict() = 0;
  // The options in force.
  virtual Ref<RegistryDict> NewInfoDict() = 0;
  // -1 for no limit.
  virtual ZunResult GetMaxItems(int64_t& count) = 0;
  // Opens an item's stream for writing, writes into it and closes it: the first failure is the answer.
  virtual ZunResult OpenItem(DataObject& target, size_t index);
  virtual ZunResult WriteFrom(IZunStream& stream) = 0;
};

struct AgentInfo {
  ZunID classId;
  FormatCode format = kUnknownFormat;
};

class IZunAgentServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("A4E7A8D2-4B54-11CF-8304-080007160DC3");

  // Agents with a writer that provides one of the kinds.
  virtual std::vector<AgentInfo> EnumerateWriters(std::span<const ZunID> kinds) = 0;
  // Agents with a reader that feeds one of the kinds from the data: those of its formats, then, for data of unknown
  // format, all others.
  virtual std::vector<AgentInfo> EnumerateReaders(const DataObject& data, std::span<const ZunID> kinds) = 0;
  // An agent that has only an IZunStreamReader is given a reader around it.
  virtual ZunResult NewReader(const AgentInfo& agent, Ref<DataObject> data, Ref<IZunReader>& reader) = 0;
  virtual ZunResult NewWriter(const AgentInfo& agent, Ref<IZunReader> source, Ref<IZunWriter>& writer) = 0;
  // The first of those readers that takes the data; kErrNoAgent when none does.
  virtual ZunResult FindReader(Ref<DataObject> data, const ZunID& kind, Ref<IZunReader>& reader,
                               FormatCode* format = nullptr) = 0;
};

// Writes an agent's entries. An empty list of receptors leaves that entry out.
void registerAgent(RegCache& cache, const ZunID& classId, const FormatInfo& info, const std::vector<ZunID>& understood,
                   const std::vector<ZunID>& provided);

}  // namespace ruvi
