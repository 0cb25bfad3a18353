/*
 * Gives scripts the properties of four shapes through one class template steered by constant
 * tables. A property index reaches getOwn or setOwn, row finds its table entry, and the entry's
 * Check decides the conversion, the range test and whether the engine's answer counts. A refused
 * value leaves a sentence in refused_, which FailureText hands out once. Switches also move the
 * shader lists by part number, so the property tables and the part lists must agree. PrimitiveKind
 * binds an engine class to its tables for the modifier manager.
 */
#include "3d/script/resources/primitive_wrappers.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/resources/shader_list_remap.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// How a property's value is checked and how the engine's answer reaches the script. A count is refused, and the old
// one kept, when the shape's meshes would need more vertices than a mesh addresses, as the build would make nothing.
enum class Check : uint8_t {
  Size,          // not below 0; the engine's answer is not passed on
  PositiveSize,  // above 0; the engine's answer is not passed on
  Angle,         // degrees from 0 to 360; the engine may refuse the value
  Count,         // at least the row's minimum; the engine may refuse the value
  FixedCount,    // at least the row's minimum; the engine's answer is not passed on
  Switch,        // a flag
};

// A row fills one getter and setter pair, and the pair must suit its check: floats for sizes and
// angles, counts for the two count checks, switches for Switch. setOwn calls through the pointer
// without testing it, so a row with the wrong pair would call through a null member pointer.
template <class Engine>
struct PrimitiveProperty {
  int32_t index;
  Check check;
  float (Engine::*getFloat)() const = nullptr;
  QLXRESULT (Engine::*setFloat)(float) = nullptr;
  uint32_t (Engine::*getCount)() const = nullptr;
  QLXRESULT (Engine::*setCount)(uint32_t) = nullptr;
  bool (Engine::*getSwitch)() const = nullptr;
  QLXRESULT (Engine::*setSwitch)(bool) = nullptr;
  // Signed and 64 bits wide like the number it is compared with, so a script's -1 is below a
  // minimum of 0 instead of turning into a huge unsigned value.
  int64_t minimum = 0;
  uint32_t part = 0;  // a switch's place among the shape's meshes
};

// The switches of a shape's parts in mesh order; a part without one is always there.
template <class Engine>
using PartSwitch = bool (Engine::*)() const;

// The box has the longest part list, with six. A shape with more parts would have its list cut in
// remapShaderLists unless this grows too.
constexpr size_t kMostParts = 6;

// A value the engine refuses is out of range; any other refusal is one the script cannot mend.
ZunResult engineAnswer(QLXRESULT result) {
  if (!qlxFailed(result)) return kOk;
  return result == qlx::kOutOfRange ? kErrOutOfRange : kErr3dSettingRefused;
}

template <class Engine>
class CZun3dPrimitive final : public CZun3dGenerator {
 public:
  using Table = std::span<const PrimitiveProperty<Engine>>;
  using Parts = std::span<const PartSwitch<Engine>>;
  // Table and parts are views and copy nothing, so the arrays behind them must outlive the
  // wrapper; the constant tables of this file do.
  CZun3dPrimitive(CZun3dWorld& world, Engine& engine, const GeneratorClass& kind, Table table, Parts parts)
      : CZun3dGenerator(world, engine, kind), shape_(&engine), table_(table), parts_(parts) {}

  void detach() override {
    shape_ = nullptr;
    CZun3dGenerator::detach();
  }

 protected:
  bool rebind(QLXModifier& replacement) override {
    Engine* const shape = dynamic_cast<Engine*>(&replacement);
    // On a class mismatch the old shape stays. The tables need no change, since their rows hold
    // member pointers and not pointers into one object.
    if (shape) shape_ = shape;
    return shape != nullptr;
  }

 private:
  const PrimitiveProperty<Engine>* row(int32_t index) const {
    for (const auto& property : table_) {
      // Matched by the row's index and not by its position: property 3 is the first row of each
      // table.
      if (property.index == index) return &property;
    }
    return nullptr;
  }

  ZunResult getOwn(int32_t index, ScriptValue& out) override {
    const PrimitiveProperty<Engine>* property = row(index);
    if (!property) return kErrNoSuchProperty;
    // A row fills one getter, so one of these three tests holds and sets the value.
    if (property->getFloat) out = static_cast<double>((shape_->*property->getFloat)());
    // Widened to a signed 64-bit number so that a count above 2147483647 does not turn negative.
    if (property->getCount) out = static_cast<int64_t>((shape_->*property->getCount)());
    if (property->getSwitch) out = (shape_->*property->getSwitch)() ? 1 : 0;
    return kOk;
  }

  ZunResult setOwn(int32_t index, const ScriptValue& value) override {
    const PrimitiveProperty<Engine>* property = row(index);
    if (!property) return kErrNoSuchProperty;
    switch (property->check) {
      case Check::Size:
      case Check::PositiveSize:
      case Check::Angle: {
        float number = 0;
        if (const ZunResult result = toFloat(value, number); failed(result)) return result;
        // Each test is the accepted range turned round, so that NaN is refused: NaN >= 0 is false
        // and its negation true, while a test for number < 0 would let it through. 0 passes as a
        // Size but not as a PositiveSize, and an Angle takes both 0 and 360.
        const bool refused = property->check == Check::Size           ? !(number >= 0)
                             : property->check == Check::PositiveSize ? !(number > 0)
                                                                      : !(number >= 0 && number <= 360);
        if (refused) {
          refuse(index, value,
                 property->check == Check::Size           ? "a size from 0"
                 : property->check == Check::PositiveSize ? "a size above 0"
                                                          : "an angle from 0 to 360 degrees");
          return kErrOutOfRange;
        }
        const QLXRESULT result = (shape_->*property->setFloat)(number);
        return property->check == Check::Angle ? engineAnswer(result) : kOk;
      }
      case Check::Count:
      case Check::FixedCount: {
        int64_t count = 0;
        if (const ZunResult result = toInteger(value, count); failed(result)) return result;
        // Tested in 64 bits before the cast below, which would turn 4294967296 into 0.
        if (count < property->minimum || count > INT64_C(0xffffffff)) {
          refuse(index, value, fmt::format("a count from {}", property->minimum));
          return kErrOutOfRange;
        }
        // The count and both segment numbers are read before the new count is tried, because
        // undoing it needs all three.
        const uint32_t before = (shape_->*property->getCount)();
        const uint32_t sweep = shape_->shape().sweepSegments, profile = shape_->shape().profileSegments;
        const QLXRESULT result = (shape_->*property->setCount)(static_cast<uint32_t>(count));
        // Whether the shape fits can only be asked once it has the new count, so the count is set
        // first and taken back if need be. With 20 before and a new count that does not fit, the
        // shape returns to 20 and the script gets kErrOutOfRange.
        if (!qlxFailed(result) && !shape_->shape().FitsInMeshes()) {
          (shape_->*property->setCount)(before);
          // Comes after the count is put back, so that the saved segment numbers are the last ones
          // written.
          shape_->restoreSegments(sweep, profile);
          refuse(index, value, "more than the meshes of the shape can hold");
          return kErrOutOfRange;
        }
        if (property->check != Check::Count) return kOk;
        const ZunResult answer = engineAnswer(result);
        // Only an out-of-range answer gets words here; kErr3dSettingRefused is left to the base's
        // text.
        if (answer == kErrOutOfRange) refuse(index, value, "which the shape cannot be built with");
        return answer;
      }
      case Check::Switch: {
        int64_t flag = 0;
        if (const ZunResult result = toInteger(value, flag); failed(result)) return result;
        const bool on = ScriptFlag(flag);
        // Without this return, setting a switch to the state it already has would move the shader
        // lists again for a part that did not change.
        if (on == (shape_->*property->getSwitch)()) return kOk;
        // Switched on, the part is there while the lists move; switched off, it is still there.
        if (on) {
          (shape_->*property->setSwitch)(true);
          return remapShaderLists(property->part, true);
        }
        // The lists move first, so if that fails the part stays switched on.
        if (const ZunResult result = remapShaderLists(property->part, false); failed(result)) return result;
        (shape_->*property->setSwitch)(false);
        return kOk;
      }
    }
    // Every case above returns, so this is reached only by a check that is none of the
    // enumerators.
    return kErrNoSuchProperty;
  }

  // A size or an angle outside what the shape takes is named with the value, as the other objects of a world name
  // what they refuse.
  void refuse(int32_t index, const ScriptValue& value, std::string_view takes) {
    // The sentence is made at the moment of refusal because FailureText is not given the refused
    // value.
    std::string name;
    getName(name);
    refused_ = fmt::format("The {} \"{}\" refuses {} for its {}, {}", sym_GetName(KindSymbol(kind())), name,
                           ValueWords(value), sym_GetName(PropertySymbol(kind(), index)), takes);
  }
  std::string FailureText(ZunResult result, Symbol name) override {
    // Emptied as it is read, so the words serve one failure. A value that could not be converted
    // at all leaves none, and the base's text is used.
    std::string refused = std::exchange(refused_, {});
    return refused.empty() ? CZun3dGenerator::FailureText(result, name) : refused;
  }

  ZunResult remapShaderLists(uint32_t part, bool on) {
    // The flags are read from the shape as it stands, which is why setOwn calls this while the
    // part in question is on. For a box whose left face alone is off, switching it on first sets
    // the face, so all six flags are true and part is 3; switching it off again passes the same
    // flags with on false.
    bool partsOn[kMostParts] = {};
    const size_t parts = std::min(parts_.size(), kMostParts);
    // The null test comes first, since a part without a switch has no getter to call; such a part
    // counts as there.
    for (size_t index = 0; index < parts; ++index) partsOn[index] = !parts_[index] || (shape_->*parts_[index])();
    // Only the shape's own parts are passed on: three for a cylinder, not all six places of the
    // array.
    return RemapShaderLists(*engine(), std::span<const bool>(partsOn, parts), part, on);
  }

  // The same object the base holds, under its full type; null after detach, so getOwn and setOwn
  // may run only while the wrapper is attached.
  Engine* shape_;
  Table table_;
  Parts parts_;
  std::string refused_;  // the words for the set just refused
};

using Sphere = CQLXSphereGenerator;
using Box = CQLXBoxGenerator;
using Cylinder = CQLXCylinderGenerator;
using Plane = CQLXPlaneGenerator;

// A row's index must be the one PropertySymbol knows the property by, because refuse takes the
// name for its message from there.
constexpr PrimitiveProperty<Sphere> kSphereProperties[] = {
    // A sphere of no radius has no surface to build.
    {.index = 3, .check = Check::PositiveSize, .getFloat = &Sphere::GetRadius, .setFloat = &Sphere::SetRadius},
    {.index = 4, .check = Check::Angle, .getFloat = &Sphere::GetStartAngle, .setFloat = &Sphere::SetStartAngle},
    {.index = 5, .check = Check::Angle, .getFloat = &Sphere::GetEndAngle, .setFloat = &Sphere::SetEndAngle},
    {.index = 6,
     .check = Check::Count,
     .getCount = &Sphere::GetResolution,
     .setCount = &Sphere::SetResolution,
     .minimum = 0},
};

// A switch's part is the place of its getter in kBoxParts, which differs from the order of the
// properties: top is property 3 but part 4, and kBoxParts[4] is GetTop. The vertex counts start at
// 2, one for each end of an edge.
constexpr PrimitiveProperty<Box> kBoxProperties[] = {
    {.index = 3, .check = Check::Switch, .getSwitch = &Box::GetTop, .setSwitch = &Box::SetTop, .part = 4},
    {.index = 4, .check = Check::Switch, .getSwitch = &Box::GetBottom, .setSwitch = &Box::SetBottom, .part = 5},
    {.index = 5, .check = Check::Switch, .getSwitch = &Box::GetFront, .setSwitch = &Box::SetFront, .part = 0},
    {.index = 6, .check = Check::Switch, .getSwitch = &Box::GetBack, .setSwitch = &Box::SetBack, .part = 2},
    {.index = 7, .check = Check::Switch, .getSwitch = &Box::GetLeft, .setSwitch = &Box::SetLeft, .part = 3},
    {.index = 8, .check = Check::Switch, .getSwitch = &Box::GetRight, .setSwitch = &Box::SetRight, .part = 1},
    {.index = 9, .check = Check::Size, .getFloat = &Box::GetHeight, .setFloat = &Box::SetHeight},
    {.index = 10, .check = Check::Size, .getFloat = &Box::GetWidth, .setFloat = &Box::SetWidth},
    {.index = 11, .check = Check::Size, .getFloat = &Box::GetLength, .setFloat = &Box::SetLength},
    {.index = 12,
     .check = Check::Count,
     .getCount = &Box::GetHeightVertices,
     .setCount = &Box::SetHeightVertices,
     .minimum = 2},
    {.index = 13,
     .check = Check::Count,
     .getCount = &Box::GetLengthVertices,
     .setCount = &Box::SetLengthVertices,
     .minimum = 2},
    {.index = 14,
     .check = Check::Count,
     .getCount = &Box::GetWidthVertices,
     .setCount = &Box::SetWidthVertices,
     .minimum = 2},
};

// Both radii are plain sizes, so 0 is accepted and brings that end to a point. The caps are parts
// 1 and 2, after the part that has no switch.
constexpr PrimitiveProperty<Cylinder> kCylinderProperties[] = {
    {.index = 3, .check = Check::Size, .getFloat = &Cylinder::GetTopRadius, .setFloat = &Cylinder::SetTopRadius},
    {.index = 4, .check = Check::Size, .getFloat = &Cylinder::GetBottomRadius, .setFloat = &Cylinder::SetBottomRadius},
    {.index = 5, .check = Check::Size, .getFloat = &Cylinder::GetHeight, .setFloat = &Cylinder::SetHeight},
    {.index = 6, .check = Check::Angle, .getFloat = &Cylinder::GetStartAngle, .setFloat = &Cylinder::SetStartAngle},
    {.index = 7, .check = Check::Angle, .getFloat = &Cylinder::GetEndAngle, .setFloat = &Cylinder::SetEndAngle},
    {.index = 8,
     .check = Check::Switch,
     .getSwitch = &Cylinder::GetTopCap,
     .setSwitch = &Cylinder::SetTopCap,
     .part = 1},
    {.index = 9,
     .check = Check::Switch,
     .getSwitch = &Cylinder::GetBottomCap,
     .setSwitch = &Cylinder::SetBottomCap,
     .part = 2},
    {.index = 10,
     .check = Check::Count,
     .getCount = &Cylinder::GetNumSegments,
     .setCount = &Cylinder::SetNumSegments,
     .minimum = 1},
    {.index = 11,
     .check = Check::Count,
     .getCount = &Cylinder::GetResolution,
     .setCount = &Cylinder::SetResolution,
     .minimum = 1},
};

// The vertex counts still pass the minimum and the mesh limit in setOwn; FixedCount only drops the
// engine's own refusal.
constexpr PrimitiveProperty<Plane> kPlaneProperties[] = {
    {.index = 3, .check = Check::PositiveSize, .getFloat = &Plane::GetLength, .setFloat = &Plane::SetLength},
    {.index = 4, .check = Check::PositiveSize, .getFloat = &Plane::GetWidth, .setFloat = &Plane::SetWidth},
    {.index = 5,
     .check = Check::FixedCount,
     .getCount = &Plane::GetLengthVertices,
     .setCount = &Plane::SetLengthVertices,
     .minimum = 2},
    {.index = 6,
     .check = Check::FixedCount,
     .getCount = &Plane::GetWidthVertices,
     .setCount = &Plane::SetWidthVertices,
     .minimum = 2},
};

// No sphere property is a switch, so this list is not consulted when one is set; the null entry
// stands for the single part.
constexpr PartSwitch<Sphere> kSphereParts[] = {nullptr};
// Must stay in mesh order, as the part numbers in kBoxProperties count along it.
constexpr PartSwitch<Box> kBoxParts[] = {&Box::GetFront, &Box::GetRight, &Box::GetBack,
                                         &Box::GetLeft,  &Box::GetTop,   &Box::GetBottom};
// The leading null keeps the caps at places 1 and 2; without it their part numbers would each
// point one too far.
constexpr PartSwitch<Cylinder> kCylinderParts[] = {nullptr, &Cylinder::GetTopCap, &Cylinder::GetBottomCap};
constexpr PartSwitch<Plane> kPlaneParts[] = {nullptr};

// The constants that #type answers.
constexpr int32_t kSphereType = 60, kCylinderType = 61, kBoxType = 62, kPlaneType = 63;

// The class, table and parts are template arguments, so the three functions need no state and can
// be handed over as plain function pointers. Taking the arrays by reference keeps their lengths,
// from which the spans are made.
template <class Engine, const GeneratorClass& kClass, const auto& kTable, const auto& kParts>
struct PrimitiveKind {
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<Engine>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<Engine*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    // An object of another class is refused before out is touched.
    Engine* engine = dynamic_cast<Engine*>(&object);
    if (!engine) return kErrNotSupported;
    out = makeRef<CZun3dPrimitive<Engine>>(world, *engine, kClass, std::span(kTable), std::span(kParts));
    return kOk;
  }
  static constexpr EngineKindHooks hooks{&make, &answers, &wrapper};
};

constexpr GeneratorClass kSphereClass{Kind3d::Sphere, kSphereType, "sphere"};
constexpr GeneratorClass kBoxClass{Kind3d::Box, kBoxType, "box"};
constexpr GeneratorClass kCylinderClass{Kind3d::Cylinder, kCylinderType, "cylinder"};
constexpr GeneratorClass kPlaneClass{Kind3d::Plane, kPlaneType, "plane"};

}  // namespace

void RegisterPrimitiveKinds() {
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  // The compiler rejects a table or part list of another shape, but not another shape's
  // GeneratorClass, so the class argument needs care when a line is copied.
  manager.registerKind("sphere", PrimitiveKind<Sphere, kSphereClass, kSphereProperties, kSphereParts>::hooks);
  manager.registerKind("box", PrimitiveKind<Box, kBoxClass, kBoxProperties, kBoxParts>::hooks);
  manager.registerKind("cylinder", PrimitiveKind<Cylinder, kCylinderClass, kCylinderProperties, kCylinderParts>::hooks);
  manager.registerKind("plane", PrimitiveKind<Plane, kPlaneClass, kPlaneProperties, kPlaneParts>::hooks);
}

}  // namespace ruvi
