// A colour that lives inside another object, as a shader's diffuse or an inker's lineColor does, reached by a chain
// of names (s.diffuse.red = 200): its channels are read and set where it lives; its methods run on its value.
#pragma once

#include <functional>
#include <memory>

#include "graphics/color/color_record.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dHeldColor final : public ModuleObject<DefaultValue> {
 public:
  // Where the colour lives: read, and a changed one taken back; a home that is gone answers its error.
  struct Home {
    std::function<ZunResult(ColorRecord&)> read;
    std::function<ZunResult(const ColorRecord&)> write;
  };

  CZun3dHeldColor(IZunCallback& callback, std::shared_ptr<const Home> home)
      : ModuleObject(callback), home_(std::move(home)) {}

  ZunResult GetProp(const ScriptValue&, Symbol channel, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol channel, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;

 private:
  ZunResult value(ScriptValue& out);

  std::shared_ptr<const Home> home_;
};

// When `property` of `owner`, at `indexes`, reads as a colour, `out` becomes that colour where it lives: read through
// the property and written back through it whole. Any other property answers kErrAccessNotSupported, left to its
// value.
ZunResult HeldColorOf(IZunCallback& callback, IZunMmXValue& owner, const ScriptValue& self, Symbol property,
                      ValueSpan indexes, ScriptValue& out);

// The same for a property that reads as a list, such as a texture coordinate's pair: an item set in it, or a method
// called on it, works on the list read and writes the list back whole.
ZunResult HeldListOf(IZunCallback& callback, IZunMmXValue& owner, const ScriptValue& self, Symbol property,
                     ValueSpan indexes, ScriptValue& out);

}  // namespace ruvi
