/*
 * Answers the media messages of shape members from the type data alone. The dispatcher at the end
 * takes the ShapeData out of the member and hands it to the helpers that read, write, get and set
 * it. Messages about media succeed with nothing done, and what a shape does not know goes on to
 * the common handler. The sprite kind is not stored but worked out from type, fill and line
 * direction at each request.
 */
#include "stage/members/shape_media.h"

#include "movie/media/handler_kit.h"
#include "movie/records/movie_context.h"
#include "stage/view/stage_palette.h"

namespace ruvi {
namespace {

// Six 16-bit values and five single bytes: 6 * 2 + 5 = 17.
constexpr size_t kStoredShapeBytes = 17;

bool readShape(BufStream& stream, ShapeData& shape) {
  uint8_t bytes[kStoredShapeBytes];
  // A stream that is too short fails here, before any of `shape` is touched.
  if (!stream.read(bytes)) return false;
  ByteReader in(bytes);
  // The initializers run in the order written, so each read takes the next bytes of the record.
  // Moving a field would shift all that follow. Type and pattern keep only the low byte of their
  // 16 bits, and the type is not checked here.
  shape = {.type = static_cast<ShapeType>(in.u16()),
           .rect = readShortRect(in),
           .pattern = static_cast<int8_t>(in.u16()),
           .foreColor = ColorRecord::fromIndex(in.u8()),
           .backColor = ColorRecord::fromIndex(in.u8()),
           .filled = static_cast<int8_t>(in.u8()),
           .lineSizePlusOne = in.u8(),
           .lineDirection = static_cast<SpriteKind>(in.u8())};
  return true;
}

bool writeShape(const MediaMessage& message, const ShapeData& shape) {
  // Null without a stage. The graphics go along with each colour when it is turned into the index
  // that is stored.
  const MovieGraphics* graphics = message.stage ? message.stage->movie->context->graphics : nullptr;
  ByteWriter out;
  out.u16(static_cast<uint8_t>(shape.type));
  writeShortRect(out, shape.rect);
  // The sign is extended on the way out: a pattern of -1 is written as 0xFFFF, and reading takes
  // the low byte 0xFF back to -1.
  out.u16(static_cast<uint16_t>(shape.pattern));
  out.u8(clr_ColorToIndex(graphics, shape.foreColor));
  out.u8(clr_ColorToIndex(graphics, shape.backColor));
  // Any nonzero fill is written as 1, so a value such as 5 does not survive saving, though its
  // meaning does.
  out.u8(shape.filled != 0);
  out.u8(shape.lineSizePlusOne);
  out.u8(static_cast<uint8_t>(shape.lineDirection));
  return message.stream->write(out.data());
}

// False means that the property is not one of a shape's own, and the caller passes it on.
bool getProperty(const ShapeData& shape, MemberPropertyCode property, MemberPropertyValue& value) {
  switch (property) {
    case MemberPropertyCode::Rect: value.rect = shape.rect; return true;
    case MemberPropertyCode::ShapeType: value.integer = static_cast<int32_t>(shape.type); return true;
    case MemberPropertyCode::LineDirection: value.integer = static_cast<int32_t>(shape.lineDirection); return true;
    // The field is one more than the size scripts see: 1 is given out as 0, and 0 as -1.
    case MemberPropertyCode::LineSize: value.integer = shape.lineSizePlusOne - 1; return true;
    case MemberPropertyCode::Pattern: value.integer = shape.pattern; return true;
    case MemberPropertyCode::Filled: value.integer = shape.filled; return true;
    case MemberPropertyCode::BackColor: value.color = shape.backColor; return true;
    case MemberPropertyCode::ForeColor: value.color = shape.foreColor; return true;
    default: return false;
  }
}

bool setProperty(ShapeData& shape, MemberPropertyCode property, const MemberPropertyValue& value) {
  switch (property) {
    case MemberPropertyCode::Rect: shape.rect = value.rect; return true;
    case MemberPropertyCode::ShapeType: shape.type = static_cast<ShapeType>(value.integer); return true;
    case MemberPropertyCode::LineDirection: shape.lineDirection = static_cast<SpriteKind>(value.integer); return true;
    // The inverse of the getter: 3 is kept as 4, and -1 as 0. The unsigned 1 makes the sum wrap
    // where a signed one could overflow.
    case MemberPropertyCode::LineSize: shape.lineSizePlusOne = static_cast<uint8_t>(value.integer + 1u); return true;
    case MemberPropertyCode::Pattern: shape.pattern = static_cast<int8_t>(value.integer); return true;
    case MemberPropertyCode::Filled: shape.filled = value.integer; return true;
    case MemberPropertyCode::BackColor: shape.backColor = value.color; return true;
    case MemberPropertyCode::ForeColor: shape.foreColor = value.color; return true;
    default: return false;
  }
}

}  // namespace

// A damaged type or direction must not pass the member off as some other kind of sprite.
SpriteKind ShapeData::spriteKind() const {
  switch (type) {
    case ShapeType::Rect: return filled ? SpriteKind::Rect : SpriteKind::OutlinedRect;
    case ShapeType::RoundRect: return filled ? SpriteKind::RoundRect : SpriteKind::OutlinedRoundRect;
    case ShapeType::Oval: return filled ? SpriteKind::Oval : SpriteKind::OutlinedOval;
    // The fill plays no part for a line; its direction is itself the sprite kind, once it is known
    // to be a shape's.
    case ShapeType::Line: return isShapeKind(lineDirection) ? lineDirection : SpriteKind::Empty;
  }
  // Reached by a type outside the enum, such as 9, which the casts in reading and setting let
  // through.
  return SpriteKind::Empty;
}

bool mbr_ShapeMedia(MediaMessage& message) {
  using enum MediaMessageCode;
  ShapeData& shape = message.member->data<ShapeData>();
  switch (message.code) {
    case mmDuplicate:
    case mmLoad:
    case mmReadChunk:
    case mmWriteChunk:
    case mmUnload:
    case mmCopyToClipboard:
    case mmPasteFromClipboard:
    // No kinds are added to the list, which agrees with the count of 0 answered below.
    case mmListChunkKinds: return true;
    case mmMemorySize: return answerAndPassOn(message, 0);
    case mmStoredSize:
    case mmCountChunkKinds: return answerWith(message, 0);
    case mmSpriteKind: return answerWith(message, static_cast<size_t>(shape.spriteKind()));
    case mmReadTypeData: return readShape(*message.stream, shape);
    case mmWriteTypeData: return writeShape(message, shape);
    case mmGetProperty: return getProperty(shape, message.property, *message.value) || passOnProperty(message);
    case mmSetProperty:
      if (!setProperty(shape, message.property, *message.value)) return mbr_HandleCommonMessage(message);
      // Noted only for a shape's own properties. Both flags are raised because these properties
      // are also all that there is to draw.
      mbr_NoteChange(message.stage, *message.member, kChangedProperties | kChangedMedia);
      return true;
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace ruvi
