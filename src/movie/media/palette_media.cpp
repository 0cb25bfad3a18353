// Palette members. Their CLUT chunk is 16-bit red, green and blue for each colour, big-endian.
#include "graphics/color/builtin_palettes.h"
#include "movie/media/handler_kit.h"
#include "movie/member/residency.h"
#include "movie/upcalls.h"
#include "platform/files/file_kind.h"

namespace ruvi {
namespace {

constexpr FourCC kColorsChunk = fourCC("CLUT");
// Three components of two bytes each.
constexpr size_t kStoredColorSize = 6;
constexpr PlayerMemberRef kSystemPaletteRef{kBuiltInCastLib, -1};

struct PaletteData {
  Ref<ColorTable> table;
};

// Copies the colours of the built-in system palette into a table of their own, so that a later
// change to the member's table leaves the palette alone. Null when there are no colours or the
// table cannot be filled.
Ref<ColorTable> systemColors(StageContext& stage) {
  const std::vector<ColorSpec> colors = clr_GetStagePalette(stage, kSystemPaletteRef);
  const Ref<ColorTable> table = clr_NewColorTable(kMaxColorCount);
  const bool filled = !colors.empty() && clr_SetColors(*table, 0, colors) && clr_SetUsedCount(*table, colors.size());
  return filled ? table : nullptr;
}

bool create(MediaMessage& message, Ref<ColorTable>& table) {
  table = sourceMedia<Ref<ColorTable>>(message);
  // A table that comes with the message wins. Without one the system colours stand in, but they
  // need a stage; with neither, the member is created without a table and load can still read one.
  if (!table && message.stage && !(table = systemColors(*message.stage))) return false;
  return mbr_HandleCommonMessage(message);
}

bool mbr_ReadPaletteChunk(MemberRecord& member, ByteSpan chunk) {
  // The chunk's size alone gives the count, and a partial colour at the end is dropped: 20 bytes
  // make three colours and leave two bytes unread. The upper limit keeps a long chunk within what
  // a table can hold.
  std::vector<ColorSpec> colors(std::min<size_t>(chunk.size() / kStoredColorSize, kMaxColorCount));
  ByteReader in(chunk);
  for (ColorSpec& color : colors) color = {0, in.u16(), in.u16(), in.u16()};
  const Ref<ColorTable>& table = member.data<PaletteData>().table = clr_NewColorTable(colors.size());
  return table ? clr_SetColors(*table, 0, colors) : failMember(member, PlayerError::StreamFailed);
}

bool load(MemberRecord& member) {
  // A table that was set or created in memory is kept, since reading the chunk would replace it
  // with the stored colours.
  if (member.data<PaletteData>().table) return markLoaded(member);
  const Ref<MemHandle> chunk = mbr_ReadChildChunk(member, kColorsChunk).handle;
  return chunk && mbr_ReadPaletteChunk(member, chunk->bytes()) && markLoaded(member);
}

bool writeChunk(MediaMessage& message, const ColorTable* table) {
  if (message.chunkKind != kColorsChunk) return mbr_HandleCommonMessage(message);
  // Checked only after the chunk kind, so other kinds reach the common handling even when the
  // member has no table.
  if (!table) return failMember(*message.member, PlayerError::WrongMemberType);
  ByteWriter out;
  for (const ColorSpec& color : table->colors) {
    for (const uint16_t component : {color.red, color.green, color.blue}) out.u16(component);
  }
  return writeChunkBytes(message, out.data());
}

// The formats are those of palette objects, which this platform does not have.
bool exchange(MediaMessage& message) {
  const bool served =
      servesRequest(message, MediaLabel::Palette, {MediaFormat::MacColorTable, MediaFormat::WinPalette});
  if (message.code == MediaMessageCode::mmGetMedia) return served;
  // A set request that matches in label and format still ends as ConversionFailed. It returns
  // true, as does one in another format, because the status carries the outcome; only a foreign
  // label returns false.
  if (served) message.status = MediaStatus::ConversionFailed;
  return message.status != MediaStatus::LabelNotServed;
}

bool getProperty(MediaMessage& message) {
  if (message.property != MemberPropertyCode::ColorTable) return passOnProperty(message);
  // The lock has to be held before the table is read. When it cannot be had, the property is
  // answered as one the type does not know.
  const MediaLock lock(message.stage, *message.member);
  if (!lock) return passOnProperty(message);
  message.value->other = message.member->data<PaletteData>().table;
  return true;
}

bool setProperty(MediaMessage& message) {
  MemberRecord& member = *message.member;
  const auto* table = std::any_cast<Ref<ColorTable>>(&message.value->other);
  if (message.property != MemberPropertyCode::ColorTable || !table) return false;
  // The new table is in place and marked as loaded before the stage and the member's users are
  // told, so whoever reads the member in answer finds the new colours.
  member.data<PaletteData>().table = *table;
  markLoaded(member);
  if (message.stage) stage_PaletteChanged(*message.stage, member.ref);
  mbr_NoteMediaChange(message.stage, member);
  return true;
}

}  // namespace

bool mbr_PaletteMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  Ref<ColorTable>& table = member.data<PaletteData>().table;
  switch (message.code) {
    case mmCreate: return create(message, table);
    // The copied member still refers to the original's table, so it gets a copy here; otherwise a
    // change to one would show in the other. A failed copy leaves it without a table and returns
    // false.
    case mmDuplicate: return !table || (table = clr_DuplicateColorTable(table.get()));
    case mmLoad: return load(member);
    case mmReadChunk: {
      const std::optional<Bytes> chunk = readChunkBytes(message);
      return chunk && mbr_ReadPaletteChunk(member, *chunk);
    }
    case mmWriteChunk: return writeChunk(message, table.get());
    // Drops only this member's reference, and clears the flag so that the next load goes back to
    // the chunk.
    case mmUnload: table.reset(); return markLoaded(member, false);
    case mmMemorySize: return answerAndPassOn(message, clr_GetTableBytes(table.get()));
    case mmStoredSize: return answerWith(message, 0);
    // The clipboard holds no palettes.
    case mmCopyToClipboard:
    case mmPasteFromClipboard: return false;
    case mmLinkedFileKind: return answerWith(message, static_cast<int>(FileKind::Palette));
    case mmCountChunkKinds:
    case mmListChunkKinds: return answerChunkKinds(message, {&kColorsChunk, 1});
    case mmGetMedia:
    case mmSetMedia: return exchange(message);
    case mmGetProperty: return getProperty(message);
    case mmSetProperty: return setProperty(message);
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
