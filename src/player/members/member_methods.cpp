// The methods that members have by their type.
#include "graphics/port/port_copy.h"
#include "interfaces/module/script_object.h"
#include "movie/member/media_message.h"
#include "movie/member/scroll_kind.h"
#include "platform/text/text.h"
#include "player/members/member_lookup.h"
#include "player/members/member_text.h"
#include "player/members/member_vocabulary.h"
#include "player/members/properties/property_rows.h"
#include "player/members/script_entry.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/image/upcalls.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

// Arguments count from 1, the receiver. The readers give 0 for a bad one, and `status` keeps the first failure.
struct MethodCall {
  // `ref` and `id` are the same member in the script's and the player's numbering. `info` belongs
  // to the caller and carries the arguments in and the result out; `refused` may be null.
  VmContext& vm;
  MovieMemberRef ref;
  PlayerMemberRef id;
  ZunMmCallInfo& info;
  ScriptValue* refused;
  ZunResult status = kOk;

  template <class T>
  T argument(size_t position, std::optional<T> (*convert)(VmContext&, const ScriptValue&), ZunResult mismatch) {
    // After a first failure the later arguments are not even converted, so a method can read all
    // of them and test `status` once, before it changes anything.
    if (failed(status)) return {};
    if (position > info.args.size()) {
      // The code tells which argument is missing: without a third one it is kErrArgumentCount + 3.
      status = kErrArgumentCount + static_cast<ZunResult>(position);
      return {};
    }
    const std::optional<T> converted = convert(vm, info.args[position - 1]);
    if (!converted) {
      status = val_ErrorAndResult(vm, mismatch, info.args[position - 1]);
      // Set only for an argument of the wrong kind, not for a missing one, so that the script
      // error can name the value.
      if (refused) *refused = info.args[position - 1];
    }
    return converted.value_or(T{});
  }
  int32_t integer(size_t position) {
    return static_cast<int32_t>(argument(position, &val_ToInteger, kErrIntegerExpected));
  }
  GfxPoint point(size_t position) { return argument(position, &val_ToPoint, kErrPointExpected).narrowed(); }
  GfxRect rect(size_t position) { return argument(position, &val_ToRect, kErrRectExpected).narrowed(); }

  MemberPropertyValue read(Code code, MemberPropertyValue query = {}) const {
    return getMemberProp(vm, id, code, std::move(query));
  }
  // Keeps an earlier failure, so a method may give a general code here without hiding which
  // argument was bad.
  ScriptValue fail(ZunResult why) {
    if (!failed(status)) status = why;
    return {};
  }
};

struct MemberMethod {
  Symbol name;
  ScriptValue (*run)(MethodCall&);
};

GfxPoint pixelArguments(MethodCall& call) {
  // Braces make the arguments convert from left to right, so the first bad one is reported.
  // Scripts give positions in the member's rect, pixels count from the image's corner: with a rect
  // that starts at (10, 20), the point (12, 25) is pixel (2, 5).
  return GfxPoint{call.integer(2), call.integer(3)} - call.read(Code::Rect).rect.topLeft();
}

ScriptValue getPixel(MethodCall& call) {
  const GfxPoint at = pixelArguments(call);
  const Ref<Pixmap> image = plr_GetMemberPixmap(call.vm, call.ref);
  // A point outside the image reads as 0. A bad argument also reads as 0, but then `status` has
  // failed and callFromTable drops the value.
  return image ? static_cast<int32_t>(pix_GetRawPixel(*image, at.x, at.y).value_or(0)) : call.fail(kErrFailed);
}

ScriptValue setPixel(MethodCall& call) {
  const GfxPoint at = pixelArguments(call);
  const auto pixel = static_cast<uint32_t>(call.integer(4));
  const Ref<Pixmap> image = plr_GetMemberPixmap(call.vm, call.ref);
  // Has to come before the write: bad arguments have become 0, and would otherwise colour a real
  // pixel.
  if (failed(call.status) || !image) return call.fail(kErrFailed);
  // The pixel is written straight into the pixmap, without passing through the member's Image
  // property, so the member must be told. Nothing is noted when the point lay outside and no pixel
  // changed.
  if (pix_SetRawPixel(*image, at.x, at.y, pixel)) plr_NoteMemberMediaChanged(call.vm, call.ref);
  return kVoid;
}

// Keeps the part of the wanted rect that lies inside the member. With bounds 0, 0, 100, 80 and a
// wanted rect 10, 20, 60, 200, what is kept is 10, 20, 60, 80, an image 50 wide and 60 high.
ScriptValue crop(MethodCall& call) {
  const GfxRect wanted = call.rect(2);
  const Ref<Pixmap> image = plr_GetMemberPixmap(call.vm, call.ref);
  if (failed(call.status) || !image) return call.fail(kErrFailed);
  const GfxRect bounds = call.read(Code::Rect).rect;
  const GfxRect kept = wanted.intersection(bounds);
  // Read before the image is replaced, and held relative to the kept corner: a registration point
  // of (30, 40) with a kept corner of (10, 20) becomes (20, 20).
  const GfxPoint registration = call.read(Code::RegPoint).point - kept.topLeft();

  const Ref<Pixmap> cropped = pix_NewPixmap(image->format(), image->colorTable, kept.width(), kept.height());
  if (!cropped) return call.fail(kErrFailed);
  // The pixels are copied as they are, so the flag that says how their colours relate to alpha
  // must go with them.
  cropped->premultiplied = image->premultiplied;
  GfxPort target(cropped);
  // The source rect is moved by the bounds' corner, since the pixmap counts its pixels from 0
  // wherever the member's rect begins.
  gfx_CopyRectSameFormat(target, {}, GfxPort(image), kept.offset(-bounds.topLeft()));
  if (!plr_SetMemberPixmap(call.vm, call.ref, cropped)) return call.fail(kErrFailed);
  // The rect is read again because it now belongs to the new image; adding its corner puts the
  // registration point back into the member's coordinates, over the same pixel as before.
  setMemberProp(call.vm, call.id, Code::RegPoint, {.point = registration + call.read(Code::Rect).rect.topLeft()});
  return kVoid;
}

constexpr MemberMethod kBitmapMethods[] = {{sym::getPixel, &getPixel}, {sym::setPixel, &setPixel}, {sym::crop, &crop}};

ScriptValue lineHeight(MethodCall& call) {
  return call.read(Code::LineHeight, {.start = wrappingSub(call.integer(2), 1)}).integer;
}

// A script counts a field's characters from 1, where the field's own positions count the bytes of its text.
int32_t byteOfCharacter(MethodCall& call, int32_t character) {
  if (character < 1) return character;
  const std::string chars = plr_FieldText(call.vm, call.id).value_or("");
  // If the first character takes two bytes, character 2 has one character before it, hence two
  // bytes, and starts at byte position 3. Numbers below 1 were passed on unchanged above.
  return static_cast<int32_t>(txt_CharsToBytes(chars, static_cast<size_t>(character) - 1)) + 1;
}

int32_t characterOfByte(MethodCall& call, int32_t byte) {
  if (byte < 1) return byte;
  const std::string chars = plr_FieldText(call.vm, call.id).value_or("");
  // The reverse of byteOfCharacter: byte position 3 has two bytes before it, and if they form one
  // character the answer is 2. substr stops at the end of the text, so a position past it answers
  // one more than the number of characters.
  return static_cast<int32_t>(txt_CountChars(std::string_view(chars).substr(0, static_cast<size_t>(byte) - 1))) + 1;
}

ScriptValue charPosToLoc(MethodCall& call) {
  const int32_t start = byteOfCharacter(call, call.integer(2));
  return val_NewPoint(call.vm, ScriptPoint::from(call.read(Code::PointOfChar, {.start = start}).point));
}

ScriptValue locToCharPos(MethodCall& call) {
  const GfxPoint point = call.point(2);
  return characterOfByte(call, call.read(Code::CharAtPoint, {.point = point}).integer);
}

template <ScrollKind kind>
ScriptValue scrollBy(MethodCall& call) {
  // The lowest integer has no positive counterpart, so it is raised by one before std::abs. An
  // amount of -3 then scrolls up by 3, and 3 scrolls down by 3.
  const int32_t amount = std::max(call.integer(2), -INT32_MAX);
  return inScriptMovie(call.vm, kVoid, [&](StageContext& stage) {
    MediaMessage message{.member = findMember(call.vm, call.id),
                         .stage = &stage,
                         .code = MediaMessageCode::mmScroll,
                         .scrollKind = static_cast<int32_t>(kind),
                         .scrollUp = amount <= 0,
                         .scrollAmount = std::abs(amount)};
    // With a bad argument `amount` is 0, and no message is sent at all.
    if (!failed(call.status)) mbr_SendMediaMessage(message);
    return kVoid;
  });
}

// lineHeight and getLineHeight share one function. Unlike them, linePosToLocV hands on its line
// number without subtracting 1.
constexpr MemberMethod kTextMethods[] = {
    {sym::lineHeight, &lineHeight},
    {sym::getLineHeight, &lineHeight},
    {sym::linePosToLocV,
     [](MethodCall& call) -> ScriptValue { return call.read(Code::PointOfLine, {.start = call.integer(2)}).point.y; }},
    {sym::locVToLinePos,
     [](MethodCall& call) -> ScriptValue {
       // Only the height is given, so the point is taken at the left edge, x 0.
       return call.read(Code::LineAtPoint, {.point = {0, call.integer(2)}}).integer;
     }},
    {sym::charPosToLoc, &charPosToLoc},
    {sym::locToCharPos, &locToCharPos},
    {sym::scrollByPage, &scrollBy<ScrollKind::Page>},
    {sym::scrollByLine, &scrollBy<ScrollKind::Line>},
};

template <Code code>
ScriptValue ofTrack(MethodCall& call) {
  return call.read(code, {.start = call.integer(2)}).integer;
}

constexpr MemberMethod kVideoMethods[] = {
    {sym::trackCount, [](MethodCall& call) -> ScriptValue { return call.read(Code::TrackCount).integer; }},
    {sym::trackType,
     [](MethodCall& call) { return member_properties::trackTypeOf(call.vm, call.id, call.integer(2)); }},
    {sym::trackStartTime, &ofTrack<Code::TrackStartTime>},
    {sym::trackStopTime, &ofTrack<Code::TrackStopTime>},
};

// Takes the call by value, so `status` starts afresh while `info` is still the caller's. The
// result is stored only on success; an unknown name answers kErrNoSuchMethod, which lets the
// caller pass the message on.
ZunResult callFromTable(std::span<const MemberMethod> methods, MethodCall call) {
  const MemberMethod* method = findRow(methods, call.info.method);
  if (!method) return kErrNoSuchMethod;
  ScriptValue result = method->run(call);
  if (!failed(call.status)) call.info.result = std::move(result);
  return call.status;
}

// Script and module members have no table here: the whole call record goes to the member's own
// handler. A message that nobody takes counts as an unknown method, otherwise the handler's own
// code is the answer.
ZunResult callHandler(const MethodCall& call) {
  return inScriptMovie(call.vm, kErrFailed, [&](StageContext& stage) {
    MediaMessage message{.member = findMember(call.vm, call.id),
                         .stage = &stage,
                         .code = MediaMessageCode::mmCallMethod,
                         .call = &call.info};
    return mbr_SendMediaMessage(message) ? message.result : kErrNoSuchMethod;
  });
}

}  // namespace

// An empty or missing slot has type Empty and falls to the default, so the methods above can rely
// on a member of their type being there.
ZunResult plr_CallMemberMethod(VmContext& vm, MovieMemberRef ref, ZunMmCallInfo& info, ScriptValue* refused) {
  const MethodCall call{vm, ref, plr_MemberRefToId(vm, ref), info, refused};
  switch (plr_MemberType(vm, call.id)) {
    case MemberType::Bitmap: return callFromTable(kBitmapMethods, call);
    case MemberType::Field:
    case MemberType::Button: return callFromTable(kTextMethods, call);
    case MemberType::DigitalVideo: return callFromTable(kVideoMethods, call);
    case MemberType::Script:
    case MemberType::Plix: return callHandler(call);
    default: return kErrNoSuchMethod;
  }
}

}  // namespace ruvi
