// Plain values, references to the player's objects, and the objects of modules as values.

#include <utility>

#include "host/graphics/draw_targets.h"
#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "host/values/stage_colors.h"
#include "interfaces/host/values.h"
#include "movie/modules/upcalls.h"
#include "player/members/value_conversions.h"
#include "player/objects/sound_channel_object.h"
#include "player/sprites/sprite_object.h"
#include "script/core/conversions.h"
#include "script/image/upcalls.h"
#include "script/modules/module_value.h"
#include "script/trace/format_out.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

// Maps the symbol that val_IlkSymbol gives for a value to the type that modules see. ValueType
// searches it from the top, and a symbol without a row comes out as MmValueType::Other, so a new
// kind of value needs a row here.
constexpr std::pair<Symbol, MmValueType> kValueTypes[] = {
    {sym::void_, MmValueType::Void},      {sym::actor, MmValueType::Void},
    {sym::integer, MmValueType::Integer}, {sym::symbol, MmValueType::Symbol},
    {sym::string, MmValueType::String},   {sym::object, MmValueType::Object},
    {sym::picture, MmValueType::Picture}, {sym::float_, MmValueType::Float},
    {sym::list, MmValueType::List},       {sym::point, MmValueType::Point},
    {sym::rect, MmValueType::Rect},       {sym::propList, MmValueType::PropList},
    {sym::member, MmValueType::Member},   {sym::castLib, MmValueType::CastLib},
    {sym::script, MmValueType::Script},   {sym::instance, MmValueType::Instance},
    {sym::plix, MmValueType::Plix},       {sym::sprite, MmValueType::Sprite},
    {sym::sound, MmValueType::Sound},     {sym::color, MmValueType::Color},
    {sym::date, MmValueType::Date},       {sym::media, MmValueType::Media},
    {sym::vector, MmValueType::Vector},   {sym::transform, MmValueType::Transform},
};

// Serves plain values in both directions. Reading a value of the wrong kind is an error, while the
// methods that build a value have no result code and answer void when they cannot build one.
class ValueServices final : public Service<IZunMmUtils, IZunMmUtils2, IZunMmStubServices, IZunMmStubServices2> {
 public:
  // The text goes in as an argument and not as the format, so a percent sign in it is not taken
  // for a directive.
  void PrintMessage(std::string_view text) override { zvq_TraceOut(callingVm(), "%p", text); }
  ZunResult NewGC(const DrawTarget& surface, Ref<IZunMmGC>& context) override {
    return host_NewGraphicsContextForSurface(surface, context);
  }
  ZunResult RGBToIndex(RgbTriple color, uint8_t& index) override { return stageIndexOfColor(color, index); }
  ZunResult IndexToRGB(int32_t index, RgbTriple& color) override { return stageColorOfIndex(index, color); }

  ZunResult StringToSymbol(std::string_view name, Symbol& symbol) override {
    VmContext* vm = callingVm();
    // Without a calling VM there is nowhere to intern the name, and the caller sees the same
    // kErrBadParam as for a name that yields no symbol. `symbol` is then kNoSymbol.
    symbol = vm ? sym_Intern(*vm, name) : kNoSymbol;
    return symbol == kNoSymbol ? kErrBadParam : kOk;
  }
  std::string SymbolToString(Symbol symbol) override { return std::string(sym_GetName(symbol)); }

  MmValueType ValueType(const ScriptValue& value) override {
    VmContext* vm = callingVm();
    // An empty value, or a call without a VM, counts as sym::void_ and so finds the first row of
    // the table, MmValueType::Void, instead of falling through to Other.
    const Symbol ilk = vm && !value.isNone() ? val_IlkSymbol(*vm, value) : sym::void_;
    for (const auto& [name, type] : kValueTypes) {
      if (name == ilk) return type;
    }
    return MmValueType::Other;
  }
  // The collector takes every reference from outside the values for a root.
  ScriptValue ValueAddRef(const ScriptValue& value) override { return value; }

  ZunResult ValueToInteger(const ScriptValue& value, int64_t& number) override { return fromValue(value, number); }
  ZunResult ValueToSymbol(const ScriptValue& value, Symbol& symbol) override { return fromValue(value, symbol); }
  ZunResult ValueToFloat(const ScriptValue& value, double& number) override { return fromValue(value, number); }
  ZunResult ValueToPoint(const ScriptValue& value, GfxPoint& point) override { return fromValue(value, point); }
  ZunResult ValueToRect(const ScriptValue& value, GfxRect& rect) override { return fromValue(value, rect); }
  ZunResult ValueStringPtr(const ScriptValue& value, std::string_view& text) override {
    // The view copies no characters, so it holds only as long as the string behind the value. It
    // is assigned before the check: after a refusal `text` has still been overwritten, and only
    // the result tells whether it counts.
    text = value.text();
    return value.isString() ? kOk : refuseValue(value, kErrStringExpected);
  }
  ZunResult ValueToString(const ScriptValue& value, std::string& text) override {
    // Unlike ValueStringPtr this fills a string of the caller's own, which may outlive the value.
    text = value.text();
    return value.isString() ? kOk : refuseValue(value, kErrStringExpected);
  }

  ScriptValue IntegerToValue(int64_t number) override { return number; }
  // Symbols numbered 0 or below become an empty value instead of a symbol that scripts could hold.
  ScriptValue SymbolToValue(Symbol symbol) override { return symbolNumber(symbol) > 0 ? symbol : ScriptValue(); }
  ScriptValue FloatToValue(double number) override { return number; }
  ScriptValue StringToValue(std::string_view text) override { return text; }
  ScriptValue StringHandleToValue(Ref<MemHandle> text) override {
    if (!text) return kVoid;
    const std::string_view bytes(reinterpret_cast<const char*>(text->data()), text->size());
    // The handle's size may run past the text, so the string ends at the first zero byte: the
    // bytes a, b, 0, c give "ab". With no zero byte find answers npos, and substr then keeps the
    // whole block.
    return StringToValue(bytes.substr(0, bytes.find('\0')));
  }
  ScriptValue PointToValue(GfxPoint point) override {
    // Points and rectangles are created in a VM, so without a calling one the answer is void.
    VmContext* vm = callingVm();
    return vm ? val_NewPoint(*vm, ScriptPoint::from(point)) : kVoid;
  }
  ScriptValue RectToValue(const GfxRect& rect) override {
    VmContext* vm = callingVm();
    return vm ? val_NewRect(*vm, ScriptRect::from(rect)) : kVoid;
  }
};

// Turns references to members, sprites, cast libraries and sound channels into numbers and back.
// Apart from members, they all go through `read` and `make`, which bridge the 32-bit numbers of
// the interface and the 16-bit ones of the player's converters.
class ReferenceServices final : public Service<IZunVtValue> {
 public:
  ZunResult ValueToMemberRef(const ScriptValue& value, MovieMemberRef& member) override {
    return fromValue(value, member);
  }
  ZunResult MemberRefToValue(MovieMemberRef member, ScriptValue& value) override {
    value = memberRefValue(member);
    return kOk;
  }
  ZunResult ValueToSpriteNum(const ScriptValue& value, int32_t& channel) override {
    return read(val_ToSpriteRef, value, channel);
  }
  ZunResult SpriteNumToValue(int32_t channel, ScriptValue& value) override {
    return make(val_NewSpriteRef, channel, value);
  }
  ZunResult ValueToCastLibNum(const ScriptValue& value, int32_t& castLib) override {
    return read(val_ToCastLibRef, value, castLib);
  }
  ZunResult CastLibNumToValue(int32_t castLib, ScriptValue& value) override {
    return make(val_NewCastLibRef, castLib, value);
  }
  ZunResult ValueToSoundChannel(const ScriptValue& value, int32_t& channel) override {
    return read(val_ToSoundChannelRef, value, channel);
  }
  ZunResult SoundChannelToValue(int32_t channel, ScriptValue& value) override {
    return make(val_NewSoundChannelRef, channel, value);
  }

 private:
  static ZunResult read(ZunResult (*convert)(VmContext&, const ScriptValue&, int16_t&), const ScriptValue& value,
                        int32_t& out) {
    // The converter writes to a local number, and `out` changes only on success, so a caller's
    // default survives a failed conversion.
    int16_t number = 0;
    const ZunResult result = withCallingVm([&](VmContext& vm) { return convert(vm, value, number); });
    if (succeeded(result)) out = number;
    return result;
  }
  // The player numbers these in 16 bits: a wider number would name another object.
  static ZunResult make(ZunResult (*convert)(VmContext&, int16_t, ScriptValue&), int32_t number, ScriptValue& out) {
    // Cut to 16 bits, 65537 would become 1 and refer to channel 1. The check must therefore come
    // before the cast.
    if (!std::in_range<int16_t>(number)) return kErrOutOfRange;
    return withCallingVm([&](VmContext& vm) { return convert(vm, static_cast<int16_t>(number), out); });
  }
};

// Module objects reach scripts in two wrappings: as an instance, around IZunMmPropertyAccess, or
// as a module value, around IZunMmXValue. Each has its own pair of conversions here.
class ModuleValueServices final : public Service<IZunMmInstance, IZunMmXValueServices> {
 public:
  ZunResult ValueToInstance(const ScriptValue& value, Ref<IZunMmPropertyAccess>& object) override {
    // Assigned before the test, so after a refusal `object` is null and whatever it held before is
    // gone.
    object = val_ToModuleInstance(value);
    return object ? kOk : refuseValue(value, kErrModuleValueExpected);
  }
  ScriptValue InstanceToValue(IZunMmPropertyAccess& object) override { return val_NewModuleInstance(&object); }

  // An object that is both an instance and a value is found whichever way it was wrapped.
  ZunResult ValueToXValue(const ScriptValue& value, Ref<IZunMmXValue>& object) override {
    // A module value gives its object directly. Anything else is tried as an instance, whose
    // object is then asked for IZunMmXValue; if that yields nothing, the value is refused.
    object =
        val_IsModuleValue(value) ? Ref(val_ToModuleValue(value)) : query<IZunMmXValue>(val_ToModuleInstance(value));
    return object ? kOk : refuseValue(value, kErrWrongObjectKind);
  }
  ScriptValue XValueToValue(IZunMmXValue& object) override { return val_NewModuleValue(&object); }
  // Looks only at the wrapping, so an instance that ValueToXValue would accept can still answer
  // false here.
  bool IsXValue(const ScriptValue& value) override { return val_IsModuleValue(value); }
};

}  // namespace

// The service classes above are visible only in this file, so their interfaces are handed out
// through this list alone.
void* queryValueServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<ValueServices, ReferenceServices, ModuleValueServices>(id, holder);
}

ScriptValue host_PaletteRefToValue(StageContext&, MovieMemberRef palette) { return memberRefValue(palette); }

// Packs two kinds of channel into one number: below 0 is a sound channel, 0 and above a sprite. So
// -2 gives sound channel 2, and 2 gives sprite 2.
ScriptValue host_ChannelToValue(StageContext&, int32_t channel) {
  return channel < 0 ? obj_NewSoundChannelObject(-channel) : obj_NewSpriteObject(channel);
}

// The reverse of host_ChannelToValue: sprite 2 gives 2 and sound channel 2 gives -2. A value that
// is neither answers nullopt and not 0, since 0 stands for a sprite in this numbering.
std::optional<int32_t> host_ValueToChannel(const ScriptValue& value) {
  if (const auto sprite = obj_SpriteNumFromValue(value)) return *sprite;
  if (const auto sound = obj_SoundChannelNumFromValue(value)) return -*sound;
  return std::nullopt;
}

}  // namespace ruvi
