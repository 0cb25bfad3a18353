/*
 * Answers media messages for members whose type data is one rectangle and one 32-bit word of
 * options. The shared handler reads, writes, gets or sets the TimedData that its caller passes in,
 * and hands other messages to the common member handler. The digital video handler stands in front
 * of it and settles loading and questions about the file without opening one. Some bits mean
 * different things for different member types, so a table finds the bit by property and type.
 */
#include "movie/media/timed_media.h"

#include <algorithm>

#include "movie/media/stored_rect.h"
#include "movie/member/member_store.h"
#include "platform/files/file_kind.h"
#include "stage/sprite_record.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

// A video keeps its frame rate in the top byte of its flags.
constexpr int kFrameRateShift = 24;
constexpr uint32_t kFrameRateBits = 0xFFu << kFrameRateShift;

// A property that is one flag, or with `inverted` its absence.
struct FlagRow {
  MemberPropertyCode property;
  MemberType type;
  TimedFlag flag;
  bool inverted = false;
};

// The first row that suits holds.
constexpr FlagRow kFlagProperties[] = {
    {MemberPropertyCode::Center, MemberType::Any, kTimedCentered},
    {MemberPropertyCode::Crop, MemberType::Any, kTimedScaled, true},
    {MemberPropertyCode::Sound, MemberType::Any, kTimedSound},
    {MemberPropertyCode::Loop, MemberType::DigitalVideo, kVideoLoops},
    {MemberPropertyCode::Loop, MemberType::Any, kLoopPlaysOnce, true},
    {MemberPropertyCode::ScriptsEnabled, MemberType::Movie, kMovieRunsScripts},
};

// Loop on a digital video finds bit 0x10, while on other types it finds 0x20, inverted. Null means
// that the property is no flag for this type: ScriptsEnabled on a film loop finds no row and ends
// in the common handler.
const FlagRow* flagRowOf(const MediaMessage& message) {
  const auto* row = std::ranges::find_if(kFlagProperties, [&](const FlagRow& each) {
    return each.property == message.property && (each.type == MemberType::Any || each.type == message.member->type);
  });
  return row == std::end(kFlagProperties) ? nullptr : row;
}

bool getProperty(MediaMessage& message, const TimedData& data) {
  MemberPropertyValue& value = *message.value = {};
  if (const FlagRow* row = flagRowOf(message)) {
    value.integer = data.has(row->flag) != row->inverted;
    return true;
  }
  switch (message.property) {
    case MemberPropertyCode::Rect: value.rect = data.rect; return true;
    // Half the size, not offset by left or top: a rectangle 101 wide and 50 high gives 50, 25.
    case MemberPropertyCode::RegPoint: value.point = {data.rect.width() / 2, data.rect.height() / 2}; return true;
    case MemberPropertyCode::Flags: value.integer = static_cast<int32_t>(data.flags); return true;
    case MemberPropertyCode::FrameRate:
      value.integer = static_cast<int32_t>(data.flags >> kFrameRateShift);
      return true;
    default: return mbr_HandleCommonMessage(message);
  }
}

bool setProperty(MediaMessage& message, TimedData& data) {
  const MemberPropertyValue& value = *message.value;
  const TimedData before = data;
  if (const FlagRow* row = flagRowOf(message)) {
    // Comparing with `inverted` turns the value into the bit: Crop set to 1 gives true != true, so
    // kTimedScaled is cleared, and Crop set to 0 sets it.
    data.flags = (value.integer != 0) != row->inverted ? data.flags | row->flag : data.flags & ~row->flag;
  } else if (message.property == MemberPropertyCode::Flags) {
    // Replaces the whole word, including a video's frame rate in the top byte.
    data.flags = static_cast<uint32_t>(value.integer);
  } else if (message.property == MemberPropertyCode::FrameRate) {
    // The old byte is cleared first, or the OR would mix both rates. The rate must fit one byte
    // and not be 0: 0 is stored as 1, and 300 as 255.
    data.flags = (data.flags & ~kFrameRateBits) | std::clamp<uint32_t>(value.integer, 1, UINT8_MAX) << kFrameRateShift;
  } else if (message.property == MemberPropertyCode::Rect && message.member->type == MemberType::FilmLoop) {
    data.rect = value.rect;
  } else {
    return mbr_HandleCommonMessage(message);
  }
  // A setting given the value it has changes nothing, and a film loop or movie playing in a sprite plays on.
  if (data.flags != before.flags || data.rect != before.rect)
    mbr_NoteChange(message.stage, *message.member, kChangedProperties);
  return true;
}

bool readTimedData(BufStream& stream, TimedData& data) {
  // Absent type data is no failure: the member keeps the values it has.
  if (stream.remaining() == 0) return true;
  const Bytes stored = stream.readBytes(kStoredRectBytes + sizeof(data.flags)).value_or(Bytes());
  ByteReader in(stored);
  // Braces evaluate left to right, so the rectangle is read before the flags, the order in which
  // writeTimedData puts them.
  data = {readStoredRect(in), in.u32()};
  return in.ok();
}

bool writeTimedData(BufStream& stream, const TimedData& data) {
  ByteWriter out;
  writeStoredRect(out, data.rect);
  out.u32(data.flags);
  return stream.write(out.data());
}

// No video can be opened on this platform, so all that only its file could tell is 0.
bool isOfVideoFile(MemberPropertyCode property) {
  // The range test needs the track properties to stay together in their enumeration.
  return property == MemberPropertyCode::Duration ||
         (property >= MemberPropertyCode::TrackCount && property <= MemberPropertyCode::TrackStopTime);
}

}  // namespace

bool handleTimedMessage(MediaMessage& message, TimedData& data) {
  switch (message.code) {
    case mmReadTypeData: return readTimedData(*message.stream, data);
    case mmWriteTypeData: return writeTimedData(*message.stream, data);
    case mmGetProperty: return getProperty(message, data);
    case mmSetProperty: return setProperty(message, data);
    default: return mbr_HandleCommonMessage(message);
  }
}

bool mbr_DigitalVideoMedia(MediaMessage& message) {
  switch (message.code) {
    case mmLoad:
    case mmUnload: message.member->set(kMemberLoaded, message.code == mmLoad); return true;
    case mmDuplicate:
    case mmReadChunk: return true;
    case mmLinkedFileKind: message.answer = static_cast<int32_t>(FileKind::Video); return true;
    case mmSpriteKind: message.answer = static_cast<int32_t>(SpriteKind::DigitalVideo); return true;
    case mmGetProperty:
      // Other properties, such as Rect and FrameRate, still come from the type data through the
      // shared handler.
      if (!isOfVideoFile(message.property)) break;
      *message.value = {};
      return true;
    default: break;
  }
  return handleTimedMessage(message, message.member->data<TimedData>());
}

}  // namespace ruvi
