// Colour ratios: one stop of a gradient, a colour with its alpha and its place from 0 to 255. Scripts make them with
// newColorRatio, and the gradient filters keep lists of them.
#include "interfaces/module/color_ratio.h"

#include <fmt/format.h>

#include <unordered_map>

#include "graphics/color/color_record.h"
#include "interfaces/host/callbacks.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/script_class.h"
#include "interfaces/kit/vocabulary.h"
#include "modules/common/module_results.h"
#include "modules/modules.h"

namespace ruvi {
namespace {

// Keeps each gradient stop as a small record, one 32-bit colour word with alpha on top and a
// ratio, inside a script value with named properties. newColorRatio checks its arguments, builds a
// record and passes it to a fresh value through SetData; after that scripts change it one property
// at a time. Every value enters itself in a shared table under its own number when constructed and
// leaves it when destroyed, which lets one value copy another's record by number. A value with an
// owner tells it when a property is set.
constexpr int64_t kMaxByte = 255;

// Packs alpha, red, green and blue from the top byte down: alpha 255 with red 255, green 128 and
// blue 0 gives 0xFFFF8000. The widening to 32 bits comes before the shifts, so alpha does not run
// into the sign bit of an int.
uint32_t colorWordOf(uint8_t alpha, RgbTriple rgb) {
  return uint32_t{alpha} << 24 | uint32_t{rgb.red} << 16 | uint32_t{rgb.green} << 8 | rgb.blue;
}

// A colour value as red, green and blue; a palette index through the stage's palette.
ZunResult rgbOf(IZunCallback& callback, const ScriptValue& value, RgbTriple& rgb) {
  const auto colors = query<IZunMmColor>(callback);
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
  if (!color.isRgb()) return colors->IndexToRGB(color.index(), rgb);
  rgb = {color.red, color.green, color.blue};
  return kOk;
}

class ColorRatioValue;

// Scripts may hand back the number that names a value's record; it is looked up here, never followed.
std::unordered_map<uint64_t, ColorRatioValue*>& liveValues() {
  // Created on first use, so it exists before the first value registers. The pointers own nothing;
  // an entry is valid because the constructor adds it and the destructor removes it.
  static std::unordered_map<uint64_t, ColorRatioValue*> values;
  return values;
}

class ColorRatioValue final : public ModuleObject<DefaultValue, IZunColorRatio> {
 public:
  static constexpr ZunID kClassId = kColorRatioClassId;

  explicit ColorRatioValue(IZunCallback& callback) : ModuleObject(callback) { liveValues()[id_] = this; }
  ~ColorRatioValue() override { liveValues().erase(id_); }

  ZunResult SetData(const void* record) override {
    if (!record) return kErrBadParam;
    // The record is copied, so the caller's may live on the stack, as it does in newColorRatio.
    // The pointer carries no type and must point to a ColorRatioRecord.
    record_ = *static_cast<const ColorRatioRecord*>(record);
    return kOk;
  }
  ColorRatioRecord GetRecord() override { return record_; }
  ZunResult SetOwner(IZunMmMemberChanged* owner) override {
    // An owner can be replaced but not taken away, as null is refused. Until this is called owner_
    // is empty and changes go unannounced.
    if (!owner) return kErrBadParam;
    owner_ = Ref<IZunMmMemberChanged>(owner);
    return kOk;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) override {
    if (!indexes.empty()) return kErrNoSuchProperty;
    return getNamed<kProperties>(*this, property, value);
  }
  // The owner hears of every attempt, whether it changed anything or not.
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    // An indexed access returns here, before the owner is told.
    if (!indexes.empty()) return kErrNoSuchProperty;
    const ZunResult result = setNamed<kProperties>(*this, property, value);
    if (owner_) owner_->MemberChanged();
    return result;
  }
  ZunResult CountElements(Symbol, int32_t& count) override { return count = 0, kOk; }
  ZunResult IsIlk(const ScriptValue&, ScriptValue& answer) override {
    answer = symbolValue("ColorRatio");
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    ilk = symbolFor("ColorRatio");
    return kOk;
  }
  ZunResult StringRep(ScriptValue& text) override {
    // The number is written in hexadecimal, so the value numbered 26 shows as <ColorRatio 1a>,
    // while pDbgColorRatio gives the same number as an integer.
    text = utils().StringToValue(fmt::format("<ColorRatio {:x}>", id_));
    return kOk;
  }

 private:
  ZunResult getColor(ScriptValue& value) {
    const auto colors = query<IZunMmColor>(callback());
    if (!colors) return kErrNoInterface;
    const uint32_t word = record_.colorWord;
    value = colors->ColorToValue(ColorRecord::fromPixel32(word));
    return kOk;
  }
  ZunResult setColor(const ScriptValue& value) {
    RgbTriple rgb;
    if (const ZunResult result = rgbOf(callback(), value, rgb); failed(result)) return result;
    // The old alpha is taken from the top byte and put back, so setting the colour leaves the
    // transparency alone. If the colour cannot be resolved, the record is untouched.
    record_.colorWord = colorWordOf(static_cast<uint8_t>(record_.colorWord >> 24), rgb);
    return kOk;
  }
  ZunResult getAlpha(ScriptValue& value) { return value = int64_t{record_.colorWord >> 24}, kOk; }
  ZunResult setAlpha(const ScriptValue& value) {
    int64_t alpha = 0;
    if (const ZunResult result = byteOf(value, alpha); failed(result)) return result;
    // The mask clears the old alpha and keeps the colour: 0x80FF0000 with alpha 64 becomes
    // 0x40FF0000. The range check before it guarantees that the shifted value fits the top byte.
    record_.colorWord = (record_.colorWord & 0x00FFFFFF) | static_cast<uint32_t>(alpha) << 24;
    return kOk;
  }
  ZunResult getRatio(ScriptValue& value) { return value = int64_t{record_.ratio}, kOk; }
  ZunResult setRatio(const ScriptValue& value) {
    int64_t ratio = 0;
    if (const ZunResult result = byteOf(value, ratio); failed(result)) return result;
    record_.ratio = static_cast<int32_t>(ratio);
    return kOk;
  }
  ZunResult getRecordId(ScriptValue& value) { return value = static_cast<int64_t>(id_), kOk; }
  // Copies the stop of another live value; 0 changes nothing, and so does a number that names none.
  ZunResult setRecordId(const ScriptValue& value) {
    int64_t id = 0;
    if (const ZunResult result = utils().ValueToInteger(value, id); failed(result)) return result;
    if (id == 0) return kOk;
    const auto found = liveValues().find(static_cast<uint64_t>(id));
    // The two cases that change nothing answer differently: 0 succeeds, while a number not in the
    // table is an error.
    if (found == liveValues().end()) return kErrOutOfRange;
    // Colour, alpha and ratio are copied together. The number and the owner stay this value's own,
    // and later changes to the other value do not follow.
    record_ = found->second->record_;
    return kOk;
  }
  ZunResult byteOf(const ScriptValue& value, int64_t& number) {
    if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
    // Values outside 0 to 255 are refused, not clamped or wrapped, so the setters can narrow the
    // number without loss.
    return number < 0 || number > kMaxByte ? kErrOutOfRange : kOk;
  }

  // Counting starts at 1, which leaves 0 free to mean no value in setRecordId. Numbers are not
  // handed out again, so one kept from a destroyed value cannot come to name a newer one.
  static inline uint64_t nextId_ = 1;
  // Set before the constructor's body runs, which already uses it as the table key. Being const,
  // it still matches the entry when the destructor erases it.
  const uint64_t id_ = nextId_++;
  ColorRatioRecord record_;
  Ref<IZunMmMemberChanged> owner_;

  static constexpr NamedProperty<ColorRatioValue> kProperties[] = {
      {"color", &ColorRatioValue::getColor, &ColorRatioValue::setColor},
      {"alpha", &ColorRatioValue::getAlpha, &ColorRatioValue::setAlpha},
      {"ratio", &ColorRatioValue::getRatio, &ColorRatioValue::setRatio},
      {"pDbgColorRatio", &ColorRatioValue::getRecordId, &ColorRatioValue::setRecordId},
  };
};

class ColorRatioScript final : public ScriptClass<ColorRatioScript> {
 public:
  static constexpr ZunID kClassId = kColorRatioScriptClassId;
  using ScriptClass::ScriptClass;

  // newColorRatio(colour, ratio [, alpha])
  ZunResult newColorRatio(ZunMmCallInfo& call) {
    const ValueSpan args = call.args;
    if (args.size() != 2 && args.size() != 3) return kErrArguments;
    Ref<IZunMmXValue> value;
    // The value is created before the arguments are examined; if one of them fails, the Ref lets
    // it go and the script gets only the error.
    if (const ZunResult result = callback().CreateInstance(kColorRatioClassId, value); failed(result)) return result;
    RgbTriple rgb;
    if (const ZunResult result = rgbOf(callback(), args[0], rgb); failed(result)) return result;
    // Without a third argument the stop is opaque. Alpha comes last in the call but is checked
    // before the ratio, so if both are bad the error is alpha's.
    int64_t alpha = kMaxByte, ratio = 0;
    if (args.size() == 3) {
      if (const ZunResult result = utils().ValueToInteger(args[2], alpha); failed(result)) return result;
      if (alpha < 0 || alpha > kMaxByte) return kErrOutOfRange;
    }
    if (const ZunResult result = utils().ValueToInteger(args[1], ratio); failed(result)) return result;
    // The same limits as in byteOf, applied here because the record is filled directly and not
    // through the property setters.
    if (ratio < 0 || ratio > kMaxByte) return kErrOutOfRange;
    const ColorRatioRecord record{colorWordOf(static_cast<uint8_t>(alpha), rgb), static_cast<int32_t>(ratio)};
    value->SetData(&record);
    return wrap(*value, call.result);
  }

  static constexpr MessageRow<ColorRatioScript> kMessages[] = {
      {"* newColorRatio color colorVal, integer ratioVal, * -- creates new ColorRatio",
       &ColorRatioScript::newColorRatio},
  };
};

ZunResult registerColorRatios(RegCache& cache, IZunCallback&) {
  registerScript<ColorRatioScript>(cache, scriptBanner("ColorRatio"), Safety::SafeWhenRestricted);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<ColorRatioScript>(), classRow<ColorRatioValue>()};

}  // namespace

const ModuleRow kColorRatioModule = {"ColorRatio", kClasses, &registerColorRatios};

}  // namespace ruvi
