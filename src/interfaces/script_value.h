// ScriptValue, the datum that scripts and modules exchange, and ValueObject, the counted base of every value class.
//
// A value retains and releases what it holds. It converts implicitly from integers, bool, double, Symbol, text and
// Ref<any value class>, so a built-in can simply `return 5;`. A default value is "none": no value at all, not VOID.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "interfaces/symbol.h"
#include "platform/base/ref.h"

namespace ruvi {

class ScriptCall;
class ScriptValue;
class VmContext;
class ValueStreamContext;
enum class Opcode : uint8_t;

// Odd tags hold a reference. Every float sits in the value as a double; see ScriptValue::storedTag.
enum class ValueTag : uint32_t {
  None = 0,
  Void = 2,
  Object = 3,
  Integer = 4,
  Native = 6,
  Symbol = 8,
  Float = 32,
  String = 67
};
inline constexpr int kValueBoxedFloat = 35;

// The classes that the interpreter reaches into without a virtual call.
enum class ObjectKind : uint8_t { Other, String, PlainList, PropList, Script, Instance, ModuleInstance };

enum class StreamOutcome { Written, Failed, NoForm };  // a class without a form is written as VOID

// A step of a chain of property reads, `.name`. A dot step is one that another step of the chain follows.
struct PropertyStep {
  Symbol name;
  bool dotted;
};

// How far an object took a chain of property reads.
struct ChainProgress {
  size_t taken = 0;         // the steps answered, the last perhaps by an error
  bool unanswered = false;  // the step after them found no property and raised no error
};

// A value class. Counts are not atomic: values belong to the engine thread.
class ValueObject {
 public:
  ValueObject(const ValueObject&) = delete;
  ValueObject& operator=(const ValueObject&) = delete;

  void AddRef() const { ++references_; }
  void Release() const {
    if (--references_ == 0) dispose();
  }
  uint32_t refCount() const { return references_; }
  ObjectKind kind() const { return kind_; }
  uint64_t serial() const;  // the object's identity in texts and orderings; never an address
  static int64_t liveCount() { return liveCount_; }

  virtual Symbol ilk(VmContext& vm) const = 0;
  virtual void writeText(VmContext& vm, std::string& out) const;  // appends; `<ilk serial>` by default
  virtual std::optional<int64_t> toInteger(VmContext&) const { return std::nullopt; }

  // Argument 1 of the call is the receiver. Ends with `return call.answer(value)`, or false to decline.
  virtual bool handleMessage(ScriptCall&) { return false; }
  virtual bool handleMessageInScript(ScriptCall&) { return false; }
  virtual bool respondsTo(VmContext&, Symbol) const { return true; }

  // These answer whether the object has the property.
  virtual bool getProperty(VmContext&, Symbol, ScriptValue& /*out*/) { return false; }
  virtual bool setProperty(VmContext&, Symbol, const ScriptValue&) { return false; }
  virtual bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) { return getProperty(vm, name, out); }
  // `a.b.c.d` from this object, as the steps b, c and d, each read from the value of the one before, exactly as
  // getDotProperty and getProperty would. An object takes as many steps as it can at once, leaving the value of the
  // last in `out`, and the interpreter reads the rest one by one. None are taken by default.
  virtual ChainProgress getPropertyChain(VmContext&, std::span<const PropertyStep>, ScriptValue& /*out*/) { return {}; }

  // This object is one of the operands. No answer leaves the operator to the default rules.
  virtual std::optional<ScriptValue> applyOperator(VmContext&, Opcode, const ScriptValue& left,
                                                   const ScriptValue& right);

  virtual void* tellBegin(VmContext&) { return nullptr; }  // the token for tellEnd
  virtual void tellEnd(VmContext&, void* /*token*/) {}
  virtual bool tellMessage(ScriptCall&) { return false; }

  virtual StreamOutcome writeToStream(ValueStreamContext&) { return StreamOutcome::NoForm; }

 protected:
  explicit ValueObject(ObjectKind kind = ObjectKind::Other) : kind_(kind) { ++liveCount_; }
  virtual ~ValueObject() { --liveCount_; }
  void setKind(ObjectKind kind) { kind_ = kind; }

 private:
  void dispose() const;  // deletes the object; chains of any length are taken apart without deep recursion

  static inline int64_t liveCount_ = 0;
  mutable uint32_t references_ = 0;
  ObjectKind kind_;
  mutable uint64_t serial_ = 0;
};

// The text of a string value. A string made by appending shares the buffer of the string that it extends, which makes
// `s = s & x` amortised constant time wherever `s` is kept.
class StringBlock final : public ValueObject {
 public:
  static Ref<StringBlock> make(std::string_view text) { return make(text, {}, text.size()); }
  Ref<StringBlock> joined(std::string_view tail);
  bool extend(std::string_view tail);  // in place; false when there is no room
  std::string_view text() const { return {characters_, length_}; }
  const char* cString();  // valid while the block lives
  bool isAscii();         // amortised constant time

  Symbol ilk(VmContext&) const override { return sym::string; }
  // A short string's memory goes back to a list of free blocks of its size, from which the next is made.
  static void operator delete(StringBlock* block, std::destroying_delete_t);

 private:
  StringBlock(char* characters, size_t length, size_t capacity, Ref<StringBlock> owner);
  static Ref<StringBlock> make(std::string_view head, std::string_view tail, size_t capacity);
  static void* allocate(size_t bytes, uint8_t& sizeClass);
  bool hasRoomFor(std::string_view tail) const;

  char* characters_;
  size_t length_;
  size_t asciiPrefix_ = 0;  // how many bytes at the start are known to be ASCII
  size_t used_;             // of the buffer that follows this block, by the longest string that shares it
  size_t capacity_;         // of that buffer, without the closing NUL
  Ref<StringBlock> owner_;  // the block whose buffer holds the text; null when it is this one
  uint8_t sizeClass_ = 0;   // of the free lists that the memory goes back to; 0 for none
};

class ScriptValue {
 public:
  constexpr ScriptValue() = default;
  template <std::integral T>
  constexpr ScriptValue(T number) : tag_(ValueTag::Integer), data_(static_cast<int64_t>(number)) {}
  template <std::floating_point T>
  constexpr ScriptValue(T number) : tag_(ValueTag::Float), data_(std::bit_cast<int64_t>(static_cast<double>(number))) {}
  constexpr ScriptValue(Symbol symbol) : tag_(ValueTag::Symbol), data_(symbolNumber(symbol)) {}
  ScriptValue(std::string_view text) : ScriptValue(StringBlock::make(text)) {}
  ScriptValue(const std::string& text) : ScriptValue(std::string_view(text)) {}
  ScriptValue(const char* text) : ScriptValue(text ? ScriptValue(std::string_view(text)) : makeVoid()) {}
  ScriptValue(ValueObject* object) : tag_(ValueTag::Void) {  // null gives VOID
    if (!object) return;
    tag_ = object->kind() == ObjectKind::String ? ValueTag::String : ValueTag::Object;
    data_ = reinterpret_cast<intptr_t>(object);
    object->AddRef();
  }
  template <class T>
  ScriptValue(const Ref<T>& object) : ScriptValue(static_cast<ValueObject*>(object.get())) {}

  static constexpr ScriptValue makeVoid() { return {ValueTag::Void, 0}; }
  static constexpr ScriptValue makeNative(int64_t word) {
    return {ValueTag::Native, word};
  }  // opaque, never an address

  constexpr ScriptValue(const ScriptValue& other) : tag_(other.tag_), data_(other.data_) {
    if (isCounted()) counted()->AddRef();
  }
  constexpr ScriptValue(ScriptValue&& other) noexcept : tag_(other.tag_), data_(other.data_) {
    other.tag_ = ValueTag::None;
    other.data_ = 0;
  }
  // The old value is released last, so it may be what held the new one.
  ScriptValue& operator=(ScriptValue other) noexcept {
    std::swap(tag_, other.tag_);
    std::swap(data_, other.data_);
    return *this;
  }
  constexpr ~ScriptValue() {
    if (isCounted()) counted()->Release();
  }

  constexpr ValueTag tag() const { return tag_; }
  constexpr bool isNone() const { return tag_ == ValueTag::None; }
  constexpr bool isVoid() const { return tag_ == ValueTag::Void; }
  constexpr bool isInteger() const { return tag_ == ValueTag::Integer; }
  constexpr bool isFloat() const { return tag_ == ValueTag::Float; }
  constexpr bool isNumber() const { return isInteger() || isFloat(); }
  constexpr bool isSymbol() const { return tag_ == ValueTag::Symbol; }
  constexpr bool isString() const { return tag_ == ValueTag::String; }
  constexpr bool isObject() const { return tag_ == ValueTag::Object; }
  constexpr bool isNative() const { return tag_ == ValueTag::Native; }
  constexpr bool isCounted() const { return (static_cast<uint32_t>(tag_) & 1) != 0; }

  // The tag number that streams and orderings use: a float that single precision cannot hold is kValueBoxedFloat.
  int storedTag() const;

  // Plain reads; the caller has tested the tag. Conversions are in script/core/conversions.h.
  constexpr int64_t integer() const { return data_; }
  constexpr double floating() const { return std::bit_cast<double>(data_); }
  constexpr double number() const { return isFloat() ? floating() : static_cast<double>(data_); }
  constexpr Symbol symbol() const { return static_cast<Symbol>(data_); }
  constexpr int64_t nativeWord() const { return data_; }
  ValueObject* counted() const { return reinterpret_cast<ValueObject*>(data_); }

  // Safe for any value: empty or null when the value is of another kind.
  std::string_view text() const { return isString() ? stringBlock()->text() : std::string_view(); }
  const char* cString() const { return isString() ? stringBlock()->cString() : nullptr; }
  bool isAsciiString() const { return isString() && stringBlock()->isAscii(); }
  ValueObject* object() const { return isObject() ? counted() : nullptr; }
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(object());
  }

  // This string followed by `tail`, in time proportional to the tail.
  ScriptValue joined(std::string_view tail) const { return stringBlock()->joined(tail); }
  void append(std::string_view tail) {
    if (counted()->refCount() > 1 || !stringBlock()->extend(tail)) *this = joined(tail);
  }

  // Same tag and same data: the very same object or string block.
  constexpr bool identical(const ScriptValue& other) const { return tag_ == other.tag_ && data_ == other.data_; }
  // What `and`, `or` and `not` see: false for none, VOID, 0 and 0.0.
  constexpr bool isTruthy() const { return data_ != 0; }

 private:
  constexpr ScriptValue(ValueTag tag, int64_t data) : tag_(tag), data_(data) {}
  StringBlock* stringBlock() const { return static_cast<StringBlock*>(counted()); }

  ValueTag tag_ = ValueTag::None;
  int64_t data_ = 0;
};

using ZunMmValue = ScriptValue;

inline constexpr ScriptValue kVoid = ScriptValue::makeVoid();

}  // namespace ruvi
