/*
 * Resolves a property name that a script uses on a member, for reading and for writing alike. The
 * name goes first to the tables of the member's type, then, for types a module implements, to the
 * member itself, and last to the table common to all members. kErrNoSuchProperty is what moves the
 * search on: any other result, a failure included, ends it. A handler may therefore return that
 * code only for a name it does not know.
 */
#include "player/members/member_vocabulary.h"

#include <algorithm>

#include "movie/member/media_message.h"
#include "player/members/member_lookup.h"
#include "player/members/properties/property_rows.h"
#include "player/members/script_entry.h"
#include "script/image/image_object.h"
#include "script/image/upcalls.h"

namespace ruvi {
namespace {

using namespace member_properties;

// A type may have several rows, as Field has two; the search in accessOfType goes on to the next
// when one does not know the name.
struct TypeRow {
  MemberType type;
  // An address, because the tables are defined in other source files and only their addresses are
  // constant here.
  const Table* properties;
};

// A type's tables are tried in this order, and the common one last.
constexpr TypeRow kTypeTables[] = {
    {MemberType::Bitmap, &kBitmapProperties},         {MemberType::Ole, &kBitmapProperties},
    {MemberType::Picture, &kPictureProperties},       {MemberType::Field, &kTextProperties},
    {MemberType::Field, &kFieldProperties},           {MemberType::Button, &kTextProperties},
    {MemberType::Button, &kButtonProperties},         {MemberType::RichText, &kRichTextProperties},
    {MemberType::Sound, &kSoundProperties},           {MemberType::Shape, &kShapeProperties},
    {MemberType::FilmLoop, &kTimedProperties},        {MemberType::Movie, &kTimedProperties},
    {MemberType::Movie, &kMovieProperties},           {MemberType::DigitalVideo, &kTimedProperties},
    {MemberType::DigitalVideo, &kVideoProperties},    {MemberType::Script, &kScriptProperties},
    {MemberType::Transition, &kTransitionProperties},
};

// Module types that can always render an image, so that none need be made in order to find out.
constexpr Symbol kTypesWithImages[] = {sym::quellarin3d, sym::realMedia, sym::windowsMedia, sym::text, sym::vimbo};

ZunResult plr_PlixMemberProp(VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value) {
  if (name == sym::image && !isSet) {
    const MovieMemberRef ref = plr_MemberRefToScript(vm, id);
    // The listed types pass without rendering; for another type the pixmap itself is the test, and
    // without one `image` counts as an unknown name.
    if (std::ranges::count(kTypesWithImages, plr_MemberTypeSymbol(vm, id)) == 0 && !plr_GetMemberPixmap(vm, ref)) {
      return kErrNoSuchProperty;
    }
    // A text member's image is drawn once, into pixels of the value's own, as is a 3D member's picture of its
    // world: the image then keeps what a script writes into it, and reading it draws nothing again.
    if (const Symbol type = plr_MemberTypeSymbol(vm, id); type == sym::text || type == sym::quellarin3d) {
      const Ref<Pixmap> drawn = plr_GetMemberPixmap(vm, ref);
      value = drawn ? img_NewImageValue({.pixmap = img_CopyPixmap(drawn)}) : ScriptValue();
      return kOk;
    }
    value = img_NewMemberImageValue(ref);
    return kOk;
  }
  return inScriptMovie(vm, kErrFailed, [&](StageContext& stage) {
    // The result starts as kErrNoSuchProperty, so a member that leaves the message unanswered
    // passes the name on to the common table.
    MediaMessage message{.member = findMember(vm, id),
                         .stage = &stage,
                         .code = MediaMessageCode::mmScriptProperty,
                         .isSet = isSet,
                         .symbol = symbolNumber(name),
                         .scriptValue = &value,
                         .result = kErrNoSuchProperty};
    mbr_SendMediaMessage(message);
    return message.result;
  });
}

ZunResult accessOfType(VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value) {
  const MemberType type = plr_MemberType(vm, id);
  for (const TypeRow& row : kTypeTables) {
    const ZunResult result =
        row.type == type ? accessRow(*row.properties, vm, id, isSet, name, value) : kErrNoSuchProperty;
    if (result == kErrNoSuchProperty) continue;
    // A field or button whose media is still on its way reports that the data is not available
    // yet, instead of the failure that this caused in the row.
    const bool stillArriving =
        failed(result) && isFieldOrButton(type) && !getMemberProp(vm, id, Code::MediaReady).integer;
    return stillArriving ? kErrDataNotAvailable : result;
  }
  // A transition reaches this point after its own table, and goes to a module only when its flag
  // is not set.
  const bool ofModule =
      type == MemberType::Plix || (type == MemberType::Transition && !plr_TransitionMemberFlag(vm, id));
  return ofModule ? plr_PlixMemberProp(vm, id, isSet, name, value) : kErrNoSuchProperty;
}

}  // namespace

ZunResult plr_AccessMemberProp(VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value) {
  if (!envOf(vm)) return kErrFailed;
  const ZunResult result = accessOfType(vm, id, isSet, name, value);
  // A bitmap's `name`, for instance, is in no bitmap row and is answered here.
  return result == kErrNoSuchProperty ? accessRow(kCommonProperties, vm, id, isSet, name, value) : result;
}

}  // namespace ruvi
