/*
 * Turns plain descriptions of a movie into the bytes of a file, and reads an existing movie back
 * into such a description. `MovieBuilder::build` passes the configuration, loose chunks and casts
 * to `ContainerBuilder::add`, whose returned index links chunks together: as owner id, in the
 * member table and in the script context. So a record is added before the chunks it owns, and a
 * table after what it lists. `ContainerBuilder::build` then lays out header, maps and bodies.
 * `copyOf` goes the other way and leaves these links to be numbered afresh.
 */
#include "support/movie_builder.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "container/chunk_file.h"
#include "container/file_access.h"
#include "movie/records/movie_config.h"
#include "movie/records/movie_versions.h"
#include "platform/base/byte_writer.h"
#include "script/stored/script_chunks.h"
#include "script/stored/stored_versions.h"

namespace ruvi {
namespace {

// Map entries 0 to 3 are RIFX, imap, mmap and the key table, so position i of `chunks_` has index
// 4 + i.
constexpr ChunkIndex kFirstAddedChunk = 4;  // after the key table
// The 12 bytes of the file header and the 16 of the imap chunk come first.
constexpr uint32_t kMapOffset = 28;
constexpr size_t kContextHeaderSize = 96;
constexpr size_t kOldContextHeaderSize = 82;  // seven events fewer
constexpr uint8_t kZlibFormat[] = {0xAC, 0x99, 0xE9, 0x04, 0x00, 0x70, 0x0B, 0x36,
                                   0x00, 0x00, 0x08, 0x00, 0x07, 0x37, 0x7A, 0x34};

Bytes deflated(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress(out.data(), &size, data.data(), data.size());
  out.resize(size);
  return out;
}

// Takes a literal of four characters and its closing zero. `put` passes its values by reference,
// so that a literal keeps its array type and lands here, not with the numbers.
uint32_t word(const char (&code)[5]) { return fourCC(code); }
uint32_t word(size_t value) { return static_cast<uint32_t>(value); }

void put(ByteWriter& out, const auto&... values) { (out.u32(word(values)), ...); }

// The context's layout and chunk code follow the movie's version, as the player's loader expects them.
Bytes contextChunk(const ScriptContext& context, int32_t product) {
  Bytes bytes = lcontext_WriteContext(context);
  // Cuts the last 96 - 82 = 14 bytes of the header, two for each of the seven events, so that what
  // follows starts at 82.
  if (product < kScriptVersionCastLibs)
    bytes.erase(bytes.begin() + kOldContextHeaderSize, bytes.begin() + kContextHeaderSize);
  return bytes;
}

void addCastChunks(ContainerBuilder& file, const BuiltCast& cast, int32_t owner, int32_t product) {
  std::vector<StoredMemberSlot> table;
  for (const auto& [number, member] : cast.members) {
    // The record goes in first because its index is the owner id of the member's chunks below.
    table.push_back({number, file.add(kMemberChunk, writeStoredMember(member))});
    for (const auto& [code, data] : member.chunks) file.add(code, data, table.back().chunk);
    for (const auto& [code, stored, as] : member.storedChunks) file.add(code, stored, table.back().chunk, as);
  }
  file.add(kMemberTableChunk, writeMemberTable(table), owner);
  for (const auto& [code, data] : cast.chunks) file.add(code, data, owner);
  if (!cast.scripts) return;

  ScriptContext context;
  // The stored context still holds the chunk numbers of the file it came from, so it is read,
  // given the new numbers and written again.
  lcontext_ReadContext(cast.scripts->context, context, product);
  context.namesChunk = file.add(fourCC("Lnam"), cast.scripts->names);
  for (size_t entry = 0; entry < context.entries.size() && entry < cast.scripts->entries.size(); ++entry) {
    // A negative index marks an entry without a script; it stays negative, and the entry keeps its
    // place in the list.
    if (context.entries[entry].chunkIndex >= 0)
      context.entries[entry].chunkIndex = file.add(fourCC("Lscr"), cast.scripts->entries[entry]);
  }
  const bool old = product < kProductWithLongScriptHeaders;
  file.add(old ? kOldScriptContextChunk : kScriptContextChunk, contextChunk(context, product), owner);
}

}  // namespace

ChunkIndex ContainerBuilder::add(FourCC code, Bytes data, std::optional<int32_t> owner,
                                 std::optional<StoredAs> storedAs) {
  // A member's index serves as an owner id, so it must not equal the id of a cast, or the keys
  // would mix the chunks of both. A `free` chunk without an owner takes up such an index, and the
  // real chunk gets the next one.
  if (isCastOwner(kFirstAddedChunk + chunks_.size())) chunks_.push_back({fourCC("free"), {}, {}, {}});
  chunks_.push_back({code, std::move(data), owner, storedAs});
  return static_cast<ChunkIndex>(kFirstAddedChunk + chunks_.size() - 1);
}

Bytes ContainerBuilder::build(FileForm form, uint32_t version) const {
  const bool little = form == FileForm::LittleEndian || form == FileForm::LittleEndianCompressed;
  const ByteOrder order = little ? ByteOrder::Little : ByteOrder::Big;
  const bool compressed = isCompressed(form);

  ByteWriter keys(order);
  put(keys, std::ranges::count_if(chunks_, [](const Chunk& chunk) { return chunk.owner.has_value(); }));
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (chunks_[i].owner) put(keys, *chunks_[i].owner, chunks_[i].code, kFirstAddedChunk + i);
  }
  const Chunk keyChunk{fourCC("KEY*"), keys.take(), {}, {}};
  // Position i here is map entry i + 3, which agrees with the indices that `add` gave out.
  std::vector<const Chunk*> all{&keyChunk};
  for (const Chunk& chunk : chunks_) all.push_back(&chunk);
  // The formats of a compressed file: zlib, then each that a chunk is stored in.
  std::vector<std::array<uint8_t, 16>> formats{std::to_array(kZlibFormat)};
  for (const Chunk& chunk : chunks_) {
    if (chunk.storedAs && !std::ranges::count(formats, chunk.storedAs->format))
      formats.push_back(chunk.storedAs->format);
  }
  const auto formatOf = [&](const Chunk& chunk) {
    return static_cast<size_t>(chunk.storedAs ? std::ranges::find(formats, chunk.storedAs->format) - formats.begin()
                                              : 0);
  };

  const size_t entryCount = all.size() + 3;
  // A plain map is a count and 12 bytes an entry; a compressed one adds the number of formats, 16
  // bytes for each and two more words an entry. Two added chunks make 3 + 3 = 6 entries: 4 + 72 =
  // 76 bytes, or 8 + 16 + 120 = 144 with zlib alone. Only counts matter, so offsets are known
  // before a body is written.
  const size_t mapLength = compressed ? 8 + 16 * formats.size() + 20 * entryCount : 4 + 12 * entryCount;
  const size_t bodyOffset = kMapOffset + 8 + mapLength;
  std::vector<std::pair<size_t, size_t>> places(all.size());  // offset and stored length
  ByteWriter body(order);
  // The second pass puts chunks owned by other chunks, such as a member's media, behind the rest.
  // Only their place in the file changes: `places` and the map stay in index order.
  for (const bool media : {false, true}) {
    for (size_t i = 0; i < all.size(); ++i) {
      if ((all[i]->owner && !isCastOwner(*all[i]->owner)) != media) continue;
      const Bytes stored = compressed && !all[i]->storedAs ? deflated(all[i]->data) : all[i]->data;
      places[i] = {bodyOffset + body.size(), stored.size()};
      put(body, all[i]->code, stored.size());
      body.bytes(stored);
      // Pads to an even length without counting the byte: a chunk of 5 bytes takes 8 + 5 + 1 = 14,
      // and the next starts at an even offset.
      if (stored.size() % 2) body.u8(0);
    }
  }

  ByteWriter out(order);
  // Leaves out the first eight bytes, the code RIFX and this length itself.
  const size_t fileLength = bodyOffset + body.size() - 8;
  put(out, "RIFX", fileLength, compressed ? "MVZ1" : "MV93", "imap", 8, kMapOffset, version, "mmap", mapLength,
      entryCount);
  if (compressed) {
    put(out, formats.size());
    for (const auto& format : formats) out.bytes(format);  // ids are big-endian in either order
  }
  const auto entry = [&](const auto& code, size_t length, size_t offset, size_t storedLength, size_t format) {
    put(out, code, length, offset);
    if (compressed) put(out, storedLength, format);
  };
  entry("RIFX", fileLength, 0, 0, 0);
  entry("imap", 8, 12, 0, 0);
  entry("mmap", mapLength, kMapOffset, 0, 0);
  for (size_t i = 0; i < all.size(); ++i) {
    const StoredAs* as = all[i]->storedAs ? &*all[i]->storedAs : nullptr;
    // The first length is the one after decompression, and a compressed file adds the stored one:
    // 100 bytes deflated to 60 give 100, then 60 and format 0.
    entry(all[i]->code, as && compressed ? as->length : all[i]->data.size(), places[i].first, places[i].second,
          formatOf(*all[i]));
  }
  out.bytes(body.take());
  return out.take();
}

BuiltMember& BuiltMember::chunk(FourCC code, Bytes data) {
  chunks.emplace_back(code, std::move(data));
  return *this;
}

BuiltMember& BuiltMember::storedChunk(FourCC code, Bytes stored, StoredAs as) {
  storedChunks.emplace_back(code, std::move(stored), as);
  return *this;
}

BuiltMember& BuiltMember::withTypeData(Bytes data) {
  typeData = std::move(data);
  return *this;
}

BuiltMember& BuiltCast::add(int16_t number, MemberType type, std::string_view memberName) {
  // A number used before is reset to an empty member; references to other members stay valid, as a
  // map does not move them.
  BuiltMember& member = members[number] = {};
  member.type = type;
  if (!memberName.empty()) member.info.setCountedText(MemberInfoItem::Name, memberName, false);
  return member;
}

BuiltCast& MovieBuilder::addCast(std::string name, std::string path) {
  // A deque that grows at its end does not move its elements, so casts returned earlier stay
  // valid.
  return casts_.emplace_back(BuiltCast{.name = std::move(name), .path = std::move(path)});
}

std::optional<MovieBuilder> MovieBuilder::copyOf(const std::filesystem::path& movieFile) {
  ChunkError error = ChunkError::None;
  Ref<ChunkFile> file;
  const Ref<FileAccess> access = openLocalFileAccess(movieFile, error);
  if (!access || rif_OpenChunkFile(access, file) != ChunkError::None) return std::nullopt;
  const auto bytesOf = [&](ChunkIndex chunk) -> std::optional<Bytes> {
    const Ref<MemHandle> data = chunk == kNoChunk ? nullptr : rif_ReadChunk(*file, chunk);
    return data ? std::optional(data->bytes()) : std::nullopt;
  };
  const auto chunksOf = [&](int32_t owner, std::initializer_list<FourCC> skipped) {
    BuiltChunks chunks;
    for (const KeyEntry& key : keysOfOwner(file->keys, owner)) {
      if (std::ranges::find(skipped, key.code) != skipped.end()) continue;
      if (auto data = bytesOf(key.chunk)) chunks.emplace_back(key.code, std::move(*data));
    }
    return chunks;
  };

  MovieBuilder builder;
  const auto config = bytesOf(rif_FindChildChunk(*file, kConfigChunk, kFileOwner));
  const auto castBytes = bytesOf(rif_FindChildChunk(*file, kCastListChunk, kFileOwner));
  const auto casts = castBytes ? readCastList(*castBytes) : std::nullopt;
  if (!config || !readMovieConfig(*config) || !casts) return std::nullopt;
  builder.config = *readMovieConfig(*config);
  // The first internal cast may be kept under the file's own owner id, as this builder and the player keep it: its
  // member table and script context are the cast's, which the builder writes afresh, never the file's.
  builder.chunks =
      chunksOf(kFileOwner, {kConfigChunk, kOldConfigChunk, kCastListChunk, kMemberTableChunk, kScriptContextChunk});
  // Drops the empty cast that a new builder begins with, so that positions match the cast list.
  builder.casts_.clear();
  for (const StoredCastEntry& entry : *casts) {
    BuiltCast& cast = builder.addCast(entry.name, entry.cast.path);
    cast.loadMode = entry.loadMode;
    // Owner id 0 marks an external cast, as `build` writes it: only its name, path and load mode
    // are kept.
    if (!entry.cast.ownerId) continue;
    if (entry.cast.ownerId == kFileOwner) {
      // A cast under the file's own owner id shares it with the file's chunks, taken above: of those, the cast's own
      // kinds go with the cast, and the file keeps the rest, so that each is written once.
      const auto castKind = [](const auto& chunk) {
        return chunk.first == kFontMapChunk || chunk.first == kCastRefsChunk;
      };
      std::ranges::copy_if(builder.chunks, std::back_inserter(cast.chunks), castKind);
      std::erase_if(builder.chunks, castKind);
    } else {
      cast.chunks = chunksOf(entry.cast.ownerId, {kMemberTableChunk, kScriptContextChunk});
    }
    if (const auto context = bytesOf(rif_FindChildChunk(*file, kScriptContextChunk, entry.cast.ownerId))) {
      ScriptContext read;
      if (lcontext_ReadContext(*context, read, builder.config.fileVersion) != 0) return std::nullopt;
      BuiltCast::Scripts& scripts = cast.scripts.emplace(BuiltCast::Scripts{.context = *context});
      scripts.names = bytesOf(read.namesChunk).value_or(Bytes());
      // An entry without a script still gets an empty item, since `addCastChunks` pairs scripts
      // with context entries by position.
      for (const ScriptEntry& script : read.entries)
        scripts.entries.push_back(script.chunkIndex >= 0 ? bytesOf(script.chunkIndex).value_or(Bytes()) : Bytes());
    }
    const auto table = bytesOf(rif_FindChildChunk(*file, kMemberTableChunk, entry.cast.ownerId));
    const auto slots = table ? readMemberTable(*table) : std::nullopt;
    if (!slots) return std::nullopt;
    for (const StoredMemberSlot& slot : *slots) {
      const auto record = bytesOf(slot.chunk);
      const auto stored = record ? readStoredMember(*record) : std::nullopt;
      if (!stored) return std::nullopt;
      BuiltMember& member = cast.members[slot.number];
      // Assigns the stored part alone; the member's chunks are looked up next, with the record's
      // index as their owner.
      static_cast<StoredMember&>(member) = *stored;
      member.chunks = chunksOf(slot.chunk, {});
    }
  }
  return builder;
}

Bytes MovieBuilder::build(FileForm form) const {
  ContainerBuilder file;
  file.add(config.fileVersion == kCurrentFileVersion ? kConfigChunk : kOldConfigChunk, writeMovieConfig(config),
           kFileOwner);
  // A cast file holds its configuration, its file information and the cast's own chunks, none of a movie's.
  constexpr FourCC kMovieKinds[] = {kScoreChunk,    kLabelsChunk,   kChannelNamesChunk, kTilesChunk,
                                    kLoadListChunk, kPlixListChunk, kFontSubstChunk};
  for (const auto& [code, data] : chunks) {
    if (!castFile || !std::ranges::count(kMovieKinds, code)) file.add(code, data, kFileOwner);
  }
  for (const auto& [code, stored, as] : storedChunks) file.add(code, stored, kFileOwner, as);
  if (castFile) {
    addCastChunks(file, casts_.front(), kFileOwner, mov_GetProductVersion(config));
    return file.build(form, config.fileVersion);
  }
  std::vector<StoredCastEntry> list;
  for (const BuiltCast& cast : casts_) {
    // The position counts external casts too: internal, external, internal give kFileOwner, 0 and
    // kFileOwner + 2 * kOwnerStep.
    const auto owner = static_cast<int32_t>(cast.path.empty() ? kFileOwner + kOwnerStep * list.size() : 0);
    list.push_back({{owner, cast.path}, cast.loadMode, cast.name});
    if (owner) addCastChunks(file, cast, owner, mov_GetProductVersion(config));
  }
  file.add(kCastListChunk, writeCastList(list), kFileOwner);
  return file.build(form, config.fileVersion);
}

void MovieBuilder::write(const std::filesystem::path& path, FileForm form) const {
  const Bytes bytes = build(form);
  // Binary mode keeps line feed bytes from being translated on some platforms, and the temporary
  // stream closes at the end of the statement, before the caller can open the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

}  // namespace ruvi
