/*
 * Keeps an alive flag and one cached script value for a generator that hands out no engine object;
 * init sets the flag, and term clears both.
 */
#include "3d/script/modifiers/collision_generator.h"

#include "3d/script/support/results.h"

namespace ruvi {

ZunResult CZun3dGenCollision::init() {
  if (const ZunResult result = ModuleServices::init(); failed(result)) return result;
  alive_ = true;
  return kOk;
}

ZunResult CZun3dGenCollision::whileAlive() const { return alive_ ? kOk : kErr3dGone; }

ZunResult CZun3dGenCollision::term() {
  if (!alive_) return kErr3dGone;
  alive_ = false;
  value_ = ScriptValue::makeVoid();
  return kOk;
}

// The value is made at the first request and kept, so later calls give the same one until term.
ZunResult CZun3dGenCollision::getValue(ScriptValue& out) {
  if (!alive_) return kErr3dGone;
  if (value_.isVoid() || value_.isNone()) {
    if (const ZunResult result = wrap(*this, value_); failed(result)) return result;
  }
  out = value_;
  return kOk;
}

ZunResult CZun3dGenCollision::getNextModifier(Ref<IZun3dGenerator>& out) {
  out = nullptr;
  return whileAlive();
}

// The reference passed in is left as it was, while getNextModifier sets its own to null.
ZunResult CZun3dGenCollision::getEngineObject(Ref<QLXModifier>&) { return whileAlive(); }
ZunResult CZun3dGenCollision::getName(std::string&) { return kOk; }
ZunResult CZun3dGenCollision::getType(Symbol&) { return kOk; }
ZunResult CZun3dGenCollision::setModifier(IZun3dGenerator*) { return whileAlive(); }

// The range is tested first, so a bad number gives kErrNotSupported even after term.
ZunResult CZun3dGenCollision::Operation(int number) {
  if (number < kFirstOperation || number > kLastOperation) return kErrNotSupported;
  return whileAlive();
}

ZunResult CZun3dGenCollision::StringRep(ScriptValue& text) {
  text = "genCollision( IZun3dGenCollision::getName() is not implemented )";
  return kOk;
}

}  // namespace ruvi
