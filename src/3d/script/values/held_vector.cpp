/*
 * Works on a local copy of the vector, read from its home at the start of each access, method or
 * text conversion, and keeps no number between calls. A change goes back through the private
 * write, which checks it before the home sees it, so a failure on the way leaves the home as it
 * was. Only GetIlk needs no read and so answers even when the home is gone.
 */
#include "3d/script/values/held_vector.h"

#include <cstddef>
#include <string>

#include "3d/script/support/conversions.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

ZunResult CZun3dHeldVector::GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) {
  Vector vector{};
  if (const ZunResult result = home_->read(vector); failed(result)) return result;
  if (indexes.empty()) return GetVectorComponent(component, vector, out);
  int32_t place = 0;
  // Places count from 1, so place 1 is vector[0]. With an index given, the component's name is not
  // looked at.
  if (const ZunResult result = VectorComponentIndex(indexes, place); failed(result)) return result;
  out = static_cast<double>(vector[size_t(place - 1)]);
  return kOk;
}

ZunResult CZun3dHeldVector::SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  Vector vector{};
  // The home takes whole vectors, so the current one is read first to keep the components that are
  // not being set.
  if (const ZunResult result = home_->read(vector); failed(result)) return result;
  if (const ZunResult result = SetVectorComponent(component, value, vector); failed(result)) return result;
  return write(vector);
}

ZunResult CZun3dHeldVector::CallMethod(ZunMmCallInfo& call) {
  Vector vector{};
  if (const ZunResult result = home_->read(vector); failed(result)) return result;
  // Kept for comparison: a method that leaves the numbers unchanged ends without a write, and so
  // works on a home that refuses writes.
  const Vector before = vector;
  if (const ZunResult result = CallVectorMethod(callback(), call, vector); failed(result)) return result;
  return vector == before ? kOk : write(vector);
}

ZunResult CZun3dHeldVector::StringRep(ScriptValue& text) {
  Vector vector{};
  if (const ZunResult result = home_->read(vector); failed(result)) return result;
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  // The text is made from an ordinary vector value, so that the host's own conversion decides its
  // form.
  ScriptValue value;
  if (const ZunResult result = vectors->VectorToValue(vector, value); failed(result)) return result;
  std::string words;
  if (const ZunResult result = utils().ValueToString(value, words); failed(result)) return result;
  text = ScriptValue(words);
  return kOk;
}

ZunResult CZun3dHeldVector::GetIlk(Symbol& ilk) {
  ilk = symbolFor("vector");
  return kOk;
}

ZunResult CZun3dHeldVector::write(const Vector& vector) {
  // The fourth number is not part of the test; a 1 stands in its place.
  if (!IsFiniteVector({vector[0], vector[1], vector[2], 1})) return kErrOutOfRange;
  return home_->write(vector);
}

}  // namespace ruvi
