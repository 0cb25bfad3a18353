/*
 * Turns member keys into member records and carries out the services that member objects offer:
 * copying, erasing, media, properties and messages. Most entry points go through withMember, which
 * enters the key's movie, calls resolveKey and passes the outcome to a lambda. The record in that
 * outcome is null for an empty slot, so a service either tests it first or works by id alone.
 * Media calls also translate symbols to numeric codes on the way in and a status to a result on
 * the way out.
 */
#include "host/cast/member_keys.h"

#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "player/members/member_vocabulary.h"
#include "sound/sound_reading.h"

namespace ruvi {
namespace {

// In the order of MediaLabel, MediaFormat and MediaStatus.
constexpr Symbol kLabels[] = {sym::composite, sym::editableMedia, sym::image,      sym::palette,     sym::sound,
                              sym::score,     sym::text,          sym::textStyles, sym::scriptStyles};
constexpr Symbol kFormats[] = {sym::zunHandle,   sym::zunTEStyles, sym::macPict,    sym::macColorTable, sym::macSnd,
                               sym::macTEStyles, sym::winDIB,      sym::winPalette, sym::winWave};
// Indexed by the status number: status 0 gives kOk and status 5 gives kErrNoMediaData. A new
// status needs its row at the same place here, or resultOf answers with the wrong error.
constexpr ZunResult kStatusResults[] = {
    kOk,         kErrBadParam,    kErrBadMediaLabel, kErrBadMediaFormat, kErrBadMediaOptions, kErrNoMediaData,
    kErrNoScore, kErrNoSuchLabel, kErrNoSuchMember};

// Any other symbol passes as its own number.
int32_t codeOf(std::span<const Symbol> table, Symbol name) {
  // The row number is the code: sym::sound stands in row 4 of kLabels and gives 4. A symbol
  // outside the table gives its symbol number, which is then cast to the enum unchecked.
  const auto row = std::ranges::find(table, name);
  return row != table.end() ? static_cast<int32_t>(row - table.begin()) : symbolNumber(name);
}

// The data field starts out null. A read has it filled by mbr_GetMediaData, and a write must set
// it before passing the request on.
MediaRequest requestOf(const MediaInfo& media) {
  return {MediaLabel{codeOf(kLabels, media.label)},
          MediaFormat{codeOf(kFormats, media.format)},
          nullptr,
          {},
          {static_cast<int32_t>(media.options), static_cast<int32_t>(media.auxiliary)}};
}

ZunResult resultOf(MediaStatus status) {
  const auto index = static_cast<size_t>(status);
  return index < std::size(kStatusResults) ? kStatusResults[index] : kErrInternal;
}

ZunResult readLinkedSound(const KeyedMember& m, MediaFormat format, MediaInfo& media) {
  // A linked sound is offered as winWave alone; a request for another format fails before the file
  // is looked for.
  if (format != MediaFormat::WinWave) return kErrBadMediaFormat;
  PathRef path;
  if (!mbr_IsLinked(*m.member) || !mbr_ResolveLinkedFile(m.movie, *m.member, path, LinkSearch::WithPrompt))
    return kErrNoMediaData;
  const std::unique_ptr<BufStream> file = openLinkedFile(m.movie, *m.member);
  // host_MemberKeyGetMedia has cleared media.data, so it is still null here if the file did not
  // open or held no readable sound. The return below relies on that.
  if (const auto sound = file ? snd_ReadSound(*file, file_GetTypeCode(path)) : std::nullopt) media.data = sound->data;
  return media.data ? kOk : kErrNoMediaData;
}

}  // namespace

KeyedMember resolveKey(StageContext& stage, const MemberKey& key) {
  const auto castLib = static_cast<int16_t>(key.cast.castLib), number = static_cast<int16_t>(key.member);
  // An absolute key already carries the library's id. Otherwise the number is a position in this
  // movie's list of libraries and must be mapped, so the same key can mean different libraries in
  // different movies.
  const PlayerMemberRef id =
      key.cast.absolute ? PlayerMemberRef{castLib, number} : plr_CastLibPosToId(*stage.movie, {castLib, number});
  MemberRecord* member = mbr_FindMember(*stage.player, id);
  // A record of type Empty is reported as null, so callers need one test for both kinds of empty
  // slot. The id is passed on regardless, since a copy or a media write may fill such a slot.
  return {stage, *stage.movie, id, member && member->type != MemberType::Empty ? member : nullptr};
}

MovieMemberRef host_MemberKeyGetRef(const MemberKey& key) {
  // A key by position is already in the form wanted and is returned without entering the movie. An
  // absolute key needs the movie to map its id back, and gives an empty reference if there is
  // none.
  if (!key.cast.absolute) return {static_cast<int16_t>(key.cast.castLib), static_cast<int16_t>(key.member)};
  return inMovie(stageOf(key.cast), {},
                 [&](StageContext& stage) { return plr_CastLibIdToPos(*stage.movie, resolveKey(stage, key).id); });
}

ZunResult host_MemberKeyErase(const MemberKey& key) {
  return withMember(
      key, [](const KeyedMember& m) { return m.member && mbr_EraseMember(m.stage, m.id) ? kOk : kErrNoSuchMember; });
}

ZunResult host_MemberKeyCopy(const MemberKey& source, const MemberKey& target) {
  return withMember(source, [&](const KeyedMember& from) {
    return withMember(target, [&](const KeyedMember& to) {
      // The range test reads the key's full number, as to.id holds it already cut to 16 bits. The
      // target may be empty, but the source may not.
      if (!from.member || to.id.isNull() || !isMemberNumber(target.member)) return kErrNoSuchMember;
      // Without this test, copying a member onto itself would erase it and install a duplicate in
      // its place.
      if (from.id == to.id) return kOk;
      // The duplicate is made before the target is erased, so a failure here leaves the target
      // untouched.
      ScratchPtr copy = mbr_DuplicateMember(from.stage, from.id);
      if (!copy) return kErrNoSuchMember;
      mbr_EraseMember(to.stage, to.id);
      const bool installed = mbr_InstallMember(&to.stage, to.id, copy, true, true);
      // A copy that is still set was not taken over by the install. It is freed against the
      // source's stage, where it was made.
      if (copy) mbr_FreeScratchMember(&from.stage, copy);
      return installed ? kOk : kErrNoSuchMember;
    });
  });
}

ZunResult host_MemberKeyGetMedia(const MemberKey& key, MediaInfo& media) {
  // Cleared before the lookup, so a failed call never leaves the caller's old handle looking like
  // an answer.
  media.data = nullptr;
  return withMember(key, [&](const KeyedMember& m) {
    if (!m.member) return kErrNoSuchMember;
    MediaRequest request = requestOf(media);
    const MediaStatus status = mbr_GetMediaData(m.movie, *m.member, request, false);
    // A sound member without data of its own may be linked to a file. The status of the first read
    // is dropped here, and the outcome of reading the file stands instead.
    if (request.label == MediaLabel::Sound && !request.data) return readLinkedSound(m, request.format, media);
    if (request.label == MediaLabel::EditableMedia && request.format == MediaFormat::ZunHandle) {
      media.data = hdl_Duplicate(request.data);  // the member goes on using its own
      return media.data ? kOk : kErrNoMediaData;
    }
    media.data = request.data;
    return resultOf(status);
  });
}

ZunResult host_MemberKeySetMedia(const MemberKey& key, const MediaInfo& media) {
  return withMember(key, [&](const KeyedMember& m) {
    MediaRequest request = requestOf(media);
    // The member is given a duplicate, so the module's handle is not handed over with the request.
    request.data = hdl_Duplicate(media.data);
    // The record is not tested, so a write to an empty slot gets as far as mbr_SetMediaData, whose
    // status decides.
    return resultOf(mbr_SetMediaData(m.stage, m.id, request));
  });
}

ZunResult host_MemberKeySendMessage(const MemberKey& key, ZunMmCallInfo& call) {
  return withMember(key, [&](const KeyedMember& m) {
    if (!m.member) return kErrNoSuchMember;
    MediaMessage message{.member = m.member, .stage = &m.stage, .code = MediaMessageCode::mmCallMethod, .call = &call};
    // The condition covers both tests: a message that went unhandled but left a failing result
    // returns that failure, and kErrNoSuchMethod is left for one that was unhandled without an
    // error.
    return mbr_SendMediaMessage(message) || failed(message.result) ? message.result : kErrNoSuchMethod;
  });
}

ZunResult host_MemberKeyProperty(const MemberKey& key, bool isSet, Symbol name, ScriptValue& value) {
  if (!isSet) value = {};
  return withMember(key, [&](const KeyedMember& m) {
    if (!m.movie.scriptEnv) return kErrInternal;
    // A script reads an empty slot as an empty member, but a module that asks for a member's property is told that
    // there is no member, rather than given defaults or told that a write took.
    if (!m.member) return kErrNoSuchMember;
    VmContext& vm = m.movie.scriptEnv->vm();
    const QuietErrors quiet(vm);
    return plr_AccessMemberProp(vm, m.id, isSet, name, value);
  });
}

ZunResult host_MemberKeyCallHandler(const MemberKey& key, const ScriptMessage& message, bool* handled) {
  // Set first, so that the caller reads false even if the script environment cannot be entered and
  // nothing is sent.
  if (handled) *handled = false;
  return inScriptEnv(stageOf(key.cast), [&](MovieScriptEnv& env) {
    return deliverMessage(message, handled, [&](const ScriptMessage& sent) {
      return evt_SendToScriptMember(env, host_MemberKeyGetRef(key), sent);
    });
  });
}

}  // namespace ruvi
