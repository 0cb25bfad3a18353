// The media handler of fields and buttons.
#include "movie/media/field_chunk.h"
#include "movie/media/field_data.h"
#include "movie/media/handler_kit.h"
#include "movie/member/type_services.h"
#include "movie/records/movie_versions.h"
#include "platform/window/display.h"
#include "stage/sprite_record.h"

namespace ruvi {
namespace {

// Serves the media messages of fields and buttons: one switch takes each message, hands the known
// codes to the helpers above it and passes the rest to the common handler. A member's settings and
// its text travel apart, the settings as type data in a stream and the text as a chunk of its own,
// read when the member loads. The text takes its layout from the settings, so those must be read
// first. Unloading drops the text and leaves the settings, so code that needs the text must allow
// for a null one.
constexpr FourCC kTextChunk = fourCC("STXT");
// A button's settings are those of a field with its 16-bit button type after them, hence 30 bytes
// against 28.
constexpr size_t kFieldSettingsSize = 28;
constexpr size_t kButtonSettingsSize = 30;
// A fixed line height has no place in the settings or the text chunk that others write, so it follows the settings,
// tagged, and only when there is one: a reader that takes the settings at their length passes over it, and settings
// without the tag have none.
constexpr FourCC kLineHeightTag = fourCC("LnHt");
// Four bytes of tag and a 16-bit height.
constexpr size_t kLineHeightSize = 6;

// A text handle, a field's media and what modules and other members hand over, is a C string: it ends at its first
// zero byte.
std::string_view textOf(const Ref<MemHandle>& handle) {
  // The view points into the handle's bytes, so the handle must outlive it. A null handle gives an
  // empty text, and one without a zero byte is taken whole, because `find` then answers `npos`.
  const std::string_view text = handle ? asText(handle->bytes()) : std::string_view();
  return text.substr(0, text.find('\0'));
}

bool create(MediaMessage& message, FieldData& field) {
  if (message.member->type == MemberType::Button) field.buttonType = ButtonType::Push;
  field.text = fld_NewText(textOf(sourceMedia<Ref<MemHandle>>(message)), {}, layoutOfMember(*message.member));
  return field.text && mbr_HandleCommonMessage(message);
}

// `native` chooses the form that `writeChunk` makes for a copy by blob. That form brings its own
// layout, so only the other one needs the member's layout, its font map and the conversion for
// older casts.
bool fld_ReadTextChunk(StageContext* stage, MemberRecord& member, ByteSpan chunk, bool native) {
  const bool convert = mov_GetProductVersion(mbr_GetCastLib(member)->config) < kProductWithUtf8;
  Ref<FieldText> text =
      native ? readNativeText(chunk)
             : fld_ParseTextChunk(chunk, layoutOfMember(member), fontMapOfMember(stage, member), convert);
  // The text is replaced only after this test, so a chunk that cannot be read leaves the member
  // with the text it had.
  if (!text) return failMember(member, PlayerError::BadTextChunk);
  fld_SetMemberText(member, std::move(text));
  fld_UpdateLineCache(stage, member);
  return true;
}

bool load(StageContext* stage, MemberRecord& member) {
  // Text that is already there is kept, so loading again does not overwrite edits with the stored
  // chunk.
  if (member.data<FieldData>().text) return markLoaded(member);
  const Ref<MemHandle> chunk = mbr_ReadChildChunk(member, kTextChunk).handle;
  return chunk && fld_ReadTextChunk(stage, member, chunk->bytes(), false) && markLoaded(member);
}

// The form must match what `fld_ReadTextChunk` is told to expect: `blobForm` decides it on both
// sides. A member without text fails in the same way as a text that cannot be written.
bool writeChunk(MediaMessage& message, const FieldText* text) {
  if (message.chunkKind != kTextChunk) return mbr_HandleCommonMessage(message);
  const std::optional<Bytes> chunk = !text ? std::nullopt
                                     : message.blobForm
                                         ? writeNativeText(*text)
                                         : fld_WriteTextChunk(*text, fontMapOfMember(message.stage, *message.member));
  return chunk ? writeChunkBytes(message, *chunk, PlayerError::StreamFailed)
               : failMember(*message.member, PlayerError::OutOfMemory);
}

// A copy by blob keeps the line height with its text.
bool readSettings(BufStream& stream, MemberRecord& member, bool blobForm) {
  FieldData& field = member.data<FieldData>();
  const bool isButton = member.type == MemberType::Button;
  const std::optional<Bytes> bytes = stream.readBytes(isButton ? kButtonSettingsSize : kFieldSettingsSize);
  if (!bytes) return false;
  ByteReader in(*bytes);
  // The members of a braced list are initialised in order, so the reads follow the stored order;
  // moving one would shift every value after it. Naming `text` carries the loaded text over, while
  // what is not named, such as the selection and the scaled copy, goes back to its default.
  field = {.text = field.text,
           .border = in.u8(),
           .margin = in.u8(),
           .boxDropShadow = in.u8(),
           .boxType = BoxType{in.u8()},
           .alignment = MemberAlignment{in.i16()},
           .background = readWideColor(in),
           .scrollTop = in.i16(),
           .rect = readShortRect(in),
           .pageHeight = in.i16(),
           .dropShadow = in.u8(),
           .flags = in.u8(),
           .spare = in.i16(),
           .buttonType = isButton ? ButtonType{in.u16()} : ButtonType::None};
  // Only the size matters, so the rectangle is moved to the origin: 10, 20, 110, 50 becomes 0, 0,
  // 100, 30.
  field.rect = field.rect.offset(-field.rect.topLeft());
  // While the member is in memory a button's hilite lives in the member's own flags. The bit is
  // cleared here and put back by `writeSettings`, so there is one place to change it.
  if (isButton) {
    member.set(kMemberHilited, (field.flags & kButtonHilited) != 0);
    field.flags &= ~kButtonHilited;
  }
  if (blobForm || stream.remaining() < static_cast<int64_t>(kLineHeightSize)) return true;
  // Bytes that turn out not to be the tagged height belong to whoever reads next, so the position
  // is kept and restored below.
  const int64_t end = stream.position();
  if (const std::optional<Bytes> more = stream.readBytes(kLineHeightSize)) {
    ByteReader tagged(*more);
    if (tagged.u32() == kLineHeightTag) {
      // A negative height counts as none, which is 0.
      field.fixedLineHeight = std::max<int16_t>(tagged.i16(), 0);
      return true;
    }
  }
  return stream.seek(end);
}

bool writeSettings(BufStream& stream, MemberRecord& member, bool blobForm) {
  const FieldData& field = member.data<FieldData>();
  const bool isButton = member.type == MemberType::Button;
  // Values beyond 16 bits stop at the limit and do not wrap: 40000 is written as 32767, not as a
  // negative number.
  const auto shortOf = [](int32_t value) { return static_cast<int16_t>(std::clamp(value, INT16_MIN, INT16_MAX)); };
  ByteWriter out;
  for (const uint8_t byte : {field.border, field.margin, field.boxDropShadow}) out.u8(byte);
  out.u8(static_cast<uint8_t>(field.boxType));
  out.i16(static_cast<int16_t>(field.alignment));
  writeWideColor(out, field.background);
  out.i16(shortOf(field.scrollTop));
  writeShortRect(out, field.rect);
  out.i16(shortOf(field.pageHeight));
  out.u8(field.dropShadow);
  out.u8(isButton && member.has(kMemberHilited) ? field.flags | kButtonHilited : field.flags);
  out.i16(field.spare);
  if (isButton) out.u16(static_cast<uint16_t>(field.buttonType));
  // The layout of a loaded text has the height in force. Without text the height read with the
  // settings is written again, so saving an unloaded member does not lose it.
  const int32_t lineHeight = field.text ? field.text->layout.fixedLineHeight : field.fixedLineHeight;
  if (lineHeight > 0 && !blobForm) {
    out.u32(kLineHeightTag);
    out.i16(shortOf(lineHeight));
  }
  return stream.write(out.data());
}

// Any button type other than a check box or a radio button, `None` included, is shown as a push
// button.
SpriteKind spriteKindOf(const MemberRecord& member, ButtonType type) {
  if (member.type == MemberType::Field) return SpriteKind::Field;
  if (type == ButtonType::CheckBox) return SpriteKind::CheckBox;
  return type == ButtonType::Radio ? SpriteKind::RadioButton : SpriteKind::PushButton;
}

bool servesTextRequest(MediaMessage& message) {
  return message.request->label == MediaLabel::Text
             ? servesRequest(message, MediaLabel::Text, {MediaFormat::ZunHandle})
             : servesRequest(message, MediaLabel::TextStyles, {MediaFormat::ZunTEStyles});
}

// False means that the request is not one for this handler. Once it is, the answer is true even
// when the conversion fails, and the status tells of that. A member without text gives an empty
// string but has no styles to give.
bool getMedia(MediaMessage& message, const FieldText* text) {
  if (!servesTextRequest(message)) return false;
  MediaRequest& request = *message.request;
  if (request.label == MediaLabel::Text) {
    request.data = terminatedText(text ? text->chars.view() : "");
  } else if (auto styles =
                 text ? writeTextStyles(*text, fontMapOfMember(message.stage, *message.member)) : std::nullopt) {
    request.data = makeRef<MemHandle>(std::move(*styles));
  } else {
    message.status = MediaStatus::ConversionFailed;
  }
  return true;
}

bool setMedia(MediaMessage& message, const FieldText* text) {
  if (!servesTextRequest(message)) return false;
  MemberRecord& member = *message.member;
  const Ref<MemHandle>& data = message.request->data;
  if (message.request->label == MediaLabel::Text) {
    // This works for an unloaded member too, since `mbr_SetFieldText` loads the text first. Styles
    // need a text that is already there to be laid over.
    mbr_SetFieldText(message.stage, member, textOf(data));
  } else if (auto styled = text ? withTextStyles(*text, data ? ByteSpan(data->bytes()) : ByteSpan(),
                                                 fontMapOfMember(message.stage, member))
                                : nullptr) {
    fld_SetMemberText(member, std::move(styled));
  } else {
    message.status = MediaStatus::ConversionFailed;
  }
  return true;
}

}  // namespace

bool mbr_TextMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  MemberRecord& member = *message.member;
  FieldData& field = member.data<FieldData>();
  switch (message.code) {
    case mmCreate: return create(message, field);
    // Copies share a text through its reference, so the member gets a text of its own; otherwise
    // an edit to one would show in the other.
    case mmDuplicate: fld_SetMemberText(member, field.text ? fld_CopyText(*field.text) : nullptr); return true;
    case mmLoad: return load(message.stage, member);
    case mmReadChunk: {
      const std::optional<Bytes> chunk = readChunkBytes(message);
      return chunk && fld_ReadTextChunk(message.stage, member, *chunk, message.blobForm);
    }
    case mmWriteChunk: return writeChunk(message, field.text.get());
    case mmUnload: fld_SetMemberText(member, nullptr); return markLoaded(member, false);
    case mmMemorySize: return answerAndPassOn(message, fld_GetMemorySize(field.text.get()));
    case mmStoredSize: return answerWith(message, memberChunkLength(member, kTextChunk));
    case mmCopyToClipboard:
      // Without text the clipboard keeps what it has, and the message still counts as handled.
      if (field.text) ui_ClipboardSetText(field.text->chars);
      return true;
    case mmPasteFromClipboard: return true;
    case mmSpriteKind: return answerWith(message, static_cast<int>(spriteKindOf(member, field.buttonType)));
    case mmReadTypeData: return readSettings(*message.stream, member, message.blobForm);
    case mmWriteTypeData: return writeSettings(*message.stream, member, message.blobForm);
    case mmCountChunkKinds:
    case mmListChunkKinds: return answerChunkKinds(message, {&kTextChunk, 1});
    case mmGetMedia: return getMedia(message, field.text.get());
    case mmSetMedia: return setMedia(message, field.text.get());
    // A false answer covers a property that the table lacks, one for the other member type and one
    // whose function failed; all of them are passed on.
    case mmGetProperty: return getFieldProperty(message) || passOnProperty(message);
    case mmSetProperty: return setFieldProperty(message) || passOnProperty(message);
    case mmScroll:
      fld_ScrollMember(message.stage, member, ScrollKind{message.scrollKind}, message.scrollUp, message.scrollAmount);
      return true;
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
