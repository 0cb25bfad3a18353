// Writes movie and cast files that the player's own save cannot: little-endian, compressed, of old versions.
//
//   MovieBuilder movie;
//   movie.cast().add(1, MemberType::Palette, "sunset").chunk(fourCC("CLUT"), colors);
//   movie.write(folder / "a.vmov", FileForm::Compressed);
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "movie/file/stored_forms.h"

namespace ruvi {

enum class FileForm { BigEndian, LittleEndian, Compressed, LittleEndianCompressed };
constexpr FileForm kAllFileForms[] = {FileForm::BigEndian, FileForm::LittleEndian, FileForm::Compressed,
                                      FileForm::LittleEndianCompressed};
constexpr bool isCompressed(FileForm form) {
  return form == FileForm::Compressed || form == FileForm::LittleEndianCompressed;
}

// A chunk that a compressed file holds in a format of its own, such as a compressed sound: its bytes as stored, the
// 16-byte id of its format and the length that they decompress to.
struct StoredAs {
  std::array<uint8_t, 16> format;
  uint32_t length;
};

// Lays out a container by the description of the format alone.
class ContainerBuilder {
 public:
  // A chunk without an owner has no key. A chunk stored in a format of its own is written so only in a compressed
  // file, and as it stands in the others.
  ChunkIndex add(FourCC code, Bytes data, std::optional<int32_t> owner = std::nullopt,
                 std::optional<StoredAs> storedAs = std::nullopt);
  Bytes build(FileForm form, uint32_t version = kCurrentFileVersion) const;

 private:
  struct Chunk {
    FourCC code;
    Bytes data;
    std::optional<int32_t> owner;
    std::optional<StoredAs> storedAs;
  };
  std::vector<Chunk> chunks_;
};

using BuiltChunks = std::vector<std::pair<FourCC, Bytes>>;

struct BuiltMember : StoredMember {
  BuiltChunks chunks;
  std::vector<std::tuple<FourCC, Bytes, StoredAs>> storedChunks;

  BuiltMember& chunk(FourCC code, Bytes data);
  BuiltMember& storedChunk(FourCC code, Bytes stored, StoredAs as);
  BuiltMember& withTypeData(Bytes data);
};

struct BuiltCast {
  std::string name = "Internal";
  std::string path;  // of an external cast
  int32_t loadMode = kLoadWhenNeeded;
  std::map<int16_t, BuiltMember> members;
  BuiltChunks chunks;

  // Compiled scripts as a saved file holds them: the context, its names and each entry's script (empty where the
  // entry has none). The builder gives them chunks of its own.
  struct Scripts {
    Bytes context, names;
    std::vector<Bytes> entries;
  };
  std::optional<Scripts> scripts;

  BuiltMember& add(int16_t number, MemberType type, std::string_view memberName = {});
};

class MovieBuilder {
 public:
  MovieConfig config{.stageRect = {0, 0, 640, 480}, .colorDepth = 32};
  BuiltChunks chunks;                                             // the score, the labels and so on
  std::vector<std::tuple<FourCC, Bytes, StoredAs>> storedChunks;  // of the file, each in a format of its own
  // Writes the first cast as a cast file instead of a movie.
  bool castFile = false;

  BuiltCast& cast(int position = 1) { return casts_.at(position - 1); }
  const BuiltCast& cast(int position = 1) const { return casts_.at(position - 1); }
  // With a path, the cast is external.
  BuiltCast& addCast(std::string name, std::string path = {});
  void setVersion(uint16_t version) { config.fileVersion = config.authoringVersion = version; }

  // Takes the configuration, internal casts, members and other chunks of a movie file, to write them again in
  // another form. Null when the file cannot be read.
  static std::optional<MovieBuilder> copyOf(const std::filesystem::path& movieFile);

  Bytes build(FileForm form = FileForm::BigEndian) const;
  void write(const std::filesystem::path& path, FileForm form = FileForm::BigEndian) const;

 private:
  std::deque<BuiltCast> casts_{1};
};

}  // namespace ruvi
