/*
 * Holds a script's vector as an object around a ScriptVector and answers its messages, properties
 * and operators. Messages and properties go through two constant tables to free functions that
 * take the components by reference, so setters and `normalize` change the object in place, while
 * arithmetic builds new objects through val_NewVector. Modules reach the same components through
 * the pointer from val_ToVector. The memory of deleted vectors is kept per thread and used again
 * for new ones.
 */
#include "script/values/vector.h"

#include <array>
#include <cmath>
#include <new>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "platform/system/random.h"
#include "script/modules/module_value.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kOpeningText = 2267;
constexpr int kClosingText = 2270;

// Components that differ by less than this compare as equal: 1 and 1.00005 do, 1 and 1.001 do not.
constexpr double kTolerance = 0.0001;
// 180 / pi, rounded to single precision.
constexpr double kDegreesPerRadian = 57.295780181884766;
constexpr double kStraightAngle = 180;

using Component = float ScriptVector::*;
// In index order, x at 0. The fourth component is left out, so indexing, comparison and arithmetic
// pass it by.
constexpr Component kComponents[] = {&ScriptVector::x, &ScriptVector::y, &ScriptVector::z};

// Must stay final: val_ToVector compares the exact type, and a derived class would no longer be
// taken for a vector.
class VectorObject final : public ValueObject {
 public:
  explicit VectorObject(const ScriptVector& components) : vector(components) {}

  // Lists of vectors come and go by the thousand as modules read and set them: blocks of vectors that went are kept
  // for those that come, up to a bound.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  Symbol ilk(VmContext&) const override { return sym::vector; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  void writeText(VmContext& vm, std::string& out) const override;

  // val_ToVector hands out this field's address, which holds only as long as the object lives.
  ScriptVector vector;
};

// A sanitiser build leaves every block to the allocator, which so sees each use after the end of a vector.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kKeptVectorBlocks = 0;
#else
// Counted per thread. The list of pointers alone takes 128 KiB where a pointer has 8 bytes.
constexpr size_t kKeptVectorBlocks = 16384;
#endif

// Owns raw memory in which no object lives any more. A copy would free each block twice, hence the
// deleted copy operations.
struct KeptVectorBlocks {
  KeptVectorBlocks() = default;
  KeptVectorBlocks(const KeptVectorBlocks&) = delete;
  KeptVectorBlocks& operator=(const KeptVectorBlocks&) = delete;
  ~KeptVectorBlocks() {
    for (void* block : blocks) ::operator delete(block);
  }
  std::vector<void*> blocks;
};

// One list per thread needs no lock. A block may join the list of another thread than the one that
// allocated it, since they all come from the global allocator.
thread_local KeptVectorBlocks keptVectorBlocks;

void* VectorObject::operator new(size_t size) {
  std::vector<void*>& kept = keptVectorBlocks.blocks;
  // The size test mirrors the one in operator delete: just blocks of exactly this size enter the
  // list, so whatever is taken from it fits.
  if (size != sizeof(VectorObject) || kept.empty()) return ::operator new(size);
  void* block = kept.back();
  kept.pop_back();
  return block;
}

void VectorObject::operator delete(void* block, size_t size) {
  std::vector<void*>& kept = keptVectorBlocks.blocks;
  // With a bound of 0 this holds for every block, and nothing is kept.
  if (size != sizeof(VectorObject) || kept.size() >= kKeptVectorBlocks) return ::operator delete(block);
  // Room for the whole bound at once, so that keeping a block never allocates; without it the block goes back.
  if (kept.capacity() < kKeptVectorBlocks) {
    // A deallocation function is noexcept, so an exception that left it would end the program.
    try {
      kept.reserve(kKeptVectorBlocks);
    } catch (const std::bad_alloc&) {
      return ::operator delete(block);
    }
  }
  kept.push_back(block);
}

// Any operator but Mul, Add and Sub divides, so callers must sort out the others first. The
// result's w is the default 1, whatever the operands hold.
ScriptVector perComponent(const ScriptVector& a, Opcode op, const ScriptVector& b) {
  ScriptVector result;
  for (const Component c : kComponents) {
    result.*c = op == Opcode::Mul   ? a.*c * b.*c
                : op == Opcode::Add ? a.*c + b.*c
                : op == Opcode::Sub ? a.*c - b.*c
                                    : a.*c / b.*c;
  }
  return result;
}

float dot(const ScriptVector& a, const ScriptVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float lengthOf(const ScriptVector& v) { return std::sqrt(dot(v, v)); }
float distance(const ScriptVector& a, const ScriptVector& b) { return lengthOf(perComponent(b, Opcode::Sub, a)); }

// A vector of length 0 comes back unchanged, as dividing would make its components NaN. Otherwise
// (3, 0, 4), of length 5, gives (0.6, 0, 0.8), and w is kept.
ScriptVector normalized(const ScriptVector& v) {
  const float length = lengthOf(v);
  return length == 0 ? v : ScriptVector{v.x / length, v.y / length, v.z / length, v.w};
}

// In double precision: in single precision a vector's cosine with itself comes out a little below 1, which would
// give it an angle of some hundredths of a degree.
float angleBetween(const ScriptVector& a, const ScriptVector& b) {
  const auto unit = [](const ScriptVector& v) {
    const std::array<double, 3> c{v.x, v.y, v.z};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // A zero vector stays zero, so its cosine with any finite vector is 0 and the angle 90.
    return length == 0 ? c : std::array{c[0] / length, c[1] / length, c[2] / length};
  };
  const auto p = unit(a), q = unit(b);
  const double cosine = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
  // Rounding can carry the cosine just past 1 or -1, where acos gives NaN; the ends are therefore
  // answered directly.
  return static_cast<float>(cosine >= 1 ? 0 : cosine <= -1 ? kStraightAngle : std::acos(cosine) * kDegreesPerRadian);
}

// The first component that differs decides: (1, 2, 3) against (1.00005, 5, 0) passes over x and
// gives -1 for y. Since near values count as equal, equality does not chain: 0 equals 0.00006 and
// that equals 0.00012, but 0 does not equal 0.00012.
int compareVectors(const ScriptVector& a, const ScriptVector& b) {
  for (const Component c : kComponents) {
    // Negated so that a NaN counts as a difference; `>=` would let it pass as equal.
    if (!(std::abs(a.*c - b.*c) < kTolerance)) return a.*c < b.*c ? -1 : 1;
  }
  return 0;
}

// The component is a template argument, so that each instance is a plain function that a table row
// can point to.
template <Component component>
ScriptValue getComponent(VmContext&, ScriptVector& vector) {
  return vector.*component;
}

void storeComponent(VmContext& vm, float& component, const ScriptValue& value) {
  // A value that yields no number leaves the component as it was.
  component = static_cast<float>(val_ToFloatOrError(vm, value).value_or(component));
}

template <Component component>
void setComponent(VmContext& vm, ScriptVector& vector, const ScriptValue& value) {
  storeComponent(vm, vector.*component, value);
}

ScriptValue getLength(VmContext&, ScriptVector& vector) { return lengthOf(vector); }

// The length is computed from the components, so its two names have no setter. There is no row for
// w, which keeps it from scripts.
constexpr PropertyRow<ScriptVector> kVectorProperties[] = {
    {sym::x, getComponent<&ScriptVector::x>, setComponent<&ScriptVector::x>},
    {sym::y, getComponent<&ScriptVector::y>, setComponent<&ScriptVector::y>},
    {sym::z, getComponent<&ScriptVector::z>, setComponent<&ScriptVector::z>},
    {sym::magnitude, getLength, nullptr},
    {sym::length, getLength, nullptr},
};

// Arguments count from the receiver, which is the first: the index is number 2, and setAt finds
// its new value at 3. The index that comes back subscripts kComponents directly, so it counts from
// 0.
ScriptValue getAt(ScriptVector& vector, ScriptCall& call) {
  const auto index = indexArgument(call, 2, std::size(kComponents));
  return index ? ScriptValue(vector.*kComponents[*index]) : ScriptValue();
}

ScriptValue setAt(ScriptVector& vector, ScriptCall& call) {
  if (const auto index = indexArgument(call, 2, std::size(kComponents))) {
    storeComponent(call.vm, vector.*kComponents[*index], call[3]);
  }
  return 0;
}

ScriptValue getProp(ScriptVector& vector, ScriptCall& call) {
  ScriptValue value;
  // An unknown name declines the call, but a read that failed must not: its error is already
  // noted.
  return readProperty(kVectorProperties, vector, call.vm, call.symbol(2), value) || call.failed() ? value
                                                                                                  : call.decline();
}

ScriptValue setProp(ScriptVector& vector, ScriptCall& call) {
  return writeProperty(kVectorProperties, vector, call.vm, call.symbol(2), call[3]) || call.failed() ? ScriptValue(0)
                                                                                                     : call.decline();
}

ScriptValue length(ScriptVector& vector, ScriptCall& call) { return getLength(call.vm, vector); }
ScriptValue duplicate(ScriptVector& vector, ScriptCall&) { return val_NewVector(vector); }
ScriptValue getNormalized(ScriptVector& vector, ScriptCall&) { return val_NewVector(normalized(vector)); }

// Changes the receiver itself and answers 0; getNormalized leaves the receiver alone and answers a
// new vector.
ScriptValue normalize(ScriptVector& vector, ScriptCall&) {
  vector = normalized(vector);
  return 0;
}

// Turns a function of two vectors into a method; an argument that is not a vector declines the
// call.
template <auto measure>
ScriptValue measureWith(ScriptVector& vector, ScriptCall& call) {
  const ScriptVector* other = val_ToVector(call[2]);
  return other ? measure(vector, *other) : call.decline();
}

// The order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped gives (0, 0, -1).
// Unlike the other results, this one has a w of 0.
ScriptValue cross(ScriptVector& a, ScriptCall& call) {
  const ScriptVector* b = val_ToVector(call[2]);
  if (!b) return call.decline();
  return val_NewVector({a.y * b->z - a.z * b->y, a.z * b->x - a.x * b->z, a.x * b->y - a.y * b->x, 0});
}

// Declines a call with any other number of arguments after the receiver.
template <int arguments, auto method>
ScriptValue taking(ScriptVector& vector, ScriptCall& call) {
  // The count includes the receiver, so taking<1> wants a count of 2.
  return call.count() == arguments + 1 ? method(vector, call) : call.decline();
}

constexpr MethodRow<ScriptVector> kVectorMethods[] = {
    {sym::getAt, taking<1, getAt>},
    {sym::setAt, taking<2, setAt>},
    {sym::getProp, getProp, 2},
    {sym::setProp, setProp, 3},
    {sym::ilk, ilkMethod<ScriptVector>},
    {sym::length, taking<0, length>},
    {sym::duplicate, taking<0, duplicate>},
    {sym::normalize, taking<0, normalize>},
    {sym::getNormalized, taking<0, getNormalized>},
    {sym::angleBetween, taking<1, measureWith<angleBetween>>},
    {sym::distanceTo, taking<1, measureWith<distance>>},
    {sym::dot, taking<1, measureWith<dot>>},
    {sym::dotProduct, taking<1, measureWith<dot>>},
    {sym::cross, taking<1, cross>},
    {sym::crossProduct, taking<1, cross>},
    {sym::perpendicularTo, taking<1, cross>},
};

// Two vectors multiply to a number, their dot product: (1, 2, 3) * (4, 5, 6) is 32. Division is
// left unanswered.
OperatorResult withVector(const ScriptVector& a, Opcode op, const ScriptVector& b) {
  if (isComparison(op)) return comparisonResult(op, compareVectors(a, b));
  if (op == Opcode::Mul) return dot(a, b);
  if (op == Opcode::Add || op == Opcode::Sub) return val_NewVector(perComponent(a, op, b));
  return std::nullopt;
}

OperatorResult withNumber(VmContext& vm, const ScriptVector& vector, bool vectorIsLeft, Opcode op, float number) {
  // Relies on the arithmetic opcodes standing together in the enumeration, from Mul to Div.
  if (op < Opcode::Mul || op > Opcode::Div) return std::nullopt;
  // A number over a vector is answered like a division by zero, whatever the components are.
  if (op == Opcode::Div && (!vectorIsLeft || number == 0)) return divisionByZero(vm);
  const ScriptVector scalar{number, number, number};
  // The sides keep their order, which subtraction needs: 10 - (1, 2, 3) is (9, 8, 7).
  return val_NewVector(vectorIsLeft ? perComponent(vector, op, scalar) : perComponent(scalar, op, vector));
}

bool VectorObject::handleMessage(ScriptCall& call) { return callMethod(kVectorMethods, vector, call); }

bool VectorObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kVectorProperties, vector, vm, name, out);
}

bool VectorObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kVectorProperties, vector, vm, name, value);
}

OperatorResult VectorObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) {
  // This object may be either operand, or both, as in v + v.
  const bool isLeft = left.object() == this;
  const ScriptValue& other = isLeft ? right : left;
  if (val_ToVector(other)) return withVector(*val_ToVector(left), op, *val_ToVector(right));
  if (op == Opcode::Mul && other.isObject()) {
    // The other object decides what its product with a vector is, and gets the operands in their
    // written order. Module transforms are refused here instead.
    if (!isModuleTransform(other)) return other.object()->applyOperator(vm, op, left, right);
    zvq_SetError(vm, ScriptError::MessageNotAccepted, sym::opTimes);
    return ScriptValue();
  }
  const auto number = val_ToFloat(vm, other);
  // The number is narrowed before withNumber tests it, so a divisor as small as 1e-50 becomes 0
  // and counts as zero.
  return number ? withNumber(vm, vector, isLeft, op, static_cast<float>(*number)) : unrelatedResult(op);
}

void VectorObject::writeText(VmContext& vm, std::string& out) const {
  out += res_GetString(kOpeningText);
  out += val_FormatFloat(vm, vector.x) + ", " + val_FormatFloat(vm, vector.y) + ", " + val_FormatFloat(vm, vector.z);
  out += res_GetString(kClosingText);
}

// Notes just the first failure of a call and then reads as 0, so that callers can fetch all their
// arguments without a test after each.
double numberArgument(ScriptCall& call, int n) {
  const auto number = val_ToFloat(call.vm, call[n]);
  if (!number && !call.failed()) call.fail(ScriptError::NumberExpected, call[n]);
  return number.value_or(0);
}

// In [0, 1), with all the steps that a single can tell apart.
double randomFraction() {
  constexpr int32_t kSteps = 1 << 24;
  return static_cast<double>(num_Random(kSteps)) / kSteps;
}

ScriptValue newVector(double x, double y, double z) {
  return val_NewVector({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
}

// Uniform on the sphere when a, b and c are uniform in [0, 1).
ScriptValue pointOnSphere(double a, double b, double c, double radius) {
  // The height 1 - depth runs evenly from 1 down to -1, which spreads the points evenly over the
  // surface; the ring is the circle at that height. With a = 0, b = 0.25 and c = 0.5 the point is
  // (radius, 0, 0), up to rounding. Both roots are real only for c from 0 to 1.
  const double depth = 2 * c;
  const double ring = std::sqrt(2 - depth) * std::sqrt(depth) * radius;
  const double angle = 2 * std::numbers::pi * (b - a);
  return newVector(ring * std::sin(angle), ring * std::cos(angle), (1 - depth) * radius);
}

}  // namespace

ScriptValue val_NewVector(const ScriptVector& vector) { return makeRef<VectorObject>(vector); }

ScriptVector* val_ToVector(const ScriptValue& value) {
  // Modules read vectors by the thousand out of lists: the one final class is known by its type alone.
  ValueObject* object = value.object();
  // The null test must come first, as typeid of a dereferenced null pointer throws.
  return object && typeid(*object) == typeid(VectorObject) ? &static_cast<VectorObject*>(object)->vector : nullptr;
}

ScriptValue bi_Vector(ScriptCall& call) {
  if (call.count() == 0) return val_NewVector({});
  if (!call.expectCount(3)) return {};
  // Declarators are evaluated from left to right, so the first argument that is no number is the
  // one reported.
  const double x = numberArgument(call, 1), y = numberArgument(call, 2), z = numberArgument(call, 3);
  return newVector(x, y, z);
}

// Takes no arguments, for a random direction of length 1, or four: the three fractions and the
// radius.
ScriptValue bi_RandomVector(ScriptCall& call) {
  const bool given = call.count() != 0;
  if (given && !call.expectCount(4)) return {};
  const auto fraction = [&](int n) { return given ? numberArgument(call, n) : randomFraction(); };
  const double a = fraction(1), b = fraction(2), c = fraction(3);
  return pointOnSphere(a, b, c, given ? numberArgument(call, 4) : 1);
}

}  // namespace ruvi
