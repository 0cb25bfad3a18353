#include "platform/files/file_kind.h"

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

FileKindRow rowOf(const PathRef& path) {
  const std::string extension = path_GetExtension(path);
  for (const FileKindRow& row : kKinds) {
    if (txt_EqualNoCaseAscii(row.extension, extension)) return row;
  }
  return {"", FileKind::None, 0};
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
