#include "platform/files/file_kind.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr FileKindRow kKinds[] = {
    {".pct", FileKind::Picture, fourCC("PICT")},
    {".pict", FileKind::Picture, fourCC("PICT")},
    {".pal", FileKind::Palette, fourCC("RIFF")},
    {".act", FileKind::Palette, fourCC("8BCT")},
    {".aif", FileKind::Sound, fourCC("AIFF")},
    {".aiff", FileKind::Sound, fourCC("AIFF")},
    {".aifc", FileKind::Sound, fourCC("AIFC")},
    {".wav", FileKind::Sound, fourCC("WAVE")},
    {".mp3", FileKind::Sound, fourCC("MPG3")},
    {".snd", FileKind::Sound, fourCC("sfil")},
    {".qla", FileKind::Sound, fourCC("QLA ")},
    // Names the sound readers take besides the usual ones; a bare name is given the usual ones first.
    {".wave", FileKind::Sound, fourCC("WAVE")},
    {".mp2", FileKind::Sound, fourCC("MPG3")},
    {".txt", FileKind::Text, fourCC("TEXT")},
    {".rtf", FileKind::Text, fourCC("RTF ")},
    {".htm", FileKind::Text, fourCC("HTML")},
    {".html", FileKind::Text, fourCC("HTML")},
    {".bmp", FileKind::Bitmap, fourCC("DIBI")},
    {".dib", FileKind::Bitmap, fourCC("DIBI")},
    {".mov", FileKind::Video, fourCC("MooV")},
    {".avi", FileKind::Video, fourCC("VfW ")},
    {".mp4", FileKind::Video, fourCC("mpg4")},
    {".png", FileKind::Png, fourCC("PNGf")},
    {".gif", FileKind::Gif, fourCC("GIFF")},
    {".jpg", FileKind::Jpeg, fourCC("JPEG")},
    {".jpeg", FileKind::Jpeg, fourCC("JPEG")},
    {".vmov", FileKind::Movie, fourCC("VMOV")},
    {".vcst", FileKind::Cast, fourCC("VCST")},
    {".cxt", FileKind::Cast, fourCC("VCST")},
    {".cct", FileKind::Cast, fourCC("VCST")},
    {".vcmv", FileKind::CompressedMovie, fourCC("VCMV")},
    {".orm", FileKind::Script, fourCC("TEXT")},
    {".js", FileKind::Script, fourCC("TEXT")},
};

// The files that the sound readers take, by their first bytes: a RIFF form of type WAVE, an IFF form of type AIFF or
// AIFC, and MPEG audio behind an ID3 tag or from its first frame's sync word.
constexpr size_t kSignatureBytes = 12;
using Signature = std::array<uint8_t, kSignatureBytes>;

bool formOf(const Signature& head, std::string_view form, std::string_view type) {
  return std::equal(form.begin(), form.end(), head.begin()) && std::equal(type.begin(), type.end(), head.begin() + 8);
}

bool isMpegAudio(const Signature& head) {
  constexpr uint8_t kSyncHigh = 0xE0, kLayerBits = 0x06;
  if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
  return head[0] == 0xFF && (head[1] & kSyncHigh) == kSyncHigh && (head[1] & kLayerBits) != 0;
}

// Without a type code that the file system keeps, a name that gives no kind leaves the kind to the file's own bytes.
FileKindRow rowOfContents(const PathRef& path) {
  constexpr FileKindRow kUnknown{"", FileKind::None, 0};
  if (path.isUrl()) return kUnknown;
  std::ifstream file(path_ToNative(path), std::ios::binary);
  Signature head{};
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return kUnknown;
  if (formOf(head, "RIFF", "WAVE")) return {"", FileKind::Sound, fourCC("WAVE")};
  if (formOf(head, "FORM", "AIFF")) return {"", FileKind::Sound, fourCC("AIFF")};
  if (formOf(head, "FORM", "AIFC")) return {"", FileKind::Sound, fourCC("AIFC")};
  if (isMpegAudio(head)) return {"", FileKind::Sound, fourCC("MPG3")};
  return kUnknown;
}

FileKindRow rowOf(const PathRef& path) {
  const std::string extension = path_GetExtension(path);
  for (const FileKindRow& row : kKinds) {
    if (txt_EqualNoCaseAscii(row.extension, extension)) return row;
  }
  return rowOfContents(path);
}

}  // namespace

std::span<const FileKindRow> file_KindTable() { return kKinds; }
FileKind file_GetKind(const PathRef& path) { return rowOf(path).kind; }
FourCC file_GetTypeCode(const PathRef& path) { return rowOf(path).typeCode; }

std::string path_GetBaseName(FileKind kind, const PathRef& path) {
  std::string name = path_GetLeafName(path);
  if (const FileKindRow row = rowOf(path); row.kind == kind) name.resize(name.size() - row.extension.size());
  return name;
}

}  // namespace ruvi
