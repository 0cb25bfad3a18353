// The script values of the painter, inker, engraver and newsprint shaders: each answers its own settings from a
// table of rows and passes every other name on along its chain.
#include <array>
#include <span>

#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// What a row needs of the wrapper to turn values one into the other.
struct Context {
  // Used for numbers, flags and symbols; colours go through the callback instead.
  IZunMmUtils& utils;
  IZunCallback& callback;
};

// One script property of one engine class. The index is the one getOwn and setOwn are called with.
// The two pointers are plain functions, so a whole table can be constexpr, with the engine's
// member functions bound as template arguments.
template <class Engine>
struct Row {
  int32_t index;
  ZunResult (*get)(const Context&, Engine&, ScriptValue&);
  ZunResult (*set)(const Context&, Engine&, const ScriptValue&);
};

// The engine getter is a template argument, so each instantiation is a plain function whose
// address fits a Row. The same shape serves the counts and flags below.
template <class Engine, QLXRESULT (Engine::*Get)(float*)>
ZunResult getFloat(const Context&, Engine& engine, ScriptValue& out) {
  float number = 0;
  // The value is written to out only after the engine has answered, so a failed read leaves out as
  // it was.
  if (const ZunResult result = MapEngineResult((engine.*Get)(&number)); failed(result)) return result;
  out = static_cast<double>(number);
  return kOk;
}

template <class Engine, QLXRESULT (Engine::*Set)(float)>
ZunResult setFloat(const Context& context, Engine& engine, const ScriptValue& value) {
  double number = 0;
  // A number that is out of range keeps its own error; whatever else cannot be read as a finite
  // number is a type mismatch.
  if (const ZunResult read = ReadFiniteNumber(context.utils, value, number); failed(read))
    return read == kErrOutOfRange ? read : kErrTypeMismatch;
  return MapEngineResult((engine.*Set)(static_cast<float>(number)));
}

template <class Engine, QLXRESULT (Engine::*Get)(uint32_t*)>
ZunResult getCount(const Context&, Engine& engine, ScriptValue& out) {
  uint32_t number = 0;
  if (const ZunResult result = MapEngineResult((engine.*Get)(&number)); failed(result)) return result;
  out = static_cast<int64_t>(number);
  return kOk;
}

// The engine reads the number as unsigned, so a negative one counts as very large.
template <class Engine, QLXRESULT (Engine::*Set)(uint32_t)>
ZunResult setCount(const Context& context, Engine& engine, const ScriptValue& value) {
  int64_t number = 0;
  if (failed(context.utils.ValueToInteger(value, number))) return kErrTypeMismatch;
  // The cast keeps the low 32 bits: -1 reaches the engine as 4294967295, and 4294967297 as 1.
  return MapEngineResult((engine.*Set)(static_cast<uint32_t>(number)));
}

template <class Engine, QLXRESULT (Engine::*Get)(bool*)>
ZunResult getFlag(const Context&, Engine& engine, ScriptValue& out) {
  bool on = false;
  if (const ZunResult result = MapEngineResult((engine.*Get)(&on)); failed(result)) return result;
  out = on ? 1 : 0;
  return kOk;
}

template <class Engine, QLXRESULT (Engine::*Set)(bool)>
ZunResult setFlag(const Context& context, Engine& engine, const ScriptValue& value) {
  bool on = false;
  // A value that is no flag is refused here, before the engine is touched.
  if (const ZunResult result = FlagOf(context.utils, value, on); failed(result)) return result;
  return MapEngineResult((engine.*Set)(on));
}

// A painter's style by the number the engine keeps.
constexpr std::string_view kPainterStyles[] = {"gradient", "toon", "blackAndWhite"};

// The engine's number is the place in kPainterStyles, so 1 reads as "toon". A number of 3 or more
// has no symbol and fails instead of indexing past the table.
ZunResult getStyle(const Context&, QLXShaderPainter& painter, ScriptValue& out) {
  uint32_t style = 0;
  if (const ZunResult result = MapEngineResult(painter.GetStyle(&style)); failed(result)) return result;
  if (style >= std::size(kPainterStyles)) return kErrTypeMismatch;
  out = ModuleServices::symbolValue(kPainterStyles[style]);
  return kOk;
}

// Goes the other way from getStyle by searching the same array, which keeps the two in agreement:
// "blackAndWhite" is found at place 2 and 2 is what the engine gets. Reordering the names would
// change both directions.
ZunResult setStyle(const Context& context, QLXShaderPainter& painter, const ScriptValue& value) {
  Symbol style{};
  if (failed(context.utils.ValueToSymbol(value, style))) return kErrTypeMismatch;
  uint32_t chosen = 0;
  while (chosen < std::size(kPainterStyles) && ModuleServices::symbolFor(kPainterStyles[chosen]) != style) ++chosen;
  // The search ran off the end, so the symbol names no style and the painter keeps the one it has.
  if (chosen == std::size(kPainterStyles)) return kErrTypeMismatch;
  painter.SetStyle(chosen);
  return kOk;
}

// Switching the line offset on or off also puts the offset parameter back to its usual value.
ZunResult setUseLineOffset(const Context& context, QLXShaderInker& inker, const ScriptValue& value) {
  if (const ZunResult result = setFlag<QLXShaderInker, &QLXShaderInker::SetUseLineOffset>(context, inker, value);
      failed(result)) {
    return result;
  }
  // Reached only once the switch has been taken, so a refused value leaves the parameter alone. It
  // is written for on and off alike, even if the switch already stood that way.
  return MapEngineResult(inker.SetOffsetValue(0.1f));
}

// The engine gives four floats, and the script's colour takes the first three; the fourth, the
// opacity, is not passed to the script.
ZunResult getLineColor(const Context& context, QLXShaderInker& inker, ScriptValue& out) {
  std::array<float, 4> color{};
  if (const ZunResult result = MapEngineResult(inker.GetLineColor(&color)); failed(result)) return result;
  // Colour values are made by a separate interface of the host, asked for on each call; a host
  // without it gets kErrNoInterface.
  const auto colors = query<IZunMmColor>(context.callback);
  if (!colors) return kErrNoInterface;
  out = colors->ColorToValue(EngineColor(color[0], color[1], color[2]));
  return kOk;
}

// A line colour given by a script is opaque.
ZunResult setLineColor(const Context& context, QLXShaderInker& inker, const ScriptValue& value) {
  const auto colors = query<IZunMmColor>(context.callback);
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  // A value that is no colour returns here, before the inker's line colour is changed.
  if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
  const auto rgb = ScriptColor(context.callback, color);
  const std::array<float, 4> line = {rgb[0], rgb[1], rgb[2], 1.0f};
  inker.SetLineColor(&line);
  return kOk;
}

using P = QLXShaderPainter;
// The numbers are property indexes within the painter's own kind. An index without a row is not an
// error: find returns null for it and the name travels along the chain.
constexpr Row<P> kPainterRows[] = {
    {3, &getCount<P, &P::GetColorSteps>, &setCount<P, &P::SetColorSteps>},
    {4, &getFloat<P, &P::GetShadowStrength>, &setFloat<P, &P::SetShadowStrength>},
    {5, &getFloat<P, &P::GetHighlightStrength>, &setFloat<P, &P::SetHighlightStrength>},
    {6, &getStyle, &setStyle},
    {7, &getCount<P, &P::GetShadowPercentage>, &setCount<P, &P::SetShadowPercentage>},
    {8, &getCount<P, &P::GetHighlightPercentage>, &setCount<P, &P::SetHighlightPercentage>},
};

// The inker's anti-aliasing, line size and line alpha are in its table but travel along the chain.
using I = QLXShaderInker;
// Row 7 pairs the plain flag getter with a setter of its own, because writing that switch also
// resets the offset parameter.
constexpr Row<I> kInkerRows[] = {
    {4, &getFlag<I, &I::GetSilhouettes>, &setFlag<I, &I::SetSilhouettes>},
    {5, &getFlag<I, &I::GetBoundary>, &setFlag<I, &I::SetBoundary>},
    {6, &getFlag<I, &I::GetCreases>, &setFlag<I, &I::SetCreases>},
    {7, &getFlag<I, &I::GetUseLineOffset>, &setUseLineOffset},
    {8, &getFloat<I, &I::GetLineOffset>, &setFloat<I, &I::SetLineOffset>},
    {10, &getLineColor, &setLineColor},
};

using E = QLXShaderEngraver;
constexpr Row<E> kEngraverRows[] = {
    {3, &getFloat<E, &E::GetBrightness>, &setFloat<E, &E::SetBrightness>},
    {4, &getFloat<E, &E::GetDensity>, &setFloat<E, &E::SetDensity>},
    {5, &getFloat<E, &E::GetRotation>, &setFloat<E, &E::SetRotation>},
};

using N = QLXShaderNewsprint;
// Indexes 3 and 4 also occur in the engraver's table. They do not clash, since each wrapper
// searches only the rows it was made with.
constexpr Row<N> kNewsprintRows[] = {
    {3, &getFloat<N, &N::GetBrightness>, &setFloat<N, &N::SetBrightness>},
    {4, &getFloat<N, &N::GetDensity>, &setFloat<N, &N::SetDensity>},
};

// One wrapper class for the four kinds: what differs between them is the engine type, the style
// and the rows. It adds a reference of the exact engine type, so that rows can call the engine
// without a cast.
template <class Engine>
class StylisedShader final : public ShaderWrapper {
 public:
  // The span only views the rows, so they must outlive the wrapper; the tables in this namespace
  // last as long as the program.
  StylisedShader(CZun3dWorld& world, Engine& shader, const ShaderStyle& style, std::span<const Row<Engine>> rows)
      : ShaderWrapper(world, shader, style), engine_(&shader), rows_(rows) {}

  // Lets go of the typed reference as well as what the base holds. Afterwards engine_ is empty,
  // and getOwn and setOwn must not be reached, because they dereference it unchecked.
  void detach() override {
    engine_.reset();
    ShaderWrapper::detach();
  }

 protected:
  ZunResult getOwn(int32_t index, Symbol, ValueSpan, ScriptValue& out) override {
    const Row<Engine>* row = find(index);
    // kPassOn asks for the name to be tried further along the chain, whereas an error from a row's
    // function is returned as the answer.
    return row ? row->get(context(), *engine_, out) : kPassOn;
  }
  ZunResult setOwn(int32_t index, Symbol, ValueSpan, const ScriptValue& value) override {
    const Row<Engine>* row = find(index);
    return row ? row->set(context(), *engine_, value) : kPassOn;
  }

 private:
  // Returns null for an index without a row, which both callers turn into kPassOn.
  const Row<Engine>* find(int32_t index) const {
    for (const Row<Engine>& row : rows_) {
      if (row.index == index) return &row;
    }
    return nullptr;
  }
  // Made afresh for each call and only holds references, so a row's function must not keep it.
  Context context() { return {utils(), callback()}; }

  Ref<Engine> engine_;
  std::span<const Row<Engine>> rows_;
};

// Asks the shader whether it is of this engine type and, if so, wraps it. A false answer leaves
// out untouched, so the next kind can be tried with the same arguments.
template <class Engine>
bool makeIf(CZun3dWorld& world, QLXShader& shader, const ShaderStyle& style, std::span<const Row<Engine>> rows,
            Ref<World3dWrapper>& out) {
  const auto engine = qlxQuery<Engine>(&shader);
  if (engine) out = makeRef<StylisedShader<Engine>>(world, *engine, style, rows);
  return engine != nullptr;
}

}  // namespace

// Tries the kinds in turn and stops at the first that fits. kErrNoInterface means the shader is
// none of the four, and makeShaderWrapper then goes on to the programmable kind.
ZunResult MakeStylisedShaderWrapper(CZun3dWorld& world, QLXShader& shader, Ref<World3dWrapper>& out) {
  static constexpr ShaderStyle kPainter = {Kind3d::Painter, 85, "shaderPainter"};
  static constexpr ShaderStyle kInker = {Kind3d::Inker, 86, "shaderInker"};
  static constexpr ShaderStyle kEngraver = {Kind3d::Engraver, 87, "shaderEngraver"};
  static constexpr ShaderStyle kNewsprint = {Kind3d::NewsPrint, 88, "shaderNewsprint"};
  // The engine type is spelled out in each call because it cannot be deduced from an array that
  // still has to convert to a span.
  if (makeIf<P>(world, shader, kPainter, kPainterRows, out) || makeIf<I>(world, shader, kInker, kInkerRows, out) ||
      makeIf<E>(world, shader, kEngraver, kEngraverRows, out) ||
      makeIf<N>(world, shader, kNewsprint, kNewsprintRows, out)) {
    return kOk;
  }
  return kErrNoInterface;
}

}  // namespace ruvi
