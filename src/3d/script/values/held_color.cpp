#include "3d/script/values/held_color.h"

#include <memory>
#include <string>

#include "3d/script/support/conversions.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

ZunResult CZun3dHeldColor::GetProp(const ScriptValue&, Symbol channel, ValueSpan indexes, ScriptValue& out) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  int32_t number = 0;
  if (const ZunResult result = ColorChannelOfSymbol(channel, number); failed(result)) return result;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  return GetColorChannel(color, number, out);
}

ZunResult CZun3dHeldColor::SetProp(Symbol channel, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  int32_t number = 0;
  if (const ZunResult result = ColorChannelOfSymbol(channel, number); failed(result)) return result;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  if (const ZunResult result = SetColorChannel(value, number, color); failed(result)) return result;
  return home_->write(color);
}

ZunResult CZun3dHeldColor::CallMethod(ZunMmCallInfo& call) {
  ScriptValue color;
  if (const ZunResult result = value(color); failed(result)) return result;
  return CallValueMethod(callback(), call, color);
}

ZunResult CZun3dHeldColor::StringRep(ScriptValue& text) {
  ScriptValue color;
  if (const ZunResult result = value(color); failed(result)) return result;
  std::string words;
  if (const ZunResult result = utils().ValueToString(color, words); failed(result)) return result;
  text = ScriptValue(words);
  return kOk;
}

ZunResult CZun3dHeldColor::GetIlk(Symbol& ilk) {
  ilk = symbolFor("color");
  return kOk;
}

ZunResult CZun3dHeldColor::value(ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  out = colors->ColorToValue(color);
  return kOk;
}

ZunResult HeldColorOf(IZunCallback& callback, IZunMmXValue& owner, const ScriptValue& self, Symbol property,
                      ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback);
  ScriptValue now;
  ColorRecord color;
  if (!colors || failed(owner.GetProp(self, property, {}, now)) || !now.isObject() ||
      failed(colors->ValueToColor(now, color))) {
    return kErrAccessNotSupported;
  }
  const Ref<IZunMmXValue> held(&owner);
  const auto home = std::make_shared<const CZun3dHeldColor::Home>(
      CZun3dHeldColor::Home{[held, self, property, colors](ColorRecord& read) -> ZunResult {
                              ScriptValue value;
                              if (const ZunResult result = held->GetProp(self, property, {}, value); failed(result))
                                return result;
                              return colors->ValueToColor(value, read);
                            },
                            [held, property, colors](const ColorRecord& changed) -> ZunResult {
                              return held->SetProp(property, {}, colors->ColorToValue(changed));
                            }});
  const auto reference = makeRef<CZun3dHeldColor>(callback, home);
  return reference->wrap(*reference, out);
}

}  // namespace ruvi
