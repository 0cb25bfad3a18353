// A data object carries media to a reader, in one format or several.
#pragma once

#include <vector>

#include "platform/base/mem_handle.h"
#include "platform/streams/zun_stream.h"
#include "registry/media/formats.h"

namespace ruvi {

class DataObject final : public RefCounted {
 public:
  struct Item {
    FormatCode format = kUnknownFormat;
    Ref<IZunStream> stream;  // Readers open it unless it is open.
    Ref<RefCounted> record;  // For media that never leaves the process; the format says what it is.
  };

  DataObject() = default;
  DataObject(FormatCode format, Ref<IZunStream> stream) { SetStream(format, std::move(stream)); }

  // Each replaces what was held in that format.
  void SetStream(FormatCode format, Ref<IZunStream> stream);
  void SetBytes(FormatCode format, ByteSpan bytes);
  void SetRecord(FormatCode format, Ref<RefCounted> record);

  // The item in that format, else one of unknown format, which a reader may recognise; null without either.
  const Item* find(FormatCode format) const;
  ZunResult GetStream(FormatCode format, Ref<IZunStream>& stream) const;
  const std::vector<Item>& items() const { return items_; }

 private:
  void set(Item item);

  std::vector<Item> items_;
};

class IZunDataObjectServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("2253DDA6-CA88-11CF-AD29-080007160DC3");

  virtual Ref<DataObject> NewDataObject() = 0;
  // Over a file or URL, in the format that its name suggests.
  virtual ZunResult NewDataObjectForPath(std::string_view path, Ref<DataObject>& data) = 0;
};

class IZunTempStreamServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("0D191616-421C-11D0-920F-080007160DC3");

  // A growing stream over the handle, not yet open.
  virtual Ref<IZunStream> NewHandleStream(Ref<MemHandle> handle) = 0;
};

}  // namespace ruvi
