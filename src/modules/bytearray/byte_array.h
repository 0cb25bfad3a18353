// A growable run of bytes with a read and write position and a byte order. One object is at once a script value
// (#byteArray), the plain buffer that other modules fill and read through IZunByteArray, and the media of a ByteArray
// member. Each query for a stream gives a view of its own, with its own position.
#pragma once

#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/byte_array.h"

namespace ruvi {

// Whether a write that ends inside the array keeps the bytes after it.
enum class WriteKeepsTail : bool { No, Yes };

class CByteArray final : public ModuleObject<DefaultValue, IZunByteArray, DefaultAsset> {
 public:
  static constexpr ZunID kClassId = kByteArrayClassId;
  // The storage grows to at least this, and then doubles.
  static constexpr size_t kMinGrowth = 4096;
  static constexpr size_t kMaxSize = 0xFFFFFFFE;

  using ModuleObject::ModuleObject;

  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  size_t length() const { return length_; }
  size_t capacity() const { return storage_.size(); }
  size_t position() const { return position_; }
  ByteSpan bytes() const { return {storage_.data(), length_}; }
  bool littleEndian() const { return littleEndian_; }

  // Makes room for `size` bytes; unless `exact`, the storage at least doubles. kErrOutOfMemory beyond kMaxSize.
  ZunResult Reserve(size_t size, bool exact);
  // At the position, which moves past them; the array grows as needed.
  ZunResult PutBytes(ByteSpan bytes);
  // Takes `count` bytes at the position, or kErrTooFewBytes and nothing.
  ZunResult takeBytes(size_t count, ByteSpan& taken);
  // Replaces the contents; the position ends after them.
  void replaceWith(Bytes bytes);

  // IZunByteArray
  size_t GetSize() override { return length_; }
  ZunResult SetSize(size_t length, uint8_t fill) override;
  ZunResult SetBytes(ByteSpan bytes) override;
  size_t GetBytes(size_t offset, std::span<uint8_t> destination) override;
  ZunResult WriteBytes(size_t offset, ByteSpan bytes) override;
  ZunResult WriteBytes(size_t offset, ByteSpan bytes, WriteKeepsTail keepsTail);
  bool GetEndianFlag() override { return littleEndian_; }
  void SetEndianFlag(bool littleEndian) override { setLittleEndian(littleEndian); }

  // IZunMmXValue
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  ZunResult WriteToStream(IZunStream& stream) override;
  // Replaces the contents with all that the stream holds.
  ZunResult ReadFromStream(IZunStream& stream) override;

  // IZunMmXAsset
  ZunResult GetProp(Symbol property, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, const ScriptValue& value) override;
  ZunResult InitNewMedia(uint32_t) override;
  ZunResult GetDefaultRect(GfxRect&) override { return kErrAccessNotSupported; }
  ZunResult FreeMedia() override { return kOk; }  // the bytes stay
  ZunResult CallFunction(ZunMmCallInfo&) override { return kErrNoSuchMethod; }
  // The media is the bytes as they are, so its size needs no copy of them.
  ZunResult GetStreamOutMediaSize(int64_t& size) override {
    size = static_cast<int64_t>(length_);
    return kOk;
  }

 private:
  Bytes saveProps() override;
  ZunResult loadProps(ByteSpan bytes) override;
  Bytes saveMedia() override;
  ZunResult loadMedia(ByteSpan bytes) override;

  void setLittleEndian(bool littleEndian);
  // Tells the member, when the array is a member's media, that its bytes or its order changed.
  void edited(uint32_t what);

  // The methods that scripts call, in byte_array_methods.cpp and byte_array_compression.cpp.
  friend struct ByteArrayMethods;

  Bytes storage_;  // its size is the capacity; the bytes past `length_` are zero
  size_t length_ = 0;
  size_t position_ = 0;  // never beyond `length_`
  bool littleEndian_ = true;
  bool loaded_ = false;  // the member's media has been read in
  uint32_t told_ = 0;    // the changes that the member has been told of since its media was last written or read
};

}  // namespace ruvi
