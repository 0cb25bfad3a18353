// A vector that lives inside another object, as a mesh's vertex or normal does, reached by a chain of names
// (r.vertexList[2].x = 5): its components are read and set where it lives, and a method that changes the vector in
// place (normalize) changes it there.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dHeldVector final : public ModuleObject<DefaultValue> {
 public:
  using Vector = std::array<float, 4>;
  // Where the vector lives: its value read, and a changed one taken back; a home that is gone answers its error.
  struct Home {
    std::function<ZunResult(Vector&)> read;
    std::function<ZunResult(const Vector&)> write;
    // The words for a write that the home refused, where it has its own; none by default.
    std::function<std::string(ZunResult)> refused;
  };

  CZun3dHeldVector(IZunCallback& callback, std::shared_ptr<const Home> home)
      : ModuleObject(callback), home_(std::move(home)) {}

  ZunResult GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  std::string FailureText(ZunResult result, Symbol) override {
    return home_->refused ? home_->refused(result) : std::string();
  }

 private:
  // A value with no number in it is refused, and the vector stays as it was.
  ZunResult write(const Vector& vector);

  std::shared_ptr<const Home> home_;
};

}  // namespace ruvi
