#include "net/mio/stream_attributes.h"

#include <algorithm>

#include "platform/text/text.h"

namespace ruvi {
namespace {

ZunResult getAccessMode(IZunStream2& stream, int64_t& number) {
  StreamMode mode = {};
  StreamSettings settings = {};
  const ZunResult result = stream.GetModeAndSettings(mode, settings);
  number = static_cast<int64_t>(mode);
  return result;
}

ZunResult getPositionType(IZunStream2& stream, int64_t& number) {
  StreamMode mode = {};
  StreamSettings settings = {};
  const ZunResult result = stream.GetModeAndSettings(mode, settings);
  number = static_cast<int64_t>(settings);
  return result;
}

struct StreamKeyRow {
  std::string_view name;
  std::function<ZunResult(IZunStream2&, int64_t&)> get;  // Empty for the one key that is only ever stored.
  bool isLength = false;                                 // Listed only while the stream knows its end.
};

const StreamKeyRow kStreamKeys[] = {
    {key::kMioStreamAccessMode, &getAccessMode},
    {key::kMioStreamPosition, &IZunStream2::GetPos},
    {key::kMioStreamCurrentLength, &IZunStream2::GetCurrentLength},
    {key::kMioStreamPositionType, &getPositionType},
    {key::kMioStreamEnd, &IZunStream2::GetEnd, true},
    {key::kMioFileLength, &IZunStream2::GetEnd, true},
    {key::kMioNetStreamCacheFile},
};

const StreamKeyRow* findStreamKey(std::string_view name) {
  const auto row =
      std::ranges::find_if(kStreamKeys, [&](auto& known) { return txt_EqualNoCaseAscii(known.name, name); });
  return row == std::end(kStreamKeys) ? nullptr : row;
}

// The module's own keys ignore case.
std::string_view ownSpelling(std::string_view name) {
  if (const StreamKeyRow* row = findStreamKey(name)) return row->name;
  for (const auto known : {key::kMioHttpPostString, key::kMioFileType, key::kMioStreamIsCached}) {
    if (txt_EqualNoCaseAscii(known, name)) return known;
  }
  return name;
}

class StreamAttributesObject final : public Component<IZunMIOProperties> {
 public:
  StreamAttributesObject(IZunStream2& stream, std::function<RegistryDict&()> stored, StreamSourceProc source)
      : stream_(&stream), stored_(std::move(stored)), source_(std::move(source)) {}

  ZunResult GetValue(std::string_view name, DictValue& value) override {
    name = ownSpelling(name);
    if (succeeded(stored_().GetValue(name, value))) return kOk;
    if (name == key::kMioFileType || name == key::kMioStreamIsCached) return kErrDataNotAvailable;
    const StreamKeyRow* row = findStreamKey(name);
    if (!row) return kErrKeyNotFound;
    if (name == key::kMioNetStreamCacheFile) {
      const StreamSource now = source();
      if (now.cachedCopy) value = now.cachedCopy->path;
      return now.cachedCopy ? kOk : kErrKeyNotFound;
    }
    if (!row->get) return kErrKeyNotFound;
    int64_t number = 0;
    const ZunResult result = row->get(*stream_, number);
    if (succeeded(result)) value = number;
    return result;
  }

  ZunResult SetValue(std::string_view name, DictValue value) override {
    name = ownSpelling(name);
    if (findStreamKey(name)) {
      if (!std::holds_alternative<int64_t>(value)) return kErrKeyWrongType;
      return name == key::kMioStreamPosition ? stream_->SetPos(std::get<int64_t>(value)) : kErrKeyNotSettable;
    }
    const bool isBody = std::holds_alternative<std::string>(value) || std::holds_alternative<Bytes>(value);
    if (name == key::kMioHttpPostString && !isBody) return kErrKeyWrongType;
    return stored_().SetValue(name, std::move(value));
  }

  ZunResult Remove(std::string_view name) override {
    return findStreamKey(name) ? kErrKeyNotSettable : stored_().Remove(ownSpelling(name));
  }

  size_t Count() override { return stored_().Count() + computedKeys().size(); }

  ZunResult GetInfoByIndex(size_t index, std::string& name) override {
    RegistryDict& stored = stored_();
    if (index < stored.Count()) return stored.GetInfoByIndex(index, name);
    index -= stored.Count();
    const auto computed = computedKeys();
    if (index >= computed.size()) return kErrKeyNotFound;
    name = computed[index];
    return kOk;
  }

  std::string CanonicalName(std::string_view name) override {
    name = ownSpelling(name);
    return findStreamKey(name) || name == key::kMioHttpPostString ? std::string(name) : stored_().CanonicalName(name);
  }

 private:
  std::vector<std::string_view> computedKeys() {
    int64_t end = 0;
    const bool endKnown = succeeded(stream_->GetEnd(end));
    std::vector<std::string_view> names;
    for (const StreamKeyRow& row : kStreamKeys) {
      if (row.get && (endKnown || !row.isLength)) names.push_back(row.name);
    }
    if (!stored_().find(key::kMioNetStreamCacheFile) && source().cachedCopy) {
      names.push_back(key::kMioNetStreamCacheFile);
    }
    return names;
  }
  StreamSource source() const { return source_ ? source_() : StreamSource{}; }

  Ref<IZunStream2> stream_;
  std::function<RegistryDict&()> stored_;
  StreamSourceProc source_;
};

class HeaderView final : public Component<IZunMIOProperties> {
 public:
  explicit HeaderView(IZunInetUrl& transfer) : transfer_(&transfer) {}

  ZunResult GetValue(std::string_view name, DictValue& value) override {
    name = ownSpelling(name);
    if (name == key::kMioFileLength) {
      const auto length = transfer_->GetContentLength();
      if (!length) return kErrKeyNotFound;
      value = *length;
      return kOk;
    }
    const auto text = transfer_->FindHeader(name == key::kMioFileType ? "content-type" : name);
    if (!text) return kErrKeyNotFound;
    value = DictValue(text->substr(0, text->find_last_not_of("\r\n") + 1));
    return kOk;
  }

  ZunResult SetValue(std::string_view, DictValue) override { return kErrKeyNotSettable; }
  ZunResult Remove(std::string_view) override { return kErrKeyNotSettable; }
  size_t Count() override { return transfer_->GetHeaderCount() + derivedKeys().size(); }

  ZunResult GetInfoByIndex(size_t index, std::string& name) override {
    if (const auto header = transfer_->GetHeader(index)) {
      name = txt_FoldCaseAscii(header->name);
      return kOk;
    }
    index -= transfer_->GetHeaderCount();
    const auto derived = derivedKeys();
    if (index >= derived.size()) return kErrKeyNotFound;
    name = derived[index];
    return kOk;
  }

  std::string CanonicalName(std::string_view name) override {
    name = ownSpelling(name);
    if (name == key::kMioFileLength || name == key::kMioFileType) return std::string(name);
    return transfer_->FindHeader(name) ? txt_FoldCaseAscii(name) : "";
  }

 private:
  std::vector<std::string_view> derivedKeys() {
    std::vector<std::string_view> names;
    for (const auto name : {key::kMioFileLength, key::kMioFileType}) {
      if (DictValue value; succeeded(GetValue(name, value))) names.push_back(name);
    }
    return names;
  }

  Ref<IZunInetUrl> transfer_;
};

}  // namespace

Ref<IZunMIOProperties> mio_NewAttributes(IZunStream2& stream, std::function<RegistryDict&()> stored,
                                         StreamSourceProc source) {
  return makeRef<StreamAttributesObject>(stream, std::move(stored), std::move(source));
}

Ref<IZunMIOProperties> newHeaderView(IZunInetUrl& transfer) { return makeRef<HeaderView>(transfer); }

}  // namespace ruvi
