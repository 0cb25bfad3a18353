#include "interfaces/script_value.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ruvi {
namespace {

constexpr int kMaxDisposalDepth = 64;
constexpr size_t kSpareBytes = 16;  // in a joined string, besides half its length

// Blocks of short strings, kept for the next string of the same size rather than given back to the heap, since a script
// makes and drops them at a great rate. Each size is a multiple of the grain, and each list is kept short. A block
// freed on a thread goes to that thread's lists, which are emptied when the thread ends.
// Under the address checker every block goes back to the heap, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFreeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepFreeBlocks = false;
#else
constexpr bool kKeepFreeBlocks = true;
#endif
#else
constexpr bool kKeepFreeBlocks = true;
#endif
constexpr size_t kBlockGrain = 32;
constexpr size_t kBlockSizes = 8;          // up to 256 bytes
constexpr uint32_t kMaxFreeBlocks = 1024;  // of each size

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, which lives as long as its thread, so that a block freed after the lists were emptied still finds them.
struct FreeLists {
  FreeBlock* heads[kBlockSizes];
  uint32_t counts[kBlockSizes];
  bool emptierSet;  // the thread will empty the lists when it ends
  bool closed;      // it has: blocks go to the heap
};
thread_local constinit FreeLists freeLists = {};

struct FreeListEmptier {
  void set() {}
  ~FreeListEmptier() {
    freeLists.closed = true;
    for (FreeBlock*& head : freeLists.heads) {
      while (head) ::operator delete(std::exchange(head, head->next));
    }
  }
};
thread_local FreeListEmptier freeListEmptier;

// 0 for a block too large to keep.
uint8_t sizeClassOf(size_t bytes) {
  return kKeepFreeBlocks && bytes <= kBlockSizes * kBlockGrain
             ? static_cast<uint8_t>((bytes + kBlockGrain - 1) / kBlockGrain)
             : 0;
}

void* takeBlock(uint8_t sizeClass) {
  FreeBlock*& head = freeLists.heads[sizeClass - 1];
  if (!head) return ::operator new(size_t(sizeClass) * kBlockGrain);
  --freeLists.counts[sizeClass - 1];
  return std::exchange(head, head->next);
}

void giveBlock(void* memory, uint8_t sizeClass) {
  uint32_t& count = freeLists.counts[sizeClass - 1];
  if (freeLists.closed || count == kMaxFreeBlocks) return ::operator delete(memory);
  if (!freeLists.emptierSet) [[unlikely]] {
    freeListEmptier.set();
    freeLists.emptierSet = true;
  }
  ++count;
  FreeBlock*& head = freeLists.heads[sizeClass - 1];
  head = new (memory) FreeBlock{head};
}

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
  // A string holds nothing but strings, which hold no chain deep enough to defer. Only a StringBlock is of its kind,
  // and the class is final, so that its memory goes back with no call through the table of virtual functions, and
  // with no registers saved for the rest, which lies out of line.
  if (kind_ == ObjectKind::String) {
    references_ = 1;
    delete static_cast<StringBlock*>(const_cast<ValueObject*>(this));
    return;
  }
  const auto disposeDeferring = [](const ValueObject* object) __attribute__((noinline)) {
    static int depth = 0;
    static auto& deferred = *new std::vector<const ValueObject*>;  // never destroyed: static values die in any order

    object->references_ = 1;  // a destructor may pass the object around without disposing of it again
    if (depth >= kMaxDisposalDepth) {
      deferred.push_back(object);
      return;
    }
    ++depth;
    delete object;
    while (depth == 1 && !deferred.empty()) {
      const ValueObject* next = deferred.back();
      deferred.pop_back();
      next->Release();
    }
    --depth;
  };
  disposeDeferring(this);
}

StringBlock::StringBlock(char* characters, size_t length, size_t capacity, Ref<StringBlock> owner)
    : ValueObject(ObjectKind::String),
      characters_(characters),
      length_(length),
      used_(length),
      capacity_(capacity),
      owner_(std::move(owner)) {}

inline void* StringBlock::allocate(size_t bytes, uint8_t& sizeClass) {
  sizeClass = sizeClassOf(bytes);
  return sizeClass ? takeBlock(sizeClass) : ::operator new(bytes);
}

void StringBlock::operator delete(StringBlock* block, std::destroying_delete_t) {
  const uint8_t sizeClass = block->sizeClass_;
  block->~StringBlock();
  if (sizeClass) return giveBlock(block, sizeClass);
  ::operator delete(block);
}

Ref<StringBlock> StringBlock::make(std::string_view head, std::string_view tail, size_t capacity) {
  uint8_t sizeClass = 0;
  void* memory = allocate(sizeof(StringBlock) + capacity + 1, sizeClass);
  char* characters = static_cast<char*>(memory) + sizeof(StringBlock);
  // The C library's copy, which a short text needs least set-up for; it takes no null pointer, which an empty view
  // may hold.
  if (!head.empty()) std::memcpy(characters, head.data(), head.size());
  if (!tail.empty()) std::memcpy(characters + head.size(), tail.data(), tail.size());
  auto* block = new (memory) StringBlock(characters, head.size() + tail.size(), capacity, nullptr);
  block->sizeClass_ = sizeClass;
  return Ref<StringBlock>(block);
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
    uint8_t sizeClass = 0;
    void* memory = allocate(sizeof(StringBlock), sizeClass);
    longer = new (memory) StringBlock(characters_, length_, 0, owner_ ? owner_.get() : this);
    longer->sizeClass_ = sizeClass;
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
