#include "interfaces/script_value.h"

#include <algorithm>
#include <vector>

namespace ruvi {
namespace {

constexpr int kMaxDisposalDepth = 64;
constexpr size_t kSpareBytes = 16;  // in a joined string, besides half its length

}  // namespace

uint64_t ValueObject::serial() const {
  static uint64_t last = 0;
  if (serial_ == 0) serial_ = ++last;
  return serial_;
}

void ValueObject::writeText(VmContext& vm, std::string& out) const {
  out.append("<").append(sym_GetName(ilk(vm))).append(" ").append(std::to_string(serial())).append(">");
}

std::optional<ScriptValue> ValueObject::applyOperator(VmContext&, Opcode, const ScriptValue&, const ScriptValue&) {
  return std::nullopt;
}

void ValueObject::dispose() const {
  static int depth = 0;
  static auto& deferred = *new std::vector<const ValueObject*>;  // never destroyed: static values die in any order

  references_ = 1;  // a destructor may pass the object around without disposing of it again
  if (depth >= kMaxDisposalDepth && kind_ != ObjectKind::String) {
    deferred.push_back(this);
    return;
  }
  ++depth;
  delete this;
  while (depth == 1 && !deferred.empty()) {
    const ValueObject* next = deferred.back();
    deferred.pop_back();
    next->Release();
  }
  --depth;
}

StringBlock::StringBlock(char* characters, size_t length, size_t capacity, Ref<StringBlock> owner)
    : ValueObject(ObjectKind::String),
      characters_(characters),
      length_(length),
      used_(length),
      capacity_(capacity),
      owner_(std::move(owner)) {}

Ref<StringBlock> StringBlock::make(std::string_view head, std::string_view tail, size_t capacity) {
  void* memory = ::operator new(sizeof(StringBlock) + capacity + 1);
  char* characters = static_cast<char*>(memory) + sizeof(StringBlock);
  std::ranges::copy(tail, std::ranges::copy(head, characters).out);
  return Ref<StringBlock>(new (memory) StringBlock(characters, head.size() + tail.size(), capacity, nullptr));
}

bool StringBlock::hasRoomFor(std::string_view tail) const {
  const StringBlock& buffer = owner_ ? *owner_ : *this;
  return buffer.used_ == length_ && length_ + tail.size() <= buffer.capacity_;
}

bool StringBlock::extend(std::string_view tail) {
  if (!hasRoomFor(tail)) return false;
  std::ranges::copy(tail, characters_ + length_);
  length_ += tail.size();
  (owner_ ? *owner_ : *this).used_ = length_;
  return true;
}

Ref<StringBlock> StringBlock::joined(std::string_view tail) {
  const size_t length = length_ + tail.size();
  Ref<StringBlock> longer;
  if (hasRoomFor(tail)) {
    longer = new StringBlock(characters_, length_, 0, owner_ ? owner_.get() : this);
    longer->extend(tail);
  } else {
    longer = make(text(), tail, length + length / 2 + kSpareBytes);
  }
  longer->asciiPrefix_ = asciiPrefix_;
  return longer;
}

bool StringBlock::isAscii() {
  size_t known = asciiPrefix_;
  while (known < length_ && static_cast<unsigned char>(characters_[known]) < 0x80) ++known;
  asciiPrefix_ = known;
  return known == length_;
}

const char* StringBlock::cString() {
  StringBlock* buffer = owner_ ? owner_.get() : this;
  if (buffer->used_ != length_) {
    // A longer string lies over the place of the NUL, so this one takes a copy. The copy keeps the old buffer alive,
    // for the views of it that were handed out.
    Ref<StringBlock> copy = make(text());
    copy->owner_ = std::move(owner_);
    characters_ = copy->characters_;
    owner_ = std::move(copy);
    buffer = owner_.get();
  }
  buffer->capacity_ = length_;  // nothing may be appended over the NUL
  characters_[length_] = '\0';
  return characters_;
}

int ScriptValue::storedTag() const {
  if (isFloat() && static_cast<double>(static_cast<float>(floating())) != floating()) return kValueBoxedFloat;
  return static_cast<int>(tag_);
}

}  // namespace ruvi
