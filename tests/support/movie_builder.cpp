#include "support/movie_builder.h"

#include <zlib.h>

#include <fstream>

#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

constexpr ChunkIndex kFirstAddedChunk = 4;  // after the key table
constexpr uint32_t kMapOffset = 28;
constexpr uint8_t kZlibFormat[] = {0xAC, 0x99, 0xE9, 0x04, 0x00, 0x70, 0x0B, 0x36,
                                   0x00, 0x00, 0x08, 0x00, 0x07, 0x37, 0x7A, 0x34};

Bytes deflated(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress(out.data(), &size, data.data(), data.size());
  out.resize(size);
  return out;
}

uint32_t word(const char (&code)[5]) { return fourCC(code); }
uint32_t word(size_t value) { return static_cast<uint32_t>(value); }

void put(ByteWriter& out, const auto&... values) { (out.u32(word(values)), ...); }

void addCastChunks(ContainerBuilder& file, const BuiltCast& cast, int32_t owner) {
  std::vector<StoredMemberSlot> table;
  for (const auto& [number, member] : cast.members) {
    table.push_back({number, file.add(kMemberChunk, writeStoredMember(member))});
    for (const auto& [code, data] : member.chunks) file.add(code, data, table.back().chunk);
  }
  file.add(kMemberTableChunk, writeMemberTable(table), owner);
  for (const auto& [code, data] : cast.chunks) file.add(code, data, owner);
}

}  // namespace

ChunkIndex ContainerBuilder::add(FourCC code, Bytes data, std::optional<int32_t> owner) {
  if (isCastOwner(kFirstAddedChunk + chunks_.size())) chunks_.push_back({fourCC("free"), {}, {}});
  chunks_.push_back({code, std::move(data), owner});
  return static_cast<ChunkIndex>(kFirstAddedChunk + chunks_.size() - 1);
}

Bytes ContainerBuilder::build(FileForm form, uint32_t version) const {
  const ByteOrder order = form == FileForm::LittleEndian ? ByteOrder::Little : ByteOrder::Big;
  const bool compressed = form == FileForm::Compressed;

  ByteWriter keys(order);
  put(keys, std::ranges::count_if(chunks_, [](const Chunk& chunk) { return chunk.owner.has_value(); }));
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (chunks_[i].owner) put(keys, *chunks_[i].owner, chunks_[i].code, kFirstAddedChunk + i);
  }
  const Chunk keyChunk{fourCC("KEY*"), keys.take(), {}};
  std::vector<const Chunk*> all{&keyChunk};
  for (const Chunk& chunk : chunks_) all.push_back(&chunk);

  const size_t entryCount = all.size() + 3;
  const size_t mapLength = compressed ? 24 + 20 * entryCount : 4 + 12 * entryCount;
  const size_t bodyOffset = kMapOffset + 8 + mapLength;
  std::vector<std::pair<size_t, size_t>> places(all.size());  // offset and stored length
  ByteWriter body(order);
  for (const bool media : {false, true}) {
    for (size_t i = 0; i < all.size(); ++i) {
      if ((all[i]->owner && !isCastOwner(*all[i]->owner)) != media) continue;
      const Bytes stored = compressed ? deflated(all[i]->data) : all[i]->data;
      places[i] = {bodyOffset + body.size(), stored.size()};
      put(body, all[i]->code, stored.size());
      body.bytes(stored);
      if (stored.size() % 2) body.u8(0);
    }
  }

  ByteWriter out(order);
  const size_t fileLength = bodyOffset + body.size() - 8;
  put(out, "RIFX", fileLength, compressed ? "MVZ1" : "MV93", "imap", 8, kMapOffset, version, "mmap", mapLength,
      entryCount);
  if (compressed) {
    put(out, 1);
    out.bytes(kZlibFormat);
  }
  const auto entry = [&](const auto& code, size_t length, size_t offset, size_t storedLength) {
    put(out, code, length, offset);
    if (compressed) put(out, storedLength, 0);
  };
  entry("RIFX", fileLength, 0, 0);
  entry("imap", 8, 12, 0);
  entry("mmap", mapLength, kMapOffset, 0);
  for (size_t i = 0; i < all.size(); ++i) entry(all[i]->code, all[i]->data.size(), places[i].first, places[i].second);
  out.bytes(body.take());
  return out.take();
}

BuiltMember& BuiltMember::chunk(FourCC code, Bytes data) {
  chunks.emplace_back(code, std::move(data));
  return *this;
}

BuiltMember& BuiltMember::withTypeData(Bytes data) {
  typeData = std::move(data);
  return *this;
}

BuiltMember& BuiltCast::add(int16_t number, MemberType type, std::string_view memberName) {
  BuiltMember& member = members[number] = {};
  member.type = type;
  if (!memberName.empty()) member.info.setCountedText(MemberInfoItem::Name, memberName, false);
  return member;
}

BuiltCast& MovieBuilder::addCast(std::string name, std::string path) {
  return casts_.emplace_back(BuiltCast{.name = std::move(name), .path = std::move(path)});
}

Bytes MovieBuilder::build(FileForm form) const {
  ContainerBuilder file;
  file.add(config.fileVersion == kCurrentFileVersion ? kConfigChunk : kOldConfigChunk, writeMovieConfig(config),
           kFileOwner);
  for (const auto& [code, data] : chunks) file.add(code, data, kFileOwner);
  if (castFile) {
    addCastChunks(file, casts_.front(), kFileOwner);
    return file.build(form, config.fileVersion);
  }
  std::vector<StoredCastEntry> list;
  for (const BuiltCast& cast : casts_) {
    const auto owner = static_cast<int32_t>(cast.path.empty() ? kFileOwner + kOwnerStep * list.size() : 0);
    list.push_back({{owner, cast.path}, cast.loadMode, cast.name});
    if (owner) addCastChunks(file, cast, owner);
  }
  file.add(kCastListChunk, writeCastList(list), kFileOwner);
  return file.build(form, config.fileVersion);
}

void MovieBuilder::write(const std::filesystem::path& path, FileForm form) const {
  const Bytes bytes = build(form);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

}  // namespace ruvi
