// What the wrappers of resources, modifiers, modifier parameters and shaders have in common: their typed
// interfaces, the handlers of the properties and methods that every member of a family answers (name, type, the
// next object of the chain, the dead wrapper's replies), and the string form of a named wrapper.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "3d/base/unknown.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

class QLXMarker;
class QLXModifier;
class QLXSceneGraph;
class QLXShader;

// Names are cut to this many bytes, as the engine's fixed name buffers did.
inline constexpr size_t kWrapperNameLimit = 126;

// A name as a wrapper reads it back and writes it in its string form: at most kWrapperNameLimit bytes, ending at a
// whole character, so that a cut never leaves the first bytes of one behind.
inline std::string WrapperName(std::string name) {
  if (name.size() <= kWrapperNameLimit) return name;
  size_t end = kWrapperNameLimit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

// A wrapper of a model resource, a primitive or a modifier of a resource's chain.
class IZun3dGenerator : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C311");

  // Null and kErr3dGone once dead.
  virtual ZunResult getEngineObject(Ref<QLXModifier>& out) = 0;
  // The name the object has in its world; kErr3dGone once dead.
  virtual ZunResult getName(std::string& out) = 0;
  virtual ZunResult getType(Symbol& out) = 0;
  // The modifier that follows this one; null cuts the chain.
  virtual ZunResult setModifier(IZun3dGenerator* next) = 0;
  virtual bool isAlive() const = 0;
};

// A wrapper of a parameter object of a model's parameter chain.
class IZun3dModParam : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C312");

  // Void when there is no next parameter object.
  virtual ZunResult getNextParam(ScriptValue& out) = 0;
  virtual ZunResult setNextParam(IZun3dModParam* next) = 0;
  virtual bool isAlive() const = 0;
};

// A wrapper of a surface shader.
class IZun3dShader : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C313");

  virtual ZunResult getEngineObject(Ref<QLXShader>& out) = 0;
  // Void when the shader is the last of its chain.
  virtual ZunResult getNextShader(ScriptValue& out) = 0;
  virtual ZunResult setNextShader(IZun3dShader* next) = 0;
  virtual ZunResult getName(std::string& out) = 0;
  virtual ZunResult getType(Symbol& out) = 0;
};

// Every generator kind's table starts with the same properties, name, type and modifier, and the same methods, up
// to kLastCommonGeneratorMethod; its own come after them.
inline constexpr int32_t kGeneratorModifierProperty = 2;
inline constexpr int32_t kLastCommonGeneratorMethod = 5;

// The common properties of generators: 0 name, 1 type; 2 modifier is the class's own to read.
ZunResult GetGeneratorCommonProp(IZun3dGenerator& generator, int32_t index, ScriptValue& out);
// Only the modifier can be set: void or 0 clears it, another integer is the wrong type, an object is taken as a
// generator (an object that is none clears it too) and any other value changes nothing.
ZunResult SetGeneratorCommonProp(const ModuleServices& services, IZun3dGenerator& generator, int32_t index,
                                 const ScriptValue& value);
// A live generator leaves every method to the player; a dead one answers voidP, = and the rest as dead wrappers do.
ZunResult CallGeneratorCommonMethod(IZunCallback& callback, IZun3dGenerator& generator, Kind3d kind,
                                    ZunMmCallInfo& call);

// The common properties of parameter objects: 0 name cannot be read, 1 `param,` is the next parameter object
// (the integer 0 when there is none).
ZunResult GetModParamCommonProp(IZun3dModParam& parameter, int32_t index, ScriptValue& out);
ZunResult SetModParamCommonProp(const ModuleServices& services, IZun3dModParam& parameter, int32_t index,
                                const ScriptValue& value);
ZunResult CallModParamCommonMethod();

// The common properties of shaders: 0 name, 1 type, 2 nextShader (the integer 0 at the end of a chain).
inline bool IsCommonShaderProp(int32_t index) { return index >= 0 && index < 3; }
inline bool IsCommonShaderMethod(int32_t index) { return index >= 0 && index < 6; }
ZunResult GetShaderCommonProp(IZun3dShader& shader, int32_t index, ScriptValue& out);
ZunResult SetShaderCommonProp(const ModuleServices& services, IZun3dShader& shader, int32_t index,
                              const ScriptValue& value);

// What every shader wrapper keeps: the constant its type answers, its kind, the engine shader it stands for and
// its own script value.
class ShaderCommonState {
 public:
  ShaderCommonState(int32_t typeConstant, Kind3d kind) : typeConstant_(typeConstant), kind_(kind) {}
  ShaderCommonState(const ShaderCommonState&) = delete;
  ShaderCommonState& operator=(const ShaderCommonState&) = delete;
  ~ShaderCommonState() { release(); }

  bool alive() const { return shader_ != nullptr; }
  Kind3d kind() const { return kind_; }
  QLXShader* shader() const { return shader_.get(); }

  // Takes the shader over; whatever was held before lets go of its back pointer first.
  void attach(QLXShader* shader);
  ZunResult getEngineObject(Ref<QLXShader>& out) const;
  ZunResult getType(Symbol& out) const;
  // The shader's name in the world's shader palette, cut to the name limit; empty when it is in none.
  ZunResult getName(QLXSceneGraph* graph, std::string& out) const;
  // The next engine shader of the chain, or null.
  ZunResult nextEngineShader(Ref<QLXShader>& out) const;
  ZunResult setNextShader(IZun3dShader* next);
  // Lets go of the shader and of the cached value; the wrapper stays for the scripts that hold it.
  void detach();
  // The wrapper's own value, kept from the first request until it is detached.
  ZunResult value(const ModuleServices& services, IZunMmXValue& self, ScriptValue& out);
  // Methods: a live shader leaves them to the player, a dead one answers as dead wrappers do.
  ZunResult callMethod(IZunCallback& callback, ZunMmCallInfo& call) const;

 private:
  void release();

  int32_t typeConstant_;
  Kind3d kind_;
  Ref<QLXShader> shader_;
  ScriptValue cached_;
};

// The string form of a named wrapper: its word, then the name quoted in parentheses; void once dead.
ZunResult NamedStringRep(std::string_view word, ZunResult named, std::string_view name, ScriptValue& out);

// Reads a script flag: true when the low 8 bits of the integer are not all zero.
inline bool ScriptFlag(int64_t value) { return (value & 0xff) != 0; }

}  // namespace ruvi
