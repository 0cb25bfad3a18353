// Transition members. A built-in one is six bytes; a module's is a module member with those six bytes in front.

#include <algorithm>

#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"

namespace ruvi {
namespace {

using enum MediaMessageCode;

constexpr int16_t kLongestDuration = 32000;
constexpr uint8_t kLargestChunk = 128;
constexpr int8_t kFirstTransitionType = 1;

// The settings lie in the same PlixData for a built-in transition and for a module's, so both
// kinds are reached this way.
TransitionData& dataOf(const MediaMessage& message) { return message.member->data<PlixData>().transition; }
bool isBuiltIn(const MediaMessage& message) { return dataOf(message).flags & kTransitionBuiltIn; }

bool readSettings(TransitionData& data, BufStream& in) {
  constexpr int64_t kStoredSize = 6;
  // Tested before anything is read, so a short stream leaves the settings as they were.
  if (in.remaining() < kStoredSize) return false;
  // Braces evaluate left to right, so the fields take the bytes in stream order, which
  // writeSettings has to match.
  data = {in.readU8(), in.readU8(), static_cast<int8_t>(in.readU8()), in.readU8(), in.readI16()};
  return true;
}

bool writeSettings(const TransitionData& data, BufStream& out) {
  return out.writeU8(data.reserved) && out.writeU8(data.chunkSize) && out.writeU8(data.transitionType) &&
         out.writeU8(data.flags) && out.writeU16(data.duration);
}

// An empty result means that the property is none of these settings, and the caller passes the
// message on.
std::optional<int32_t> getSetting(const TransitionData& data, MemberPropertyCode property) {
  switch (property) {
    using enum MemberPropertyCode;
    case Duration: return data.duration;
    case TransitionType: return data.transitionType;
    case ChangeArea: return !(data.flags & kTransitionWholeStage);
    case ChunkSize: return data.chunkSize;
    case BuiltInTransition: return (data.flags & kTransitionBuiltIn) != 0;
    default: return std::nullopt;
  }
}

// BuiltInTransition has no case here, so it can be read but not set this way; that flag decides
// which handler serves the member.
bool setSetting(TransitionData& data, MemberPropertyCode property, int32_t value) {
  switch (property) {
    using enum MemberPropertyCode;
    // Clamped before it is narrowed: 40000 becomes 32000, where a bare cast to 16 bits would give
    // -25536.
    case Duration: data.duration = static_cast<int16_t>(std::clamp<int32_t>(value, 0, kLongestDuration)); return true;
    case TransitionType: data.transitionType = static_cast<int8_t>(value); return true;
    case ChangeArea:
      // The flag is the opposite of the property: 1 clears it and 0 sets it.
      data.flags = (data.flags & ~kTransitionWholeStage) | (value ? 0 : kTransitionWholeStage);
      return true;
    case ChunkSize: data.chunkSize = std::clamp<uint8_t>(static_cast<uint8_t>(value), 1, kLargestChunk); return true;
    default: return false;
  }
}

// A built-in transition has no media.
bool answerForBuiltIn(MediaMessage& message) {
  switch (message.code) {
    case mmLoad: message.member->set(kMemberLoaded); return true;
    case mmStoredSize:
    case mmCountChunkKinds: message.answer = 0; return true;
    case mmDuplicate:
    case mmReadChunk:
    case mmWriteChunk:
    case mmUnload:
    case mmMemorySize:
    case mmCopyToClipboard:
    case mmPasteFromClipboard:
    case mmListChunkKinds: return true;
    default: return mbr_HandleCommonMessage(message);
  }
}

}  // namespace

bool mbr_TransitionMedia(MediaMessage& message) {
  TransitionData& data = dataOf(message);
  switch (message.code) {
    case mmCreate:
      // A class key other than 0 means a module's transition, whose settings are not touched here.
      if (message.classKey != 0) break;
      data.transitionType = kFirstTransitionType;
      data.flags = kTransitionBuiltIn | kTransitionWholeStage;
      break;
    case mmReadTypeData:
      // The settings must be read before the test at the end, since the built-in flag is among
      // them. For a module's transition the same stream then goes on to the module handler, placed
      // just behind these six bytes.
      if (!readSettings(data, *message.stream)) return false;
      break;
    case mmWriteTypeData:
      if (!writeSettings(data, *message.stream)) return false;
      break;
    case mmGetProperty:
      if (const auto setting = getSetting(data, message.property)) {
        message.value->integer = *setting;
        return true;
      }
      break;
    case mmSetProperty:
      if (!setSetting(data, message.property, message.value->integer)) return mbr_HandleCommonMessage(message);
      // Noted even when the new value equals the old one.
      mbr_NoteChange(message.stage, *message.member, kChangedProperties);
      return true;
    default: break;
  }
  return isBuiltIn(message) ? answerForBuiltIn(message) : mbr_PlixMedia(message);
}

}  // namespace ruvi
