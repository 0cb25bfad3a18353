/*
 * Converts the records of a movie's structure to chunk bytes and back. The read functions go
 * through decode, which hands a fresh value to a Decoder, and the write functions through encode,
 * which hands a copy to an Encoder. Both coders walk the same transfer overloads, so the two
 * directions cannot drift apart in field order. Decoding itself notices only missing bytes and
 * impossible counts; rules about the values, such as unique owners or ascending member numbers,
 * are checked afterwards in the read functions. Counted items are a separate pair that works on
 * the bytes directly.
 */
#include "movie/file/stored_forms.h"

#include <algorithm>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

constexpr size_t kLengthSize = 4;
constexpr size_t kLongCountedText = 255;
constexpr int16_t kConfigSize = 100;
constexpr int16_t kShortestConfig = 16;

// Each structure is described once, by a `transfer` that names its fields in order; a Decoder fills them from
// big-endian bytes and an Encoder writes them out.

class Decoder {
 public:
  explicit Decoder(ByteSpan bytes) : in_(bytes) {}
  bool ok() const { return valid_ && in_.ok(); }

  // The comma fold runs left to right, so the order of the arguments is the order of the bytes.
  template <class... Fields>
  void operator()(Fields&... fields) {
    (field(fields), ...);
  }
  void zeros(size_t count) { in_.skip(count); }

 private:
  template <class T>
  void field(T& value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      // The cast restores the sign: bytes FF FF in an int16_t field come out as -1. A field wider
      // than four bytes would still take only four. An enum accepts any stored number, so its
      // range has to be checked after decoding.
      value = static_cast<T>(sizeof(T) == 1 ? in_.u8() : sizeof(T) == 2 ? in_.u16() : in_.u32());
    } else {
      // Found through the namespace of the Decoder argument when the template is instantiated,
      // which is why the transfer overloads can stand further down.
      transfer(*this, value);
    }
  }
  template <class Text>
  void run(Text& text) {
    const ByteSpan bytes = in_.bytes(in_.u32());
    text.assign(bytes.begin(), bytes.end());
  }
  void field(std::string& text) { run(text); }
  void field(Bytes& bytes) { run(bytes); }
  template <class T>
  void field(std::vector<T>& list) {
    const auto count = in_.countOf(kLengthSize);  // no element is shorter than that
    // A refused count must fail the whole chunk. It also keeps the loop below from reading an
    // empty optional, as ok() is tested before *count.
    valid_ &= count.has_value();
    for (size_t i = 0; ok() && i < *count; ++i) field(list.emplace_back());
  }

  ByteReader in_;
  bool valid_ = true;
};

// Fields are taken by non-const reference although they are meant for reading, so that one
// transfer body compiles for both coders.
class Encoder {
 public:
  Bytes take() { return out_.take(); }

  template <class... Fields>
  void operator()(Fields&... fields) {
    (field(fields), ...);
  }
  void zeros(size_t count) { out_.zeros(count); }

 private:
  template <class T>
  void field(T& value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      // Sign extension does no harm, as only the low bytes are written: -1 becomes FFFFFFFF and
      // leaves an int16_t field as FF FF.
      const auto word = static_cast<uint32_t>(value);
      sizeof(T) == 1 ? out_.u8(word) : sizeof(T) == 2 ? out_.u16(word) : out_.u32(word);
    } else {
      transfer(*this, value);
    }
  }
  void run(ByteSpan bytes) {
    out_.u32(bytes.size());
    out_.bytes(bytes);
  }
  void field(std::string& text) { run(asBytes(text)); }
  void field(Bytes& bytes) { run(bytes); }
  template <class T>
  void field(std::vector<T>& list) {
    out_.u32(list.size());
    for (T& element : list) field(element);
  }

  ByteWriter out_;
};

template <class Io>
concept Coder = std::same_as<Io, Decoder> || std::same_as<Io, Encoder>;

void transfer(Coder auto& io, MovieMemberRef& ref) { io(ref.castLib, ref.member); }
void transfer(Coder auto& io, MovieInfoList& info) { io(info.flags, info.items); }
void transfer(Coder auto& io, StoredCastRef& ref) { io(ref.ownerId, ref.path); }
// The path comes last, after the mode and the name, so an entry cannot pass its cast to the
// StoredCastRef overload.
void transfer(Coder auto& io, StoredCastEntry& e) { io(e.cast.ownerId, e.loadMode, e.name, e.cast.path); }
void transfer(Coder auto& io, StoredMemberSlot& slot) { io(slot.number, slot.chunk); }

// Edges are wider in memory than the 16 bits they have in the file. The local is copied back in
// both directions, so an Encoder also narrows the rect it is given: 40000 becomes -25536. The copy
// that encode takes keeps this away from the caller's record.
void transfer(Coder auto& io, GfxRect& rect) {
  for (int32_t* edge : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
    auto stored = static_cast<int16_t>(*edge);
    io(stored);
    *edge = stored;
  }
}

// No count is stored: the chunk holds exactly kMovieTileCount tiles, so changing that constant
// changes the format.
void transfer(Coder auto& io, MovieTiles& tiles) {
  for (MovieTile& tile : tiles) io(tile.member, tile.rect);
}

void transfer(Coder auto& io, StoredMember& m) {
  io(m.type, m.purgePriority, m.linkPathStyle, m.info.flags, m.info.scriptIndex, m.info.items, m.typeData);
}

void transfer(Coder auto& io, MovieConfig& c) {
  // Written as the full length. On decoding, the stored length lands here and is dropped, as
  // readMovieConfig has already judged it.
  int16_t length = kConfigSize;
  io(length, c.fileVersion, c.stageRect, c.firstMember, c.lastMember, c.options, c.disallowed);
  io(c.stageColor.red, c.stageColor.green, c.stageColor.blue, c.stageColor.kind, c.isProtected);
  // A Decoder skips these gaps unread, so whatever a file holds in them becomes zero when the
  // config is written again.
  io.zeros(5);
  io(c.colorDepth, c.imageCompression);
  io.zeros(5);
  io(c.authoringVersion, c.spare, c.preferredRenderer, c.windowType, c.windowBorder);
  io.zeros(1);
  io(c.imageQuality, c.scoreSetting, c.platform);
  io.zeros(18);
  io(c.defaultPaletteCastLib, c.defaultPaletteMember, c.playWhileStreaming, c.showPlaceholders, c.framesBeforePlaying);
  io.zeros(1);
  io(c.windowOptions, c.windowIcon, c.windowMask, c.windowDragRegionMask);
}

template <class T>
std::optional<T> decode(ByteSpan chunk) {
  Decoder io(chunk);
  T value{};
  io(value);
  // One test after all the fields is enough, because a failure is remembered. Bytes left over
  // after the last field are no error.
  return io.ok() ? std::optional(std::move(value)) : std::nullopt;
}

template <class T>
Bytes encode(T value) {
  Encoder io;
  io(value);
  return io.take();
}

}  // namespace

// The first byte is the length up to 254; 255 stands for 255 or more. With terminate, "abc"
// becomes 3, a, b, c, 0. A text of 300 bytes becomes 255 followed by all 300.
Bytes toCountedItem(std::string_view text, bool terminate) {
  Bytes item(text.size() + (terminate ? 2 : 1));
  item[0] = static_cast<uint8_t>(std::min(text.size(), kLongCountedText));
  std::ranges::copy(text, item.begin() + 1);
  return item;
}

// A count that runs past the item is cut to what is there. After a first byte of 255 the text ends
// at the first zero byte or, without one, at the end of the item. The view points into the item,
// which must outlive it.
std::string_view fromCountedItem(ByteSpan item) {
  if (item.empty()) return {};
  const std::string_view text = asText(item.subspan(1));
  return text.substr(0, item[0] == kLongCountedText ? text.find('\0') : item[0]);
}

std::optional<MovieConfig> readMovieConfig(ByteSpan chunk) {
  const int16_t length = ByteReader(chunk).i16();
  if (length < kShortestConfig || length > std::ssize(chunk)) return std::nullopt;
  // A config may stop early, so its bytes are laid over an encoded default: with a length of 64,
  // bytes 0 to 63 come from the chunk and the rest keep their defaults. An authoringVersion that
  // the chunk does not reach reads as 0. Of a longer config only the first 100 bytes count. The
  // copy does not check its room, so the config's transfer must go on encoding at least
  // kConfigSize bytes.
  Bytes whole = encode(MovieConfig{.authoringVersion = 0});
  std::ranges::copy(chunk.first(std::min(length, kConfigSize)), whole.begin());
  return decode<MovieConfig>(whole);
}

Bytes writeMovieConfig(const MovieConfig& config) { return encode(config); }

std::optional<MovieInfoList> readFileInfo(ByteSpan chunk) { return decode<MovieInfoList>(chunk); }
Bytes writeFileInfo(const MovieInfoList& info) { return encode(info); }

std::optional<std::vector<StoredCastEntry>> readCastList(ByteSpan chunk) {
  auto list = decode<std::vector<StoredCastEntry>>(chunk);
  if (!list) return std::nullopt;
  std::vector<int32_t> owners;
  for (const StoredCastEntry& entry : *list) {
    const int32_t owner = entry.cast.ownerId;
    if (owner == 0) continue;
    // One repeated owner, or one above 1073741823, spoils the whole list and not just its entry.
    if (!isCastOwner(owner) || owner > INT32_MAX / 2 || std::ranges::count(owners, owner)) return std::nullopt;
    owners.push_back(owner);
  }
  return list;
}

Bytes writeCastList(const std::vector<StoredCastEntry>& list) { return encode(list); }

std::optional<std::vector<StoredCastRef>> readCastRefs(ByteSpan chunk) {
  return decode<std::vector<StoredCastRef>>(chunk);
}
Bytes writeCastRefs(const std::vector<StoredCastRef>& refs) { return encode(refs); }

std::optional<std::vector<MovieMemberRef>> readLoadList(ByteSpan chunk) {
  return decode<std::vector<MovieMemberRef>>(chunk);
}
Bytes writeLoadList(const std::vector<MovieMemberRef>& list) { return encode(list); }

std::optional<MovieTiles> readTiles(ByteSpan chunk) { return decode<MovieTiles>(chunk); }
Bytes writeTiles(const MovieTiles& tiles) { return encode(tiles); }

std::optional<std::vector<StoredMemberSlot>> readMemberTable(ByteSpan chunk) {
  auto table = decode<std::vector<StoredMemberSlot>>(chunk);
  if (!table) return std::nullopt;
  // Starting from 0 lets one comparison refuse zero, negative, repeated and unsorted numbers: 1,
  // 3, 3 fails at the third slot.
  int16_t previous = 0;
  for (const StoredMemberSlot& slot : *table) {
    if (slot.number <= previous || slot.number > kMaxMemberNumber) return std::nullopt;
    previous = slot.number;
  }
  return table;
}

Bytes writeMemberTable(const std::vector<StoredMemberSlot>& table) { return encode(table); }

std::optional<StoredMember> readStoredMember(ByteSpan chunk) {
  auto member = decode<StoredMember>(chunk);
  // The test leans on the order of the enum: a type added outside the range from Bitmap to Plix
  // would be refused here.
  const bool valid = member && member->type >= MemberType::Bitmap && member->type <= MemberType::Plix &&
                     member->purgePriority < kPurgePriorityCount;
  return valid ? std::move(member) : std::nullopt;
}

Bytes writeStoredMember(const StoredMember& member) { return encode(member); }

}  // namespace ruvi
