#include "platform/files/file_kind.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/text/text.h"

namespace ruvi {
namespace {

using namespace std::string_view_literals;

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
    {".snd_", FileKind::Sound, fourCC("sfil")},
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

// The files that the sound and image readers take, by their first bytes: a form whose type follows its length (RIFF
// of type WAVE, IFF of type AIFF or AIFC), or a mark that opens the file (an ID3 tag, PNG, GIF and JPEG signatures,
// and the length of a device-independent bitmap's header, which a bitmap without its file header opens with).
constexpr size_t kSignatureBytes = kFileKindSignatureBytes;
constexpr size_t kFormTypeAt = 8;

struct Head {
  std::array<uint8_t, kSignatureBytes> bytes{};
  size_t size = 0;
};

struct SignatureRow {
  std::string_view lead;
  std::string_view formType;  // at kFormTypeAt, when the lead is a form's
  FileKindRow row;
};

constexpr SignatureRow kSignatures[] = {
    {"RIFF", "WAVE", {"", FileKind::Sound, fourCC("WAVE")}},
    {"FORM", "AIFF", {"", FileKind::Sound, fourCC("AIFF")}},
    {"FORM", "AIFC", {"", FileKind::Sound, fourCC("AIFC")}},
    {"ID3", "", {"", FileKind::Sound, fourCC("MPG3")}},
    {"\x89PNG\r\n\x1A\n", "", {"", FileKind::Png, fourCC("PNGf")}},
    {"GIF87a", "", {"", FileKind::Gif, fourCC("GIFF")}},
    {"GIF89a", "", {"", FileKind::Gif, fourCC("GIFF")}},
    {"\xFF\xD8\xFF", "", {"", FileKind::Jpeg, fourCC("JPEG")}},
    // A bitmap with no file header opens with the size of its info header.
    {"\x28\0\0\0"sv, "", {"", FileKind::Bitmap, fourCC("DIBI")}},
    {"\x34\0\0\0"sv, "", {"", FileKind::Bitmap, fourCC("DIBI")}},
    {"\x38\0\0\0"sv, "", {"", FileKind::Bitmap, fourCC("DIBI")}},
    {"\x6C\0\0\0"sv, "", {"", FileKind::Bitmap, fourCC("DIBI")}},
    {"\x7C\0\0\0"sv, "", {"", FileKind::Bitmap, fourCC("DIBI")}},
};

bool startsWith(const Head& head, size_t at, std::string_view mark) {
  return at + mark.size() <= head.size &&
         std::equal(mark.begin(), mark.end(), head.bytes.begin() + static_cast<ptrdiff_t>(at),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// MPEG audio may open with its first frame, whose sync word has nonzero layer bits.
bool isMpegFrame(const Head& head) {
  constexpr uint8_t kSyncHigh = 0xE0, kLayerBits = 0x06;
  return head.size >= 2 && head.bytes[0] == 0xFF && (head.bytes[1] & kSyncHigh) == kSyncHigh &&
         (head.bytes[1] & kLayerBits) != 0;
}

// A device-independent bitmap's file opens with two letters that a text may open with, so the length of the header
// that follows its file header is asked for too: one of the lengths that the forms of that header have.
bool isDeviceIndependentBitmap(const Head& head) {
  constexpr size_t kHeaderLengthAt = 14;
  constexpr uint8_t kHeaderLengths[] = {12, 40, 52, 56, 60, 64, 108, 124};
  if (!startsWith(head, 0, "BM") || !startsWith(head, kHeaderLengthAt + 1, "\0\0\0"sv)) return false;
  return std::ranges::count(kHeaderLengths, head.bytes[kHeaderLengthAt]) == 1;
}

constexpr FileKindRow kUnknown{"", FileKind::None, 0};

FileKindRow rowOfHead(const Head& head) {
  for (const SignatureRow& each : kSignatures) {
    if (startsWith(head, 0, each.lead) && startsWith(head, kFormTypeAt, each.formType)) return each.row;
  }
  if (isMpegFrame(head)) return {"", FileKind::Sound, fourCC("MPG3")};
  if (isDeviceIndependentBitmap(head)) return {"", FileKind::Bitmap, fourCC("DIBI")};
  return kUnknown;
}

// Without a type code that the file system keeps, a name that gives no kind leaves the kind to the file's own bytes.
// Those of a file on a server are known only once it has come.
FileKindRow rowOfContents(const PathRef& path) {
  if (path.isUrl()) return kUnknown;
  std::ifstream file(path_ToNative(path), std::ios::binary);
  Head head;
  file.read(reinterpret_cast<char*>(head.bytes.data()), head.bytes.size());
  head.size = static_cast<size_t>(file.gcount());
  return rowOfHead(head);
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

FileKindRow file_KindOfBytes(ByteSpan first) {
  Head head;
  head.size = std::min(first.size(), head.bytes.size());
  std::copy_n(first.begin(), head.size, head.bytes.begin());
  return rowOfHead(head);
}

std::string path_GetBaseName(FileKind kind, const PathRef& path) {
  std::string name = path_GetLeafName(path);
  if (const FileKindRow row = rowOf(path); row.kind == kind) name.resize(name.size() - row.extension.size());
  return name;
}

}  // namespace ruvi
