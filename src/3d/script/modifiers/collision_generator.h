// The placeholder collision generator: a class that the 3D module offers the component registry beside its others
// but that nothing in the player makes. It holds no engine object, and each of its operations gives a fixed answer:
// success while it is alive, and that the world is gone once it has been ended.
#pragma once

#include <string>

#include "3d/base/shader.h"
#include "3d/script/common/listless_value.h"
#include "3d/script/common/wrapper_common.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

// The collision generator's own interface. Its operations take nothing, change nothing and have no names of their
// own: they are known by their numbers, kFirstOperation to kLastOperation.
class IZun3dGenCollision : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C316");
  static constexpr int kFirstOperation = 3;
  static constexpr int kLastOperation = 8;

  // kOk while alive, kErr3dGone after term(); kErrNotSupported for a number outside the interface.
  virtual ZunResult Operation(int number) = 0;
};

class CZun3dGenCollision final : public ModuleObject<ListlessValue, IZun3dGenerator, IZun3dGenCollision> {
 public:
  static constexpr ZunID kClassId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C3A1");

  explicit CZun3dGenCollision(IZunCallback& callback) : ModuleObject(callback) {}

  // Made by the registry: alive from then on, keeping nothing.
  ZunResult init();
  // Ends its use: kErr3dGone when already ended; else it lets go of its own script value.
  ZunResult term();
  // Its own script value, the same one each time; kErr3dGone once ended.
  ZunResult getValue(ScriptValue& out);
  // Nothing follows it: the answer is always null.
  ZunResult getNextModifier(Ref<IZun3dGenerator>& out);

  // The generator's operations; none hands anything out or keeps what it is given.
  ZunResult getEngineObject(Ref<QLXModifier>& out) override;
  ZunResult getName(std::string& out) override;
  ZunResult getType(Symbol& out) override;
  ZunResult setModifier(IZun3dGenerator* next) override;
  bool isAlive() const override { return alive_; }

  ZunResult Operation(int number) override;

  // As a script value it has no properties, elements or methods, and no kind of its own; reading or setting a
  // property, a reference step and a method answer as every value without them does.
  ZunResult IsIlk(const ScriptValue&, ScriptValue&) override { return kOk; }
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol&) override { return kOk; }
  ZunResult WriteToStream(IZunStream&) override { return kErrNotSupported; }
  ZunResult ReadFromStream(IZunStream&) override { return kErrNotSupported; }

 private:
  ZunResult whileAlive() const;

  bool alive_ = false;
  // Holds this object: a cycle that term() breaks.
  ScriptValue value_;
};

}  // namespace ruvi
