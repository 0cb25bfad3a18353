/*
 * Routes a media message to the handler of the member's type through one fixed table. The other
 * senders only fill in a MediaMessage for a common case and go through the same function, which
 * turns away null members and unlisted types. Handlers write their results into the message, so
 * the returned bool tells only whether it was answered.
 */
#include "movie/member/media_message.h"

#include <algorithm>

namespace ruvi {
namespace {

struct MediaHandlerRow {
  MemberType type;
  bool (*handler)(MediaMessage&);
};

// A type without a row gets false for every message, with no fallback to mbr_HandleCommonMessage,
// so a new type needs a row here. Field and Button share one handler.
constexpr MediaHandlerRow kMediaHandlers[] = {
    {MemberType::Bitmap, &mbr_BitmapMedia},   {MemberType::FilmLoop, &mbr_FilmLoopMedia},
    {MemberType::Field, &mbr_TextMedia},      {MemberType::Palette, &mbr_PaletteMedia},
    {MemberType::Picture, &mbr_PictureMedia}, {MemberType::Sound, &mbr_SoundMedia},
    {MemberType::Button, &mbr_TextMedia},     {MemberType::Shape, &mbr_ShapeMedia},
    {MemberType::Movie, &mbr_MovieMedia},     {MemberType::DigitalVideo, &mbr_DigitalVideoMedia},
    {MemberType::Script, &mbr_ScriptMedia},   {MemberType::RichText, &mbr_RichTextMedia},
    {MemberType::Ole, &mbr_OleMedia},         {MemberType::Transition, &mbr_TransitionMedia},
    {MemberType::Plix, &mbr_PlixMedia},
};

bool sendProperty(StageContext* stage, MemberRecord& member, MediaMessageCode code, MemberPropertyCode property,
                  MemberPropertyValue& value) {
  MediaMessage message{.member = &member, .stage = stage, .code = code, .property = property, .value = &value};
  return mbr_SendMediaMessage(message);
}

}  // namespace

bool mbr_SendMediaMessage(MediaMessage& message) {
  MemberRecord* member = message.member;
  if (!member) return false;
  const auto* row = std::ranges::find(kMediaHandlers, member->type, &MediaHandlerRow::type);
  const bool answer = row != std::end(kMediaHandlers) && row->handler(message);
  // Runs after the handler and whatever it answered, so the copy never goes on sharing the link
  // stream and cache of the member it was copied from.
  if (message.code == MediaMessageCode::mmDuplicate) {
    member->linkStream = nullptr;
    member->linkCache = nullptr;
  }
  return answer;
}

bool mbr_SendMediaMessage(StageContext* stage, MemberRecord& member, MediaMessageCode code) {
  MediaMessage message{.member = &member, .stage = stage, .code = code};
  return mbr_SendMediaMessage(message);
}

// An answer that the handler wrote before returning false is discarded, and 0 can also be a real
// answer.
int32_t askMember(StageContext* stage, MemberRecord& member, MediaMessageCode code) {
  MediaMessage message{.member = &member, .stage = stage, .code = code};
  return mbr_SendMediaMessage(message) ? message.answer : 0;
}

bool getMediaProperty(StageContext* stage, MemberRecord& member, MemberPropertyCode code, MemberPropertyValue& value) {
  return sendProperty(stage, member, MediaMessageCode::mmGetProperty, code, value);
}

bool setMediaProperty(StageContext* stage, MemberRecord& member, MemberPropertyCode code, MemberPropertyValue& value) {
  return sendProperty(stage, member, MediaMessageCode::mmSetProperty, code, value);
}

}  // namespace ruvi
