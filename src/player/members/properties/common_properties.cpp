// The properties that every member has.
#include "interfaces/host/results.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/residency.h"
#include "player/bridge/system_services.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/properties/property_rows.h"
#include "player/members/script_entry.h"
#include "player/members/value_conversions.h"
#include "script/core/conversions.h"
#include "script/values/date.h"
#include "script/values/media.h"
#include "script/values/rect_point.h"

namespace ruvi::member_properties {
namespace {

// Splits a stored time into whole days and the seconds left over, in getDate.
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
// Scripts count the priorities the other way round: their 0 is never purged.
constexpr int32_t kHighestPriority = kPurgePriorityCount - 1;

// By MediaStatus.
constexpr ZunResult kMediaResults[] = {
    kOk,         kErrBadParam,    kErrBadMediaLabel, kErrBadMediaFormat, kErrBadMediaOptions, kErrNoMediaData,
    kErrNoScore, kErrNoSuchLabel, kErrNoSuchMember};

MovieMemberRef scriptRef(const Access& a) { return plr_MemberRefToScript(a.vm, a.id); }

// A value that val_CheckString refuses is not stored, yet the result is kOk, so kOk alone does not
// mean that the name changed.
ZunResult setName(const Access& a) { return val_CheckString(a.vm, a.value) ? setString(a) : kOk; }

ZunResult getMember(const Access& a) { return val_FromPaletteRef(a.vm, scriptRef(a), a.value); }

ZunResult getRect(const Access& a) { return a.answer(val_NewRect(a.vm, ScriptRect::from(a.read().rect))); }

// A value that is no rect is refused before anything is written. A rect that the member does not
// take means that its `rect` can only be read. The script's rect is narrowed to the stored form
// first.
ZunResult setRect(const Access& a) {
  const std::optional<ScriptRect> rect = val_ToRect(a.vm, a.value);
  if (!rect) return a.reject(kErrRectExpected);
  return a.write(Code::Rect, {.rect = rect->narrowed()}) ? kOk : kErrReadOnlyProperty;
}

ZunResult getRegPoint(const Access& a) { return a.answer(val_NewPoint(a.vm, ScriptPoint::from(a.read().point))); }

// The type is checked before the value, so a shape answers that the property is read-only even
// when given something that is no point.
ZunResult setRegPoint(const Access& a) {
  if (plr_MemberType(a.vm, a.id) == MemberType::Shape) return kErrReadOnlyProperty;
  const std::optional<ScriptPoint> point = val_ToPoint(a.vm, a.value);
  return point ? a.store({.point = point->narrowed()}) : a.reject(kErrPointExpected);
}

// Asks through getMemberProp because this read needs a query: FileName expects its LinkSearch in
// `start`.
ZunResult getFileName(const Access& a) {
  const auto file = getMemberProp(a.vm, a.id, Code::FileName, {.start = static_cast<int32_t>(LinkSearch::Quietly)});
  return a.answer(vm_SafeFileName(a.vm, file.text));
}

// The outcome goes to the script's `result`, not to the return value: kOk is returned even when
// the file name could not be set. Only a value of the wrong type is an error, and that also leaves
// -1 in `result`.
ZunResult setFileName(const Access& a) {
  if (a.value.isString()) {
    a.vm.result = plr_SetMemberFileName(a.vm, a.id, a.value.text());
  } else if (a.value.identical(0)) {
    // The integer 0 passes no name at all, which differs from an empty string; that one takes the
    // branch above.
    a.vm.result = plr_SetMemberFileName(a.vm, a.id, std::nullopt);
  } else {
    a.vm.result = -1;
    return a.reject(kErrStringExpected);
  }
  return kOk;
}

// Serves both `media` and `compressedMedia`; the name in the row decides which form is asked for.
ZunResult getMedia(const Access& a) {
  MemberRecord* member = findMember(a.vm, a.id);
  if (!member) return kErrNoSuchMember;
  return inScriptMovie(a.vm, kErrFailed, [&](StageContext& stage) {
    MediaRequest request;
    const MediaStatus status = mbr_GetMediaData(*stage.movie, *member, request, a.row.name == sym::compressedMedia);
    // Media that has nothing to give, as a linked sound's, reads as void.
    if (status == MediaStatus::Done && request.data) a.value = val_MakeMediaObject(request.data);
    // The status is used as an index, so kMediaResults must keep an entry for each MediaStatus, in
    // the order of the enum.
    return kMediaResults[static_cast<size_t>(status)];
  });
}

// Goes by id and does not look for a record first, so an empty slot is not turned away here as it
// is in getMedia.
ZunResult setMedia(const Access& a) {
  MediaRequest request{.data = Ref<MemHandle>(val_ToMediaObject(a.value))};
  if (!request.data) return a.reject(kErrMediaExpected);
  return inScriptMovie(a.vm, kErrFailed, [&](StageContext& stage) {
    return kMediaResults[static_cast<size_t>(mbr_SetMediaData(stage, a.id, request))];
  });
}

// The names that the types had before modules brought text members.
ZunResult getCastType(const Access& a) {
  const Symbol type = plr_MemberTypeSymbol(a.vm, a.id);
  // Both tests look at the original type, so a field becomes #text and is not carried on to
  // #richText.
  return a.answer(type == sym::field ? sym::text : type == sym::text ? sym::richText : type);
}

// An empty slot has size 0 and is no error.
ZunResult getSize(const Access& a) {
  MemberRecord* member = findMember(a.vm, a.id);
  return inScriptMovie(a.vm, kErrFailed,
                       [&](StageContext& stage) { return a.answer(member ? mbr_GetSize(&stage, *member) : 0); });
}

ZunResult setScriptText(const Access& a) {
  if (!a.value.isString()) return a.reject(kErrStringExpected);
  plr_SetMemberScriptText(a.vm, a.id, a.value.text());
  return kOk;
}

// Only 1 or more has an effect. 0 and below are accepted and ignored, so a script cannot clear the
// flag this way.
ZunResult setModified(const Access& a) {
  const auto on = a.integer();
  if (!on) return a.reject(kErrIntegerExpected);
  return *on >= 1 ? a.store({}) : kOk;
}

// Writing this property acts on the member at once and stores no value. The last argument is true
// for 0 alone; any other integer, negative ones included, passes false.
ZunResult setLoaded(const Access& a) {
  const auto on = a.integer();
  if (!on) return a.reject(kErrIntegerExpected);
  plr_LoadMember(a.vm, a.id, *on == 0);
  return kOk;
}

// Clamping comes before the inversion, so the stored number stays within range. If the highest
// were 3, a script's 0 would be stored as 3, and its 5 would be clamped to 3 and stored as 0. The
// getter in kRows subtracts in the same way, so a script reads back what it set, after clamping.
ZunResult setPurgePriority(const Access& a) {
  const auto priority = a.integer();
  if (!priority) return a.reject(kErrIntegerExpected);
  return a.store({.integer = kHighestPriority - std::clamp(*priority, 0, kHighestPriority)});
}

// The integer 0 clears the thumbnail that the member's file may hold. A picture is kept only by a member that takes
// it; one that does not, which is every kind of member here, says that the property cannot be set, where a success
// would leave the author reading VOID back.
ZunResult setThumbnail(const Access& a) {
  // Clearing writes to Code::Thumbnail, while a picture goes to the row's own code,
  // ThumbnailPicture.
  if (a.value.identical(0)) return a.write(Code::Thumbnail, {.integer = 0}) ? kOk : a.reject(kErrBadParam);
  const Ref<MemHandle> picture(val_ToPictureHandle(a.value));
  if (!picture) return a.reject(kErrBadParam);
  return a.write(a.row.code, {.handle = picture}) ? kOk : val_ErrorAndResult(a.vm, kErrReadOnlyProperty, a.row.name);
}

// The stored integer is taken as unsigned, so that a time with the top bit set does not turn
// negative. 0 means no date and reads as void. A time of 90000 gives day 1 and 3600 seconds.
ZunResult getDate(const Access& a) {
  const int64_t time = static_cast<uint32_t>(a.read().integer);
  return a.answer(time == 0 ? kVoid : val_NewDateObject({time / kSecondsPerDay, time % kSecondsPerDay}));
}

// An empty slot has no syntax to look up and answers #none, which is not among the choices in
// kSyntaxes.
ZunResult getScriptSyntax(const Access& a) { return findMember(a.vm, a.id) ? getChoice(a) : a.answer(sym::none); }

constexpr Choice kSyntaxes[] = {{sym::ormel, 0}, {sym::javaScript, 1}};

// Rows with Code::None have no stored property behind them; their functions work the answer out
// from the member's id or record. `width` and `height` come from the stored rect and have no
// setter, so a script resizes through `rect`.
constexpr Row kRows[] = {
    {sym::name, Code::Name, &getString, &setName},
    {sym::number, Code::None, [](const Access& a) { return a.answer(plr_MemberRefToInt(scriptRef(a))); }},
    {sym::castLibNum, Code::None, [](const Access& a) { return a.answer(scriptRef(a).castLib); }},
    {sym::member, Code::None, &getMember},
    {sym::type, Code::Type, [](const Access& a) { return a.answer(plr_MemberTypeSymbol(a.vm, a.id)); }},
    {sym::castType, Code::Type, &getCastType},
    {sym::width, Code::Rect, [](const Access& a) { return a.answer(a.read().rect.width()); }},
    {sym::height, Code::Rect, [](const Access& a) { return a.answer(a.read().rect.height()); }},
    {sym::rect, Code::Rect, &getRect, &setRect},
    {sym::regPoint, Code::RegPoint, &getRegPoint, &setRegPoint},
    {sym::fileName, Code::FileName, &getFileName, &setFileName},
    {sym::linked, Code::Linked, &getInteger},
    {sym::media, Code::None, &getMedia, &setMedia},
    {sym::compressedMedia, Code::None, &getMedia, &setMedia},
    {sym::mediaFormat, Code::MediaFormat, &getInteger},
    {sym::mediaReady, Code::MediaReady, &getInteger},
    {sym::size, Code::None, &getSize},
    {sym::loaded, Code::Loaded, &getInteger, &setLoaded},
    {sym::purgePriority, Code::PurgePriority,
     [](const Access& a) { return a.answer(kHighestPriority - a.read().integer); }, &setPurgePriority},
    {sym::hilite, Code::Hilite, &getInteger, &setBoolean},
    {sym::autohilite, Code::AutoHilite, &getInteger},
    {sym::scriptText, Code::ScriptText, &getString, &setScriptText},
    {sym::scriptSyntax, Code::ScriptSyntax, &getScriptSyntax, &setKnownChoice, 0, kSyntaxes},
    {sym::thumbnail, Code::ThumbnailPicture, &getPicture, &setThumbnail},
    {sym::modified, Code::Modified, &getInteger, &setModified},
    {sym::creationDate, Code::CreationTime, &getDate},
    {sym::modifiedDate, Code::ModificationTime, &getDate},
    {sym::modifiedBy, Code::ModifiedBy, &getString},
    {sym::comments, Code::Comments, &getString, &setString},
};

}  // namespace

// accessOfType runs before this table, so a type that has a row of the same name overrides the one
// here.
const Table kCommonProperties = kRows;

}  // namespace ruvi::member_properties
