/*
 * Keeps a run of bytes, its length and one position in step while scripts, other modules, streams
 * and the member's save and load work on them. Growing writes go through Reserve and PutBytes; the
 * methods that shorten or replace the contents zero the rest of the storage or swap it whole, so
 * the bytes past the length stay zero. Most edits report through edited, which stays quiet after
 * the first change of a kind until a save or load method clears its mark. ByteArrayStream sits on
 * top with its own position and mode, and reaches the bytes through GetBytes and WriteBytes.
 */
#include "modules/bytearray/byte_array.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "interfaces/kit/vocabulary.h"
#include "modules/common/module_results.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

constexpr uint32_t kPropsVersion = 1;
// Four bytes of version, one for the byte order and three zeros, as saveProps writes them.
constexpr size_t kPropsSize = 8;

// A stream over the array's bytes with a position of its own; writing leaves the script's position where it was.
class ByteArrayStream final : public Component<IZunStream2> {
 public:
  explicit ByteArrayStream(CByteArray& array) : array_(&array) {}

  ZunResult Open(StreamMode mode, StreamSettings) override {
    if (open_) return kErrStreamAlreadyOpen;
    if (static_cast<int>(mode) > static_cast<int>(StreamMode::Write)) return kErrBadParam;
    mode_ = mode;
    // Opening rewinds but does not cut the array, so writing fewer bytes than it holds leaves the
    // old ones after them.
    position_ = 0;
    open_ = true;
    return kOk;
  }
  ZunResult Close() override {
    open_ = false;
    return kOk;
  }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override {
    if (!open_) return kErrStreamNotOpen;
    if (mode_ == StreamMode::Write) return kErrStreamMode;
    const ZunResult result = ReadAhead(buffer, count);
    // Success from ReadAhead means that the position was below the length, so the subtraction
    // cannot wrap, even if the array has been shortened since the last call.
    if (succeeded(result)) position_ += std::min(buffer.size(), array_->length() - position_);
    return result;
  }
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override {
    if (!open_) return kErrStreamNotOpen;
    if (position_ >= array_->length()) return kErrEndOfStream;
    const size_t copied = array_->GetBytes(position_, buffer);
    if (count) *count = copied;
    // A short read succeeds only if the caller asked for the count. With 10 bytes, position 8 and
    // a buffer of 4, a caller with `count` gets 2 and kOk; one without gets kErrEndOfStream, and
    // Read then leaves the position at 8, though two bytes were copied.
    return copied < buffer.size() && !count ? kErrEndOfStream : kOk;
  }
  ZunResult Write(ByteSpan bytes, size_t* count) override {
    if (!open_) return kErrStreamNotOpen;
    if (mode_ == StreamMode::Read) return kErrStreamMode;
    const ZunResult result = array_->WriteBytes(position_, bytes, WriteKeepsTail::Yes);
    if (failed(result)) return result;
    position_ += bytes.size();
    if (count) *count = bytes.size();
    return kOk;
  }
  ZunResult GetPos(int64_t& position) override {
    if (!open_) return kErrStreamNotOpen;
    position = static_cast<int64_t>(position_);
    return kOk;
  }
  ZunResult SetPos(int64_t position) override {
    if (!open_) return kErrStreamNotOpen;
    // The length itself is a valid position, from which a write appends.
    if (position < 0 || static_cast<size_t>(position) > array_->length()) return kErrStreamPosition;
    position_ = static_cast<size_t>(position);
    return kOk;
  }
  ZunResult GetEnd(int64_t& end) override {
    if (!open_) return kErrStreamNotOpen;
    end = static_cast<int64_t>(array_->length());
    return kOk;
  }
  ZunResult Flush() override { return open_ ? kOk : kErrStreamNotOpen; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override {
    if (!open_) return kErrStreamNotOpen;
    mode = mode_;
    settings = StreamSettings::Random;
    return kOk;
  }
  ZunResult Seek(int64_t, SeekOrigin) override { return kErrNotImplemented; }
  ZunResult GetCurrentLength(int64_t&) override { return kErrNotImplemented; }

 private:
  // A counted reference, so the array outlives each view of it.
  Ref<CByteArray> array_;
  size_t position_ = 0;
  StreamMode mode_ = StreamMode::Read;
  bool open_ = false;
};

}  // namespace

void* CByteArray::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (id == IZunStream::kId || id == IZunStream2::kId) {
    const auto view = makeRef<ByteArrayStream>(*this);
    // The holder takes a reference before the local one goes, which keeps the new view alive
    // behind the raw pointer returned.
    holder = view;
    return static_cast<IZunStream2*>(view.get());
  }
  return ModuleObject::QueryInterface(id, holder);
}

ZunResult CByteArray::Reserve(size_t size, bool exact) {
  if (storage_.size() > kMaxSize || size > kMaxSize) return kErrOutOfMemory;
  if (storage_.size() >= size) return kOk;
  // Growing from empty to 10 bytes makes room for 4096, and needing 4097 next makes it 8192. The
  // cap cannot fall below the request, which was checked against kMaxSize above.
  if (!exact) size = std::min(std::max({2 * storage_.size(), size, kMinGrowth}), kMaxSize);
  try {
    // resize sets the new bytes to zero, as the bytes past the length must be. Growth may move the
    // storage, so spans taken from it earlier no longer hold.
    storage_.resize(size);
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  return kOk;
}

// Overwrites in place while the end stays inside the array, and extends the length otherwise.
// `bytes` must not point into this array, since Reserve may move the storage before the copy.
ZunResult CByteArray::PutBytes(ByteSpan bytes) {
  if (bytes.size() > kMaxSize - position_) return kErrOutOfMemory;
  const size_t end = position_ + bytes.size();
  if (end >= length_) {
    if (const ZunResult result = Reserve(end, false); failed(result)) return result;
    length_ = end;
  }
  // An empty span may carry a null pointer, which memcpy does not accept even for zero bytes.
  if (!bytes.empty()) std::memcpy(storage_.data() + position_, bytes.data(), bytes.size());
  position_ = end;
  edited(kAssetMediaChanged);
  return kOk;
}

ZunResult CByteArray::takeBytes(size_t count, ByteSpan& taken) {
  if (count > length_ - position_) return kErrTooFewBytes;
  // A view into the storage, not a copy: it must be used before the array changes again.
  taken = ByteSpan(storage_).subspan(position_, count);
  position_ += count;
  return kOk;
}

void CByteArray::replaceWith(Bytes bytes) {
  // The size is read before the move empties `bytes`.
  length_ = bytes.size();
  position_ = length_;
  storage_ = std::move(bytes);
  edited(kAssetMediaChanged);
}

// Only the flag changes; bytes already stored are not swapped.
void CByteArray::setLittleEndian(bool littleEndian) {
  if (littleEndian == littleEndian_) return;
  littleEndian_ = littleEndian;
  edited(kAssetPropsChanged);
}

// Each kind of change is told once, until the member's media or properties are written or read again.
void CByteArray::edited(uint32_t what) {
  if ((told_ & what) == what) return;
  // Marked before the call, so an edit made while the change is being told does not tell it again.
  told_ |= what;
  noteChange(what);
}

ZunResult CByteArray::SetSize(size_t length, uint8_t fill) {
  if (const ZunResult result = Reserve(length, true); failed(result)) return result;
  // The old contents do not survive a resize: setting 5 bytes to a length of 8 with fill 0xFF
  // makes all eight 0xFF.
  std::fill_n(storage_.begin(), length, fill);
  std::fill(storage_.begin() + static_cast<ptrdiff_t>(length), storage_.end(), 0);
  length_ = length;
  position_ = std::min(position_, length_);
  edited(kAssetMediaChanged);
  return kOk;
}

ZunResult CByteArray::SetBytes(ByteSpan bytes) {
  // SetSize clears the storage before the copy, so `bytes` must not be a view of this array.
  if (const ZunResult result = SetSize(bytes.size(), 0); failed(result)) return result;
  std::copy(bytes.begin(), bytes.end(), storage_.begin());
  position_ = 0;
  return kOk;
}

size_t CByteArray::GetBytes(size_t offset, std::span<uint8_t> destination) {
  if (offset >= length_) return 0;
  const size_t count = std::min(length_ - offset, destination.size());
  std::copy_n(storage_.begin() + static_cast<ptrdiff_t>(offset), count, destination.begin());
  return count;
}

// A write that ends inside the array cuts it after the written bytes: movies rely on that. The stream view keeps
// the rest.
ZunResult CByteArray::WriteBytes(size_t offset, ByteSpan bytes) {
  return WriteBytes(offset, bytes, WriteKeepsTail::No);
}

ZunResult CByteArray::WriteBytes(size_t offset, ByteSpan bytes, WriteKeepsTail keepsTail) {
  // The offset is tested first, so that the subtraction cannot wrap.
  if (offset > kMaxSize || bytes.size() > kMaxSize - offset) return kErrOutOfMemory;
  if (offset > length_) {
    const size_t saved = position_;
    position_ = length_;
    // An offset past the end is reached by appending zeros: with 4 bytes, a write at 6 first adds
    // two. If that fails, the position goes back to where it was.
    const Bytes gap(offset - length_, 0);
    if (const ZunResult result = PutBytes(gap); failed(result)) return position_ = saved, result;
  }
  const size_t end = offset + bytes.size();
  if (keepsTail == WriteKeepsTail::Yes) {
    const size_t saved = position_;
    position_ = offset;
    const ZunResult result = PutBytes(bytes);
    position_ = std::min(saved, length_);
    return result;
  }
  position_ = offset;
  // Writing 3 bytes at offset 2 of 10 ends at 5: bytes 5 to 9 are zeroed, and length and position
  // become 5. No room is needed, as the write lies within the storage.
  if (end < length_) {
    std::copy(bytes.begin(), bytes.end(), storage_.begin() + static_cast<ptrdiff_t>(offset));
    std::fill(storage_.begin() + static_cast<ptrdiff_t>(end), storage_.begin() + static_cast<ptrdiff_t>(length_), 0);
    length_ = position_ = end;
    edited(kAssetMediaChanged);
    return kOk;
  }
  return PutBytes(bytes);
}

ZunResult CByteArray::IsIlk(const ScriptValue&, ScriptValue& answer) {
  answer = symbolValue("byteArray");
  return kOk;
}

ZunResult CByteArray::GetIlk(Symbol& ilk) {
  ilk = symbolFor("byteArray");
  return kOk;
}

ZunResult CByteArray::StringRep(ScriptValue& text) {
  constexpr size_t kShown = 10;
  std::string dump;
  const size_t shown = std::min(length_, kShown);
  for (size_t i = 0; i < shown; ++i) {
    // The last byte shown has no comma but keeps its space, so 1, 2 and 255 give "0x1, 0x2, 0xff
    // ". Of 12 bytes ten are shown, while the length still says 12.
    const bool last = i + 1 == kShown || i + 1 == length_;
    dump += fmt::format(fmt::runtime(last ? "0x{:x} " : "0x{:x}, "), storage_[i]);
  }
  if (length_ == 0) dump = "<Void>";
  text = utils().StringToValue(fmt::format("<ByteArrayObject length = {} ByteArray = {}>", length_, dump));
  return kOk;
}

ZunResult CByteArray::WriteToStream(IZunStream& stream) {
  if (const ZunResult result = stream.Open(StreamMode::Write, StreamSettings::ReadAhead); failed(result)) {
    return result;
  }
  const ZunResult written = stream.Write(bytes(), nullptr);
  // Closes even after a failed write, whose error then takes precedence over that of Close.
  const ZunResult closed = stream.Close();
  return failed(written) ? written : closed;
}

// A failed read leaves the bytes as they were.
ZunResult CByteArray::ReadFromStream(IZunStream& stream) {
  if (const ZunResult result = stream.Open(StreamMode::Read, StreamSettings::ReadAhead); failed(result)) {
    return result;
  }
  int64_t end = 0;
  ZunResult result = stream.GetEnd(end);
  Bytes read;
  if (succeeded(result) && (end < 0 || static_cast<uint64_t>(end) > kMaxSize)) result = kErrOutOfMemory;
  size_t count = 0;
  if (succeeded(result)) {
    try {
      read.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
      result = kErrOutOfMemory;
    }
  }
  // An empty stream is not read, since a read at the end may report kErrEndOfStream, as the view
  // above does, and would turn an empty source into a failure.
  if (succeeded(result) && !read.empty()) result = stream.Read(read, &count);
  stream.Close();
  if (failed(result)) return result;
  // The stream may deliver fewer bytes than its end promised; what arrived sets the length.
  read.resize(count);
  length_ = count;
  position_ = std::min(position_, length_);
  storage_ = std::move(read);
  edited(kAssetMediaChanged);
  return kOk;
}

// The member's media.

ZunResult CByteArray::GetProp(Symbol property, ScriptValue& value) {
  if (property != symbolFor("byteArray")) return kErrNoSuchProperty;
  if (!loaded_) {
    if (const ZunResult result = ensureMedia(); failed(result)) return result;
  }
  return wrap(*this, value);
}

ZunResult CByteArray::SetProp(Symbol property, const ScriptValue& value) {
  if (property != symbolFor("byteArray")) return kErrNoSuchProperty;
  Ref<IZunByteArray> source;
  if (const ZunResult result = unwrap(value, source); failed(result)) return result;
  if (source.get() == static_cast<IZunByteArray*>(this)) return kOk;
  const size_t size = source->GetSize();
  if (const ZunResult result = Reserve(size, false); failed(result)) return result;
  source->GetBytes(0, std::span(storage_).first(size));
  // Bytes left from longer contents are cleared to keep the storage past the length zero.
  std::fill(storage_.begin() + static_cast<ptrdiff_t>(size), storage_.end(), 0);
  length_ = size;
  position_ = std::min(position_, length_);
  setLittleEndian(source->GetEndianFlag());
  // The bytes just copied now count as the media, so a later GetProp does not call ensureMedia.
  loaded_ = true;
  // Told directly rather than through edited, so each assignment is reported, even when an earlier
  // change already was.
  noteChange(kAssetMediaChanged);
  return kOk;
}

ZunResult CByteArray::InitNewMedia(uint32_t) {
  loaded_ = true;
  return kOk;
}

Bytes CByteArray::saveProps() {
  told_ &= ~kAssetPropsChanged;
  ByteWriter out;
  out.u32(kPropsVersion);
  out.u8(littleEndian_ ? 1 : 0);
  out.zeros(3);
  return out.take();
}

ZunResult CByteArray::loadProps(ByteSpan bytes) {
  ByteReader in(bytes);
  in.u32();  // the version says nothing yet
  const uint8_t order = in.u8();
  // All eight bytes must be there, padding included, before the order is taken over.
  if (!in.ok() || bytes.size() < kPropsSize) return kErrEndOfStream;
  // Set directly, since loading is not an edit to be told. Any value other than 1 means
  // big-endian.
  littleEndian_ = order == 1;
  told_ &= ~kAssetPropsChanged;
  return kOk;
}

Bytes CByteArray::saveMedia() {
  told_ &= ~kAssetMediaChanged;
  return toBytes(bytes());
}

ZunResult CByteArray::loadMedia(ByteSpan bytes) {
  if (bytes.size() > kMaxSize) return kErrOutOfMemory;
  // The storage becomes exactly as long as the media, so no bytes remain past the length.
  storage_.assign(bytes.begin(), bytes.end());
  length_ = bytes.size();
  position_ = std::min(position_, length_);
  loaded_ = true;
  told_ &= ~kAssetMediaChanged;
  return kOk;
}

}  // namespace ruvi
