/*
 * Turns module objects into script values and back. Each call queries the callback for
 * IZunMmXValueServices, which init does not require, so without it these conversions answer
 * kErrNoInterface.
 */
#include "interfaces/kit/module_object.h"

namespace ruvi {

ZunResult ModuleServices::wrap(IZunMmXValue& object, ScriptValue& value) const {
  const auto services = query<IZunMmXValueServices>(*callback_);
  if (!services) return kErrNoInterface;
  value = services->XValueToValue(object);
  return kOk;
}

ZunResult ModuleServices::unwrapValue(const ScriptValue& value, Ref<IZunMmXValue>& object) const {
  const auto services = query<IZunMmXValueServices>(*callback_);
  return services ? services->ValueToXValue(value, object) : kErrNoInterface;
}

}  // namespace ruvi
