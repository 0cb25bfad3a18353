/*
 * Gives scripts an object for a cast library that holds nothing but a position and finds the
 * cast's entry again at each use. The same class also serves as the accessor, told apart by the
 * sign of its position. Messages and properties are dispatched through two tables of small
 * functions, whose writes go on to the plr_ functions that change the movie. Script values come in
 * through val_ToCastLibNum, which reduces a name, number or object to a position, and getAt hands
 * that position to obj_NewCastLibObject.
 */
#include "player/members/cast_lib_object.h"

#include "movie/cast/cast_table.h"
#include "platform/base/log.h"
#include "player/bridge/system_services.h"
#include "player/core/player_core.h"
#include "player/members/cast_libs.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/playback/playback.h"
#include "player/records/script_env.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/upcalls.h"
#include "script/values/class_support.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

constexpr int kCastLibTextFormat = 2247;
// Positions of casts start at 1, so a test for `position > 0` is enough to tell a cast from the
// accessor.
constexpr int16_t kAccessorPosition = -1;
constexpr ScriptError kNoSuchCastLib{72};

// Stands for a position, not for the cast that held it when the object was made. No entry may be
// kept between calls: ask entry() anew and handle null.
class CastLibObject final : public ValueObject {
 public:
  explicit CastLibObject(int16_t number) : position(number) {}

  Symbol ilk(VmContext&) const override { return sym::castLib; }
  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kCastLibTextFormat, int{position});
  }
  // Differs between the two kinds just for kNoSymbol, to which a cast answers true and the
  // accessor false.
  bool respondsTo(VmContext&, Symbol message) const override { return message != kNoSymbol || position > 0; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  // Orders two objects by position, so separate objects for one cast compare as equal. Positions 5
  // and 2 differ by 3, which is clamped to 1. With another operator, or an operand of another
  // kind, there is no result.
  OperatorResult applyOperator(VmContext&, Opcode op, const ScriptValue& left, const ScriptValue& right) override {
    const auto a = obj_IsCastLibObject(left), b = obj_IsCastLibObject(right);
    return a && b && isComparison(op) ? OperatorResult(comparisonResult(op, std::clamp(*a - *b, -1, 1))) : std::nullopt;
  }

  // Null for the accessor, and in a movie that has fewer casts than the one that made this object.
  CastEntry* entry(VmContext& vm) const {
    return envOf(vm) ? plr_GetCastLibAtPosition(*envOf(vm)->movie, position) : nullptr;
  }

  const int16_t position;
};

// Indexing belongs to the accessor; a cast declines it. The count of 2 is the object itself and
// one index, which is why the index is call[2]. A position of 0 from val_ToCastLibNum becomes void
// here.
ScriptValue getAt(CastLibObject& self, ScriptCall& call) {
  if (self.position > 0 || call.count() != 2) return call.decline();
  const int16_t position = val_ToCastLibNum(call.vm, call[2]);
  return position > 0 ? obj_NewCastLibObject(call.vm, position) : kVoid;
}

// The search starts at the member number given, or at 1 if the argument is absent or has no
// integer value.
ScriptValue findEmpty(CastLibObject& self, ScriptCall& call) {
  const int64_t first = call.has(2) ? val_ToInteger(call.vm, call[2]).value_or(1) : 1;
  return plr_FindEmptyMember(call.vm, {self.position, static_cast<int16_t>(first)});
}

// Web-safe mode is tested before the path is even read, so a refused call touches nothing. A path
// that cannot be parsed, an error raised by the call or a missing cast gives 0.
ScriptValue save(CastLibObject& self, ScriptCall& call) {
  if (plr_IsWebSafeMode(call.vm)) return call.fail(ScriptError::ModuleCallRefused, sym::save);
  PathRef path;
  if (call.has(2) && !path_Set(path, call.text(2))) return 0;
  const CastEntry* entry = self.entry(call.vm);
  if (call.failed() || !entry) return 0;
  MovieContext& context = *envOf(call.vm)->movieContext;
  // The entry's castLib is passed, not the position, because plr_SaveCastLib looks the cast up in
  // the player by that id. Without an argument the path is null.
  if (plr_SaveCastLib(context, entry->castLib, call.has(2) ? &path : nullptr)) return true;
  // Taken here, or the error would stay pending and fail the player's next steps, as the playhead's move.
  logLine("castLib {} was not saved. {}", self.position, plr_TakeLastError(*context.player).text);
  return false;
}

constexpr MethodRow<CastLibObject> kMethods[] = {
    {sym::getAt, &getAt}, {sym::ilk, &ilkMethod<CastLibObject>}, {sym::findEmpty, &findEmpty}, {sym::save, &save}};

// The entry is tested first because the result of mov_GetCastLib is dereferenced without a test of
// its own.
ScriptValue getFileName(VmContext& vm, CastLibObject& self) {
  if (!self.entry(vm)) return "";
  return vm_SafeFileName(vm, plr_GetCastLibFileName(*mov_GetCastLib(*envOf(vm)->movie, self.position)));
}

// A value that is not a string, or a missing cast, leaves everything as it is. Otherwise the stage
// is redrawn even if the file name was refused.
void setFileName(VmContext& vm, CastLibObject& self, const ScriptValue& value) {
  if (!val_CheckString(vm, value) || !self.entry(vm)) return;
  MovieContext& context = *envOf(vm)->movieContext;
  if (!plr_SetCastLibFileName(*context.movie, self.position, value.text())) {
    // A cast stored in the movie is refused without an error; a file that is not there is told and taken.
    if (const ErrorRecord error = plr_TakeLastError(*context.player); error.code != PlayerError::None)
      logLine("castLib {} keeps the file it had. {}", self.position, error.text);
  }
  plr_UpdateStage(context, kUpdateRedraw);
}

ScriptValue getName(VmContext& vm, CastLibObject& self) { return self.entry(vm) ? self.entry(vm)->name : ""; }

// A write to a cast that the movie lacks is dropped without an error, while the matching getter
// answers an empty name.
void setName(VmContext& vm, CastLibObject& self, const ScriptValue& value) {
  if (val_CheckString(vm, value) && self.entry(vm)) plr_SetCastLibName(*envOf(vm)->movie, self.position, value.text());
}

ScriptValue getPreloadMode(VmContext& vm, CastLibObject& self) { return self.entry(vm) ? self.entry(vm)->loadMode : 0; }

void setPreloadMode(VmContext& vm, CastLibObject& self, const ScriptValue& value) {
  const auto mode = val_ToIntegerOrError(vm, value);
  if (mode && self.entry(vm)) plr_SetCastLibPreloadMode(*envOf(vm)->movie, self.position, static_cast<int32_t>(*mode));
}

// Rows without a second function have no setter, and setProperty asks for writes to them to be
// refused. The selection has a setter that does nothing, so a write to it is accepted and reading
// it still gives an empty list. The count ignores the object and is the movie's, for the accessor
// and a cast alike.
constexpr PropertyRow<CastLibObject> kProperties[] = {
    {sym::member,
     [](VmContext&, CastLibObject& self) {
       return obj_NewMemberObject({self.position, kNoMember});
     }},
    {sym::number, [](VmContext&, CastLibObject& self) -> ScriptValue { return self.position; }},
    {sym::count, [](VmContext& vm, CastLibObject&) -> ScriptValue { return plr_CastLibCount(vm); }},
    {sym::fileName, &getFileName, &setFileName},
    {sym::name, &getName, &setName},
    {sym::preloadMode, &getPreloadMode, &setPreloadMode},
    // Only a host that shows casts in windows has a selection.
    {sym::selection, [](VmContext& vm, CastLibObject&) { return val_NewList(vm); },
     [](VmContext&, CastLibObject&, const ScriptValue&) {}},
};

bool CastLibObject::handleMessage(ScriptCall& call) { return callMethod(kMethods, *this, call); }

bool CastLibObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kProperties, *this, vm, name, out);
}

bool CastLibObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kProperties, *this, vm, name, value, ReadOnly::Refused);
}

}  // namespace

ScriptValue obj_NewCastLibObject(VmContext& vm, int64_t position) {
  // Tested at full width, before the narrowing below: 65537 would otherwise become position 1.
  if (position < 1 || position > plr_CastLibCount(vm)) return {};
  return makeRef<CastLibObject>(static_cast<int16_t>(position));
}

ScriptValue obj_NewCastLibAccessor() { return makeRef<CastLibObject>(kAccessorPosition); }

std::optional<int16_t> obj_IsCastLibObject(const ScriptValue& value) {
  const auto* castLib = value.as<CastLibObject>();
  return castLib ? std::optional(castLib->position) : std::nullopt;
}

// At most one of the tests below replaces the starting value, as a value has one type. In a movie
// with 3 casts, 2.9 is cut to 2, while 4 and the accessor's -1 fall outside the range and give 0.
// A value of an unrelated type stays 0, which is within the range, so it gives 0 without an error.
int16_t val_ToCastLibNum(VmContext& vm, const ScriptValue& value) {
  int64_t position = obj_IsCastLibObject(value).value_or(0);
  if (value.isString()) position = plr_FindCastLibByName(vm, value.text());
  if (value.isInteger()) position = value.integer();
  if (value.isFloat()) position = truncateToInt32(value.floating());
  if (position >= 0 && position <= plr_CastLibCount(vm)) return static_cast<int16_t>(position);
  if (!hasCurrentExecutionStyle(vm)) zvq_SetError(vm, kNoSuchCastLib, value);
  return 0;
}

}  // namespace ruvi
