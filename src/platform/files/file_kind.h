// What a file holds, judged by its name's extension (by its first bytes when the name gives none), and the
// four-character type code that goes with it.
#pragma once

#include <span>

#include "platform/base/bytes.h"
#include "platform/base/four_cc.h"
#include "platform/files/path_ref.h"

namespace ruvi {

enum class FileKind : int32_t {
  None = -1,
  Any = 0,
  Picture = 2,
  Palette = 3,
  Sound = 4,
  Text = 7,
  Bitmap = 8,
  Video = 11,
  Png = 12,
  Gif = 13,
  Jpeg = 14,
  Movie = 21,
  Cast = 22,
  CompressedMovie = 25,
  Script = 34,
};

struct FileKindRow {
  std::string_view extension;
  FileKind kind;
  FourCC typeCode;
};

std::span<const FileKindRow> file_KindTable();
FileKind file_GetKind(const PathRef& path);
// Zero for a file of no known kind.
FourCC file_GetTypeCode(const PathRef& path);
// The kind that a file's first bytes show, as for a file whose name gives none; as many as this are looked at.
constexpr size_t kFileKindSignatureBytes = 18;
FileKindRow file_KindOfBytes(ByteSpan first);
inline bool file_IsOfKind(FileKind kind, const PathRef& path) { return file_GetKind(path) == kind; }
// The last component, without its extension when that is one of the kind's.
std::string path_GetBaseName(FileKind kind, const PathRef& path);

}  // namespace ruvi
