/*
 * Lets scripts build and shape extruded outlines by wrapping the engine's glyph generator. A
 * property name becomes an index: shared generator properties go to CZun3dGenerator, and the
 * extruder's own are read by getOwn and written by setOwn, mostly through the kSettings table.
 * Outlines come either from method calls, nested as text, letter and path, or from a vertexList,
 * which drawVertexList turns into the same engine calls. The wrapper keeps a bare pointer to the
 * engine object, which detach clears and rebind replaces, so code that uses it must first know
 * that the object is alive. RegisterExtruderKind makes the type known to the modifier manager.
 */
#include "3d/script/resources/extruder_wrapper.h"

#include <array>
#include <optional>

#include <fmt/core.h>

#include "3d/geometry/text/text_modifier.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/conversions.h"
#include "3d/script/values/held_color.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

enum ExtruderProperty : int32_t {
  // Numbering goes on where the shared generator properties end, so `index <=
  // kGeneratorModifierProperty` is enough to tell that a property belongs to the base class.
  kDisplayFace = kGeneratorModifierProperty + 1,
  kBevelType,
  kBevelDepth,
  kBevelFace,
  kTessellatorState,
  kTessellatorNormalGeneration,
  kExtruderState,
  kTunnelDepth,
  kTunnelSteps,
  kExtruderNormalGeneration,
  kCombinerState,
  kSmoothness,
  kFrontFaceShowing,
  kBackFaceShowing,
  kFrontFaceDirection,
  kBackFaceDirection,
  // Must stay last: dbgPropList lists the indexes below it, so a property added after it would be
  // missing there.
  kVertexList,
};
enum ExtruderMethod : int32_t {
  // Numbered on from the common generator methods, so that CallMethod can hand on everything up to
  // kLastCommonGeneratorMethod with one comparison.
  kStartPath = kLastCommonGeneratorMethod + 1,
  kMoveTo,
  kLineTo,
  kCurveTo,
  kEndPath,
  kStartCompositePath,
  kStartCompositeElement,
  kEndCompositeElement,
  kEndCompositePath,
  kGetBounds,
  kDbgPropList,
};

constexpr int32_t kExtruderType = 71;
constexpr GeneratorClass kExtruderClass{Kind3d::Extruder, kExtruderType, "extruder"};
using Glyphs = CQLXModifier3DGlyphGen;

// Faces by their engine number, as the primitives number their facing.
constexpr std::string_view kDirections[] = {"front", "back", "both"};
constexpr uint32_t kBackDirection = 1, kBothDirection = 2;
// Bevel types: none, then the engine's bevel kinds.
constexpr std::string_view kBevelTypes[] = {"none", "miter", "round"};

// The switches, numbers and sizes that are one row each: read and written as integers or floats.
struct SettingRow {
  int32_t index;
  // A row fills either the switch pair or the float pair. The readers test the switch pointer and
  // otherwise call through the float pointer unchecked, so a row must never leave both pairs
  // empty.
  bool (Glyphs::*getSwitch)() const = nullptr;
  void (Glyphs::*setSwitch)(bool) = nullptr;
  float (Glyphs::*getFloat)() const = nullptr;
  void (Glyphs::*setFloat)(float) = nullptr;
};
// Rows are found by their index, so their order is free. Properties that need symbols, lists or
// clamping are handled in the switches of getOwn and setOwn instead.
constexpr SettingRow kSettings[] = {
    {kBevelDepth, nullptr, nullptr, &Glyphs::GetBevelDepth, &Glyphs::SetBevelDepth},
    {kTessellatorState, &Glyphs::GetTessellatorState, &Glyphs::SetTessellatorState},
    {kTessellatorNormalGeneration, &Glyphs::GetTessellatorNormalGeneration, &Glyphs::SetTessellatorNormalGeneration},
    {kExtruderState, &Glyphs::GetExtruderState, &Glyphs::SetExtruderState},
    {kTunnelDepth, nullptr, nullptr, &Glyphs::GetTunnelDepth, &Glyphs::SetTunnelDepth},
    {kExtruderNormalGeneration, &Glyphs::GetExtruderNormalGeneration, &Glyphs::SetExtruderNormalGeneration},
    {kCombinerState, &Glyphs::GetCombinerState, &Glyphs::SetCombinerState},
    {kFrontFaceShowing, &Glyphs::GetFrontFaceShowing, &Glyphs::SetFrontFaceShowing},
    {kBackFaceShowing, &Glyphs::GetBackFaceShowing, &Glyphs::SetBackFaceShowing},
};

struct Point {
  double x = 0, y = 0;
};

class CZun3dExtruder final : public CZun3dGenerator {
 public:
  CZun3dExtruder(CZun3dWorld& world, Glyphs& glyphs)
      : CZun3dGenerator(world, glyphs, kExtruderClass), glyphs_(&glyphs) {}

  void detach() override {
    // From here on glyphs_ is null, and getOwn and setOwn would read through it unchecked; their
    // callers in this class test alive() first.
    glyphs_ = nullptr;
    vertexList_ = ScriptValue();
    CZun3dGenerator::detach();
  }

  // An item of the vertex list goes on where it lives, so that what a chain sets in it (e.vertexList[2].vertex = p)
  // redraws the outline as setting the item does; everything else is left to its value.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    // Only a single index into the vertex list of a living extruder is taken on; whole lists,
    // other properties and ranges get kErrAccessNotSupported.
    if (!alive() || indexes.size() != 1 || LookupPropertyIndex(kind(), property) != kVertexList) {
      return kErrAccessNotSupported;
    }
    // An item past the list is refused as its read is, before the chain goes on.
    ScriptValue item;
    // The item is read for the check alone: index 4 of a list of three stops here with
    // kErr3dBadIndex.
    if (const ZunResult result = getItem(kVertexList, indexes[0], item); failed(result)) return result;
    return HeldListOf(callback(), *this, self, property, indexes, out);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override;

  // The file keeps the outlines that the list drew, as commands, but not the list itself.
  void describeUnsaved(std::vector<std::string>& notes) override {
    std::string name;
    // Nothing is noted for an extruder that is gone, that never got a list or whose name cannot be
    // read.
    if (!alive() || vertexList_.isNone() || failed(getName(name))) return;
    notes.push_back(fmt::format("the vertexList of extruder \"{}\" (it comes back VOID)", name));
  }

  // Once gone, an extruder still answers its own settings as zeros, and takes what scripts write without effect.
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    // A single index on a list property is answered here, so the base class does not see it. Any
    // other access goes on whole.
    if (alive() && indexes.size() == 1 && holdsItems(index)) return getItem(index, indexes[0], out);
    // A dead extruder still sends shared and unknown names to the base class; only its own
    // properties go on to deadValue.
    if (alive() || index <= kGeneratorModifierProperty || index == kNoSuchName) {
      return CZun3dGenerator::GetProp(self, property, indexes, out);
    }
    return deadValue(index, out);
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (alive() && indexes.size() == 1 && holdsItems(index)) return setItem(index, indexes[0], value);
    if (alive() || index <= kGeneratorModifierProperty || index == kNoSuchName) {
      return CZun3dGenerator::SetProp(property, indexes, value);
    }
    // The properties that hold symbols or lists answer kErr3dGone, bevelFace is refused as it is
    // on a living extruder, and the numbers and switches answer kOk with nothing stored.
    switch (index) {
      case kBevelFace: return kErrNotSupported;
      case kBevelType:
      case kDisplayFace:
      case kFrontFaceDirection:
      case kBackFaceDirection:
      case kVertexList: return kErr3dGone;
      default: return kOk;
    }
  }

 protected:
  ZunResult getOwn(int32_t index, ScriptValue& out) override;
  ZunResult setOwn(int32_t index, const ScriptValue& value) override;
  // A world file keeps no vertexList: an extruder that a file put in this one's place has none.
  bool rebind(QLXModifier& replacement) override {
    // A replacement of another type is refused before anything changes, so the wrapper keeps its
    // present object.
    Glyphs* const glyphs = dynamic_cast<Glyphs*>(&replacement);
    if (!glyphs) return false;
    glyphs_ = glyphs;
    vertexList_ = ScriptValue();
    return true;
  }

 private:
  ZunResult deadValue(int32_t index, ScriptValue& out);
  // The vertex list and the faces shown are lists: an index within the list reads or replaces that one item, and the
  // others stay as they were.
  static bool holdsItems(int32_t index) { return index == kVertexList || index == kDisplayFace; }
  ZunResult getItem(int32_t index, const ScriptValue& place, ScriptValue& out);
  ZunResult setItem(int32_t index, const ScriptValue& place, const ScriptValue& value);
  ZunResult readPoint(const ScriptValue& value, Point& out);
  ZunResult displayFaces(ScriptValue& out);
  void setDisplayFaces(const ScriptValue& value);
  ZunResult setVertexList(const ScriptValue& value);
  ZunResult drawVertexList(const ScriptValue& list);
  ZunResult bounds(ScriptValue& out);

  // Not an owning pointer. It is null after detach and points to the new object after rebind.
  Glyphs* glyphs_;
  // The list that a script last set, kept for reading it back. Outlines drawn through startPath
  // and the other methods do not show up in it, and it is none until a script sets one.
  ScriptValue vertexList_;
};

// Answers reads on an extruder that is gone, without touching the engine object.
ZunResult CZun3dExtruder::deadValue(int32_t index, ScriptValue& out) {
  for (const SettingRow& row : kSettings) {
    // The zero keeps the type that the living property has: an integer 0 for a switch such as
    // tessellatorState, a float 0.0 for a size such as bevelDepth.
    if (row.index == index) return out = row.getSwitch ? ScriptValue(0) : ScriptValue(0.0), kOk;
  }
  switch (index) {
    case kDisplayFace: return lists().NewList(out);
    case kBevelType: return out = symbolValue(kBevelTypes[0]), kOk;
    case kBevelFace: return kErrNotSupported;
    case kFrontFaceDirection:
    case kBackFaceDirection: return out = symbolValue(kDirections[0]), kOk;
    case kVertexList: return kErr3dGone;
    // Reached by tunnelSteps and smoothness, the two numbers that have no row in the table.
    default: return out = 0, kOk;
  }
}

// Reads the whole list through getOwn and picks one item. For displayFace that list is made anew
// from the switches at each read.
ZunResult CZun3dExtruder::getItem(int32_t index, const ScriptValue& place, ScriptValue& out) {
  ScriptValue whole;
  if (const ZunResult result = getOwn(index, whole); failed(result)) return result;
  int64_t at = 0;
  if (const ZunResult result = utils().ValueToInteger(place, at); failed(result)) return result;
  // Places count from 1. A count of zero or less refuses every place, so an empty list needs no
  // test of its own.
  if (at < 1 || at > lists().Count(whole)) return kErr3dBadIndex;
  return lists().GetAt(whole, at, out);
}

// The item goes into a copy of the list, so that a list that a script keeps and once gave is not changed behind it.
ZunResult CZun3dExtruder::setItem(int32_t index, const ScriptValue& place, const ScriptValue& value) {
  ScriptValue whole, copy;
  if (const ZunResult result = getOwn(index, whole); failed(result)) return result;
  int64_t at = 0;
  if (const ZunResult result = utils().ValueToInteger(place, at); failed(result)) return result;
  const int32_t count = lists().Count(whole);
  if (at < 1 || at > count) return kErr3dBadIndex;
  if (const ZunResult result = lists().NewList(copy); failed(result)) return result;
  // Setting item 2 of [a, b, c] to x builds [a, x, c]. Any failure returns before setOwn, so the
  // extruder keeps its former state.
  for (int32_t item = 1; item <= count; ++item) {
    ScriptValue kept;
    if (const ZunResult result = lists().GetAt(whole, item, kept); failed(result)) return result;
    if (const ZunResult result = lists().Append(copy, item == at ? value : kept); failed(result)) return result;
  }
  // Going through setOwn makes the change take effect: a new vertexList is drawn again in full,
  // and new displayFace items set the engine's switches again.
  return setOwn(index, copy);
}

// Reads a point from a host point, or else from the first two items of the value. `out` is written
// only once both coordinates are good, so a failure leaves it as it was.
ZunResult CZun3dExtruder::readPoint(const ScriptValue& value, Point& out) {
  GfxPoint point;
  // Objects skip the point conversion and are read item by item below, as are values that do not
  // convert to a point.
  if (!value.isObject() && !failed(utils().ValueToPoint(value, point))) {
    out = {static_cast<double>(point.x), static_cast<double>(point.y)};
    return kOk;
  }
  double coordinates[2] = {};
  for (int32_t at = 0; at < 2; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = utils().ValueToFloat(item, coordinates[at]); failed(result)) return result;
    if (!FiniteFloat(coordinates[at])) return kErrOutOfRange;
  }
  out = {coordinates[0], coordinates[1]};
  return kOk;
}

// The table is searched first, and only properties without a row reach the switch. Needs a living
// engine object.
ZunResult CZun3dExtruder::getOwn(int32_t index, ScriptValue& out) {
  for (const SettingRow& row : kSettings) {
    if (row.index != index) continue;
    if (row.getSwitch) return out = (glyphs_->*row.getSwitch)() ? 1 : 0, kOk;
    return out = static_cast<double>((glyphs_->*row.getFloat)()), kOk;
  }
  switch (index) {
    case kDisplayFace: return displayFaces(out);
    case kBevelType: {
      const uint32_t kind = glyphs_->GetBevelType();
      // The names are one place ahead of the engine's kinds, because "none" is a state and not a
      // kind. With the bevel on, kind 0 gives place 1, "miter", and kind 1 gives "round"; with it
      // off, or with a kind from 2 up, the answer is "none".
      const size_t type = !glyphs_->GetBevelState() ? 0 : kind < 2 ? kind + 1 : 0;
      out = symbolValue(kBevelTypes[type]);
      return kOk;
    }
    case kBevelFace: return kErrNotSupported;
    // Widened to 64 bits because setOwn lets values up to UINT32_MAX through, which a signed
    // 32-bit number could not show.
    case kTunnelSteps: return out = static_cast<int64_t>(glyphs_->GetTunnelSteps()), kOk;
    case kSmoothness: return out = static_cast<int64_t>(glyphs_->GetSmoothness()), kOk;
    case kFrontFaceDirection:
    case kBackFaceDirection: {
      const uint32_t direction =
          index == kFrontFaceDirection ? glyphs_->GetFrontFaceDirection() : glyphs_->GetBackFaceDirection();
      // The engine number is the place in kDirections, so 1 reads as "back"; a number past the
      // table reads as "none".
      out = symbolValue(direction < std::size(kDirections) ? kDirections[direction] : "none");
      return kOk;
    }
    case kVertexList: return out = vertexList_.isNone() ? ScriptValue::makeVoid() : vertexList_, kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dExtruder::setOwn(int32_t index, const ScriptValue& value) {
  for (const SettingRow& row : kSettings) {
    if (row.index != index) continue;
    if (row.setSwitch) {
      int64_t flag = 0;
      // Whatever kept the value from being read as an integer, a switch answers kErrTypeMismatch,
      // whereas a float below passes on the error of its own conversion.
      if (failed(toInteger(value, flag))) return kErrTypeMismatch;
      (glyphs_->*row.setSwitch)(flag != 0);
      return kOk;
    }
    float number = 0;
    if (const ZunResult read = toFloat(value, number); failed(read)) return read;
    (glyphs_->*row.setFloat)(number);
    return kOk;
  }
  int64_t number = 0;
  switch (index) {
    // setDisplayFaces has no result, so a value that is not a list is not refused: it turns the
    // faces off.
    case kDisplayFace: return setDisplayFaces(value), kOk;
    case kBevelType: {
      if (!value.isSymbol()) return kErrTypeMismatch;
      for (size_t type = 0; type < std::size(kBevelTypes); ++type) {
        if (symbolFor(kBevelTypes[type]) != value.symbol()) continue;
        glyphs_->SetBevelState(type != 0);
        // "round" stands at place 2, so the bevel goes on with kind 1. "none" only switches the
        // bevel off and leaves the engine's kind as it was.
        if (type != 0) glyphs_->SetBevelType(static_cast<uint32_t>(type - 1));
        return kOk;
      }
      return kErrTypeMismatch;
    }
    case kBevelFace: return kErrNotSupported;
    case kTunnelSteps:
    case kSmoothness:
      if (failed(toInteger(value, number))) return kErrTypeMismatch;
      if (index == kTunnelSteps) {
        // The clamp must come before the cast: -1 becomes 0 here, but cast directly it would
        // become 4294967295 steps.
        glyphs_->SetTunnelSteps(static_cast<uint32_t>(std::clamp<int64_t>(number, 0, UINT32_MAX)));
      } else {
        // The engine keeps the smoothness from 1 to 10, and refuses it while an outline is being drawn.
        glyphs_->SetSmoothness(static_cast<uint32_t>(std::clamp<int64_t>(number, 0, UINT32_MAX)));
      }
      return kOk;
    case kFrontFaceDirection:
    case kBackFaceDirection: {
      Symbol direction{};
      if (const ZunResult result = utils().ValueToSymbol(value, direction); failed(result)) return result;
      // There is no early exit and no error: a symbol that is not in kDirections leaves the facing
      // unchanged and still answers kOk.
      for (uint32_t code = 0; code < std::size(kDirections); ++code) {
        if (symbolFor(kDirections[code]) != direction) continue;
        index == kFrontFaceDirection ? glyphs_->SetFrontFaceDirection(code) : glyphs_->SetBackFaceDirection(code);
      }
      return kOk;
    }
    case kVertexList: return setVertexList(value);
    default: return kErrNoSuchProperty;
  }
}

// Works the list out from the engine's switches, always in the order front, back, tunnel, so it
// may differ from the list that a script set.
ZunResult CZun3dExtruder::displayFaces(ScriptValue& out) {
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  if (glyphs_->GetFrontFaceShowing()) lists().Append(out, symbolValue("front"));
  if (glyphs_->GetBackFaceShowing()) lists().Append(out, symbolValue("back"));
  // A tunnel of depth 0 is not listed even with the extruder switched on, so a script that sets
  // [#tunnel] before giving a depth does not read it back yet.
  if (glyphs_->GetTunnelDepth() != 0 && glyphs_->GetExtruderState()) lists().Append(out, symbolValue("tunnel"));
  return kOk;
}

// Sets the face, tunnel and tessellator switches and both facings from one list. Order and repeats
// in the list make no difference, since it is only searched for the three names.
void CZun3dExtruder::setDisplayFaces(const ScriptValue& value) {
  const int32_t count = lists().Count(value);
  // A negative count is taken as no list at all and leaves the same switches and facings as an
  // empty list does below.
  if (count < 0) {
    glyphs_->SetExtruderState(false);
    glyphs_->SetFrontFaceShowing(false);
    glyphs_->SetBackFaceShowing(false);
    glyphs_->SetTessellatorState(false);
    glyphs_->SetFrontFaceDirection(kBackDirection);
    glyphs_->SetBackFaceDirection(kBackDirection);
    return;
  }
  const auto has = [&](std::string_view name) {
    for (int32_t at = 1; at <= count; ++at) {
      ScriptValue item;
      // Items that cannot be read, are no symbols or have other names are passed over without an
      // error.
      if (!failed(lists().GetAt(value, at, item)) && item.isSymbol() && item.symbol() == symbolFor(name)) return true;
    }
    return false;
  };
  const bool front = has("front"), back = has("back"), tunnel = has("tunnel");
  // The front and the back share the tessellator, so it goes on if either is shown and goes off
  // only when neither is.
  if (front) glyphs_->SetTessellatorState(true);
  glyphs_->SetFrontFaceShowing(front);
  if (back) glyphs_->SetTessellatorState(true);
  glyphs_->SetBackFaceShowing(back);
  if (!front && !back) glyphs_->SetTessellatorState(false);
  glyphs_->SetExtruderState(tunnel);
  // Faces seen from both sides, unless a tunnel closes them; a single face with a tunnel leaves the other as it was.
  if (!front && !back) {
    glyphs_->SetFrontFaceDirection(kBackDirection);
    glyphs_->SetBackFaceDirection(kBackDirection);
  } else if (front && back) {
    // With front, back and tunnel all listed, both facings become 1 (back); without the tunnel
    // they become 2 (both).
    const uint32_t direction = tunnel ? kBackDirection : kBothDirection;
    glyphs_->SetFrontFaceDirection(direction);
    glyphs_->SetBackFaceDirection(direction);
  } else if (!tunnel) {
    glyphs_->SetFrontFaceDirection(kBothDirection);
    glyphs_->SetBackFaceDirection(kBothDirection);
  } else {
    front ? glyphs_->SetFrontFaceDirection(kBothDirection) : glyphs_->SetBackFaceDirection(kBothDirection);
  }
}

// Each item is a property list of a #vertex and perhaps #handle1 and #handle2, or #newCurve, which ends a path.
ZunResult CZun3dExtruder::drawVertexList(const ScriptValue& list) {
  // Draws all paths as one letter of one text. Each run of items between #newCurve marks is a
  // path: the first vertex moves the pen, and each later one adds a line or a curve. The answer is
  // the first failure, but what was drawn before it stays.
  const int32_t count = lists().Count(list);
  const ScriptValue vertexKey = symbolValue("vertex"), firstHandle = symbolValue("handle1"),
                    secondHandle = symbolValue("handle2");
  const Symbol newCurve = symbolFor("newCurve");
  const auto isBreak = [&](int32_t at) {
    ScriptValue item;
    return !failed(lists().GetAt(list, at, item)) && item.isSymbol() && item.symbol() == newCurve;
  };
  // Clears `out` first, so a missing optional handle reads as (0, 0). A missing or VOID #vertex is
  // kErrBadParam, and a value that is present but unreadable fails even when optional.
  const auto readKey = [&](int32_t at, const ScriptValue& key, Point& out, bool optional) {
    out = {};
    ScriptValue item, found;
    if (const ZunResult result = lists().GetAt(list, at, item); failed(result)) return result;
    if (failed(lists().GetProp(item, key, found)) || found.isVoid()) return optional ? kOk : kErrBadParam;
    return readPoint(found, out);
  };
  // The engine calls nest as text, letter, path. Each is closed below even after a failure, so a
  // bad item does not leave an outline open for the next drawing.
  glyphs_->StartGlyphString();
  glyphs_->StartGlyph();
  bool first = true;
  ZunResult result = kOk;
  for (int32_t at = 1; at <= count;) {
    // Marks at the start, at the end or in a row are skipped here, so they make no empty paths.
    if (isBreak(at)) {
      ++at;
      continue;
    }
    Point pen;
    if (failed(result = readKey(at, vertexKey, pen, false))) break;
    glyphs_->StartPath();
    glyphs_->MoveTo(pen.x, pen.y, first);
    first = !first;
    int32_t next = at + 1;
    for (; next <= count && !isBreak(next); ++next) {
      Point vertex, handle1, handle2;
      // A segment takes #handle1 from the vertex it leaves and #handle2 from the vertex it
      // reaches, hence `next - 1` for the first.
      if (failed(result = readKey(next, vertexKey, vertex, false)) ||
          failed(result = readKey(next - 1, firstHandle, handle1, true)) ||
          failed(result = readKey(next, secondHandle, handle2, true))) {
        break;
      }
      // Without handles at either end the segment is straight. One handle is enough for a curve,
      // and the missing one then falls on its own vertex.
      if (handle1.x == 0 && handle1.y == 0 && handle2.x == 0 && handle2.y == 0) {
        glyphs_->LineTo(vertex.x, vertex.y);
      } else {
        // Handles are offsets from their vertices, while the engine wants absolute points. From
        // (0, 0) with handle1 (10, 0) to (100, 50) with handle2 (-10, 0), the control points are
        // (10, 0) and (90, 50).
        const QLXCurve curve{pen.x + handle1.x,    pen.y + handle1.y, vertex.x + handle2.x,
                             vertex.y + handle2.y, vertex.x,          vertex.y};
        glyphs_->CurveTo(curve);
      }
      // The next segment starts here; without this its first control point would be measured from
      // the start of the path.
      pen = vertex;
    }
    // Comes before the failure test so that a path cut short is still ended.
    glyphs_->EndPath();
    if (failed(result)) break;
    // `next` is at a mark or just past the list, so the outer loop goes on without reading an item
    // twice.
    at = next;
  }
  glyphs_->EndGlyph(0, 0);
  glyphs_->EndGlyphString();
  return result;
}

ZunResult CZun3dExtruder::setVertexList(const ScriptValue& value) {
  // None is refused before drawing, so a script cannot clear the list this way, and the present
  // outline stays.
  if (value.isNone()) return kErrBadParam;
  // A list that cannot be read to its end draws as far as it goes.
  drawVertexList(value);
  // The whole list is kept even if drawing stopped early: with a bad third item, the outline holds
  // the first two vertices, yet the property reads back all items.
  vertexList_ = value;
  return kOk;
}

// Answers a list of two vectors, the lowest corner and then the highest, with the engine's doubles
// narrowed to floats.
ZunResult CZun3dExtruder::bounds(ScriptValue& out) {
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  QLXPoint3d low{}, high{};
  glyphs_->GetBounds(&low, &high);
  ScriptValue minimum, maximum;
  const MmVector lowVector{static_cast<float>(low.x), static_cast<float>(low.y), static_cast<float>(low.z), 0};
  const MmVector highVector{static_cast<float>(high.x), static_cast<float>(high.y), static_cast<float>(high.z), 0};
  if (const ZunResult result = vectors->VectorToValue(lowVector, minimum); failed(result)) return result;
  if (const ZunResult result = vectors->VectorToValue(highVector, maximum); failed(result)) return result;
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  lists().Append(out, minimum);
  return lists().Append(out, maximum);
}

ZunResult CZun3dExtruder::CallMethod(ZunMmCallInfo& call) {
  const int32_t method = CommonMethodIndex(kind(), call.method);
  // Common methods go on before the alive test, so the shared code decides what they answer once
  // the extruder is gone.
  if (method <= kLastCommonGeneratorMethod) return CallGeneratorCommonMethod(callback(), *this, kind(), call);
  if (!alive()) return GoneMethod(kind(), call);
  // The first argument is the object that was called, so counts leave it out and argument(n) reads
  // place n + 1. The test for empty keeps the unsigned subtraction from wrapping round.
  const size_t count = call.args.empty() ? 0 : call.args.size() - 1;
  const auto argument = [&](size_t n) -> const ScriptValue& { return call.args[n + 1]; };
  // Methods that answer nothing give VOID; only getBounds and dbgPropList put something else here.
  call.result = ScriptValue::makeVoid();
  Point points[3];
  switch (method) {
    case kStartPath:
    case kEndPath:
    case kStartCompositePath:
    case kStartCompositeElement:
    case kEndCompositePath:
    case kGetBounds: {
      // These methods take no arguments at all, while those below check a minimum and ignore any
      // extra ones.
      if (count != 0) return kErrArgumentCount;
      switch (method) {
        case kStartPath: {
          const ZunResult result = MapEngineResult(glyphs_->StartPath());
          if (failed(result)) call.failure = "startPath begins a path within a letter: after startCompositeElement";
          return result;
        }
        case kEndPath: return glyphs_->EndPath(), kOk;
        case kStartCompositePath: return glyphs_->StartGlyphString(), kOk;
        case kStartCompositeElement: {
          const QLXRESULT started = glyphs_->StartGlyph();
          // Tested ahead of the general failure so that a full text gets the message about its
          // limit, and not the one about a missing startCompositePath.
          if (started == qlx::kOutOfRange) {
            call.failure = fmt::format("startCompositeElement begins letter {} of a text, which holds at most {}",
                                       kQlxMaxGlyphs + 1, kQlxMaxGlyphs);
          } else if (qlxFailed(started)) {
            call.failure = "startCompositeElement begins a letter within a text: after startCompositePath";
          }
          return MapEngineResult(started);
        }
        case kEndCompositePath: return glyphs_->EndGlyphString(), kOk;
        default: return bounds(call.result);
      }
    }
    case kMoveTo: {
      if (count < 2) return kErrArguments5;
      if (const ZunResult result = readPoint(argument(0), points[0]); failed(result)) return result;
      int64_t flag = 0;
      // A second argument that is no integer counts as 0 and does not fail the call.
      if (failed(toInteger(argument(1), flag))) flag = 0;
      // Only the lowest byte counts: 1 and 257 are true, 256 is false.
      glyphs_->MoveTo(points[0].x, points[0].y, (flag & 0xff) != 0);
      return kOk;
    }
    case kLineTo:
    case kEndCompositeElement: {
      if (count < 1) return kErrArguments5;
      if (const ZunResult result = readPoint(argument(0), points[0]); failed(result)) return result;
      method == kLineTo ? glyphs_->LineTo(points[0].x, points[0].y) : glyphs_->EndGlyph(points[0].x, points[0].y);
      return kOk;
    }
    case kCurveTo: {
      if (count < 3) return kErrArguments5;
      // All three points are read before the engine is called, so a bad one leaves the path as it
      // was.
      for (size_t n = 0; n < 3; ++n) {
        if (const ZunResult result = readPoint(argument(n), points[n]); failed(result)) return result;
      }
      // The order is first control point, second control point, end. These are absolute points,
      // unlike the handles of a vertexList, which are offsets.
      glyphs_->CurveTo({points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y});
      return kOk;
    }
    case kDbgPropList: {
      if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
      // Lists the shared properties as well, since indexes start at 0 there. It leaves out
      // bevelFace, which answers kErrNotSupported when read, and stops before vertexList.
      for (int32_t index = 0; index < kVertexList; ++index) {
        if (index != kBevelFace) lists().Append(call.result, PropertySymbol(kind(), index));
      }
      return kOk;
    }
    default: return kErrNoSuchMethod;
  }
}

// What the modifier manager needs for this type: making a new engine object, telling whether an
// object is of the type, and wrapping one for scripts.
struct ExtruderKind {
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<Glyphs>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<Glyphs*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* glyphs = dynamic_cast<Glyphs*>(&object);
    // The type is tested here again, so an object of another type gives an error and leaves `out`
    // untouched.
    if (!glyphs) return kErrNotSupported;
    out = makeRef<CZun3dExtruder>(world, *glyphs);
    return kOk;
  }
};

}  // namespace

// The manager gets to know the type "extruder" only through this call; nothing here makes it by
// itself.
void RegisterExtruderKind() {
  CZun3dModifierMgr::Get().registerKind("extruder",
                                        {&ExtruderKind::make, &ExtruderKind::answers, &ExtruderKind::wrapper});
}

}  // namespace ruvi
