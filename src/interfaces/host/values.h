// Script values to and from plain data. A failed conversion answers its code and never stops the running script.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/module/script_object.h"
#include "interfaces/records.h"
#include "platform/base/geometry.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

class IZunMmGC;
struct DrawTarget;

enum class MmValueType : int32_t {
  Void = 0,
  Integer,
  Symbol,
  String,
  Object,
  Picture,
  Float,
  List,
  Point,
  Rect,
  PropList,
  Member,
  CastLib,
  Script,
  Instance,
  Plix,
  Sprite,
  Sound,
  Color,
  Date,
  Media,
  Other,
  Vector,
  Transform,
};

class IZunMmValue : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("151A5780-32BD-11D0-8151-00AA005F3C08");

  // Makes the symbol when it is new.
  virtual ZunResult StringToSymbol(std::string_view name, Symbol& symbol) = 0;
  virtual std::string SymbolToString(Symbol symbol) = 0;
  virtual MmValueType ValueType(const ScriptValue& value) = 0;
  // A copy for a module to keep beyond the call: the collector counts it as reachable.
  virtual ScriptValue ValueAddRef(const ScriptValue& value) = 0;

  virtual ZunResult ValueToInteger(const ScriptValue& value, int64_t& number) = 0;
  virtual ZunResult ValueToSymbol(const ScriptValue& value, Symbol& symbol) = 0;
  virtual ZunResult ValueToFloat(const ScriptValue& value, double& number) = 0;
  // Both leave the text empty for a value that is no string. The view lasts while `value` stays as and where it is.
  virtual ZunResult ValueToString(const ScriptValue& value, std::string& text) = 0;
  virtual ZunResult ValueStringPtr(const ScriptValue& value, std::string_view& text) = 0;
  virtual ZunResult ValueToPoint(const ScriptValue& value, GfxPoint& point) = 0;
  virtual ZunResult ValueToRect(const ScriptValue& value, GfxRect& rect) = 0;

  virtual ScriptValue IntegerToValue(int64_t number) = 0;
  virtual ScriptValue SymbolToValue(Symbol symbol) = 0;
  virtual ScriptValue FloatToValue(double number) = 0;
  virtual ScriptValue StringToValue(std::string_view text) = 0;
  // The text up to the handle's first zero byte; void for no handle. The handle is given up.
  virtual ScriptValue StringHandleToValue(Ref<MemHandle> text) = 0;
  virtual ScriptValue PointToValue(GfxPoint point) = 0;
  virtual ScriptValue RectToValue(const GfxRect& rect) = 0;
};

class IZunMmUtils2 : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F698780-32BE-11D0-8151-00AA005F3C08");

  // Writes the text, as it stands, to the message window.
  virtual void PrintMessage(std::string_view text) = 0;
  // kErrBadSurface for a kind of surface that cannot be drawn into.
  virtual ZunResult NewGC(const DrawTarget& surface, Ref<IZunMmGC>& context) = 0;
  // In the stage's palette. An index beyond it leaves the colour as it was.
  virtual ZunResult RGBToIndex(RgbTriple color, uint8_t& index) = 0;
  virtual ZunResult IndexToRGB(int32_t index, RgbTriple& color) = 0;
};

// The values and, as in IZunMmUtils2, the rest.
class IZunMmUtils : public IZunMmValue {
 public:
  static constexpr ZunID kId = ZunID("AC96CF89-0045-5879-0000-0040105023FB");
  using Extends = IZunMmValue;

  virtual void PrintMessage(std::string_view text) = 0;
  virtual ZunResult NewGC(const DrawTarget& surface, Ref<IZunMmGC>& context) = 0;
  virtual ZunResult RGBToIndex(RgbTriple color, uint8_t& index) = 0;
  virtual ZunResult IndexToRGB(int32_t index, RgbTriple& color) = 0;
};

// References to members, sprites, casts and sound channels.
class IZunVtValue : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("C479AE20-41B2-11D0-96BF-00059A80E82F");

  virtual ZunResult ValueToMemberRef(const ScriptValue& value, MovieMemberRef& member) = 0;
  // A built-in palette gives its symbol.
  virtual ZunResult MemberRefToValue(MovieMemberRef member, ScriptValue& value) = 0;
  virtual ZunResult ValueToSpriteNum(const ScriptValue& value, int32_t& channel) = 0;
  virtual ZunResult SpriteNumToValue(int32_t channel, ScriptValue& value) = 0;
  virtual ZunResult ValueToCastLibNum(const ScriptValue& value, int32_t& castLib) = 0;
  virtual ZunResult CastLibNumToValue(int32_t castLib, ScriptValue& value) = 0;
  virtual ZunResult ValueToSoundChannel(const ScriptValue& value, int32_t& channel) = 0;
  virtual ZunResult SoundChannelToValue(int32_t channel, ScriptValue& value) = 0;
};

// A module's object as a value of type #instance.
class IZunMmInstance : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7A002B52-1BFE-11D2-912D-00A0C90587DB");

  virtual ZunResult ValueToInstance(const ScriptValue& value, Ref<IZunMmPropertyAccess>& object) = 0;
  virtual ScriptValue InstanceToValue(IZunMmPropertyAccess& object) = 0;
};

// A module's object as a value of its own type.
class IZunMmXValueServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D9484A60-D855-11D3-A49F-009027765A07");

  virtual ZunResult ValueToXValue(const ScriptValue& value, Ref<IZunMmXValue>& object) = 0;
  virtual ScriptValue XValueToValue(IZunMmXValue& object) = 0;
  virtual bool IsXValue(const ScriptValue& value) = 0;
};

// Older modules ask for these two; none of their numbered operations does anything.
class IZunMmStubServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D9088160-32BF-11D0-8151-00AA005F3C08");

  static int32_t answerOf(int operation) {
    constexpr int kCountingOperation = 7;
    return operation == kCountingOperation ? -1 : static_cast<int32_t>(kErrNotSupported);
  }
};

class IZunMmStubServices2 : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("D9088161-32BF-11D0-8151-00AA005F3C08");

  static ZunResult answerOf(int operation) {
    constexpr int kFirstQuery = 3, kSecondQuery = 5;
    return operation == kFirstQuery || operation == kSecondQuery ? kOk : kErrNotSupported;
  }
};

}  // namespace ruvi
