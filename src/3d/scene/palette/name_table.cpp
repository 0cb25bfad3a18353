/*
 * Keeps names end to end in one string and finds the latest id of a folded name through a hashed
 * index. Adding appends a record, stores its offset under the id and points the key's slot at that
 * id, while an id displaced from the slot waits in earlier_; erasing reverses this. Slots hold no
 * characters, so a search reads keys back through at_ and chars_, and both must still describe an
 * id while its slot is being looked for.
 */
#include "3d/scene/palette/name_table.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace ruvi {

namespace {
// Holes are left alone below this, so that a small palette whose names come and go never writes its block again.
constexpr uint64_t kHolesWorthPacking = 4096;

// Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC, 0x02.
void appendLength(std::string& chars, uint64_t value) {
  do {
    const auto digit = static_cast<char>(value & 0x7F);
    value >>= 7;
    chars.push_back(value ? static_cast<char>(digit | 0x80) : digit);
  } while (value);
}

uint64_t readLength(const char* chars, uint32_t& at) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto digit = static_cast<unsigned char>(chars[at++]);
    value |= uint64_t{digit & 0x7Fu} << shift;
    if (!(digit & 0x80)) return value;
  }
}
}  // namespace

// "Box" folded to "box" is stored as 7 (length 3 doubled, plus 1), Box, 3, box, eight bytes in
// all. A name equal to its folded form has an even head and is stored once.
QLXNameTable::Record QLXNameTable::record(uint32_t offset) const {
  const char* chars = chars_.data() + offset;
  uint32_t at = 0;
  const uint64_t head = readLength(chars, at);
  Record found;
  found.name = {chars + at, static_cast<size_t>(head >> 1)};
  at += static_cast<uint32_t>(head >> 1);
  found.folded = found.name;
  if (head & 1) {
    const auto length = static_cast<uint32_t>(readLength(chars, at));
    found.folded = {chars + at, length};
    at += length;
  }
  found.size = at;
  return found;
}

std::string_view QLXNameTable::name(uint32_t id) const { return holds(id) ? record(at_[id]).name : ""; }

std::string_view QLXNameTable::folded(uint32_t id) const { return holds(id) ? record(at_[id]).folded : ""; }

uint64_t QLXNameTable::hashOf(std::string_view folded) {
  // Short names alike spread over the slots by their high bits after a multiplication.
  return std::hash<std::string_view>{}(folded)*0x9E3779B97F4A7C15ull;
}

// The walk ends only at a match or an empty slot, so the index must have at least one empty slot.
size_t QLXNameTable::slotOf(std::string_view key, uint32_t tag) const {
  for (size_t at = slots_.home(tag);; at = slots_.after(at)) {
    const QLXProbedSlot slot = slots_[at];
    if (slot.value == 0 || (slot.tag == tag && folded(slot.value - 1) == key)) return at;
  }
}

bool QLXNameTable::add(uint32_t id, std::string_view name, std::string_view key) {
  if (id == kNone) return false;
  if (holds(id)) erase(id);
  const bool apart = key != name;
  // Ten bytes is the longest a 64-bit length can be in 7-bit digits, so this is an upper bound.
  const uint64_t size = 10 + name.size() + (apart ? 10 + key.size() : 0);
  if (chars_.size() - holes_ + size >= kNone) return false;
  // The live bytes fit, but together with the holes they could push an offset up to kNone, so the
  // holes go first.
  if (chars_.size() + size >= kNone) pack();
  if (id >= at_.size()) at_.resize(size_t{id} + 1, kNone);
  at_[id] = static_cast<uint32_t>(chars_.size());
  appendLength(chars_, uint64_t{name.size()} << 1 | uint64_t{apart});
  chars_.append(name);
  if (apart) {
    appendLength(chars_, key.size());
    chars_.append(key);
  }
  const uint64_t hash = hashOf(key);
  if (!slots_.empty()) {
    const size_t at = slotOf(key, tagOf(hash));
    if (slots_[at].value != 0) {
      earlier_[std::string(key)].push_back(slots_[at].value - 1);
      slots_[at].value = id + 1;
      return true;
    }
  }
  // At least half of the slots stay empty: a ninth key in 16 slots gives 18 > 16 and doubles them
  // to 32.
  if ((keys_ + 1) * 2 > slots_.size()) slots_.grow(std::max<size_t>(16, slots_.size() * 2));
  slots_.place({tagOf(hash), id + 1});
  ++keys_;
  return true;
}

void QLXNameTable::erase(uint32_t id) {
  if (!holds(id)) return;
  const Record gone = record(at_[id]);
  // This must run while at_[id] still leads to the key's characters, because slotOf compares
  // through it.
  const size_t at = slotOf(gone.folded, tagOf(hashOf(gone.folded)));
  const auto earlier = earlier_.empty() ? earlier_.end() : earlier_.find(std::string(gone.folded));
  if (slots_[at].value == id + 1) {
    if (earlier != earlier_.end()) {
      slots_[at].value = earlier->second.back() + 1;
      earlier->second.pop_back();
    } else {
      slots_.vacate(at);
      --keys_;
    }
  } else if (earlier != earlier_.end()) {
    std::vector<uint32_t>& ids = earlier->second;
    if (const auto found = std::find(ids.rbegin(), ids.rend(), id); found != ids.rend()) {
      // base() points one element past the reverse iterator's own, hence the step forward before
      // it.
      ids.erase(std::next(found).base());
    }
  }
  if (earlier != earlier_.end() && earlier->second.empty()) earlier_.erase(earlier);
  holes_ += gone.size;
  // Cleared before packing, which copies the record of each id that still has an offset.
  at_[id] = kNone;
  if (holes_ > kHolesWorthPacking && holes_ * 2 > chars_.size()) pack();
}

std::optional<uint32_t> QLXNameTable::find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const QLXProbedSlot slot = slots_[slotOf(key, tagOf(hashOf(key)))];
  if (slot.value == 0) return std::nullopt;
  return slot.value - 1;
}

void QLXNameTable::clear() {
  chars_ = {};
  holes_ = 0;
  at_ = {};
  slots_.clear();
  keys_ = 0;
  earlier_.clear();
}

void QLXNameTable::reserve(size_t names) {
  if (names * 2 > slots_.size()) slots_.grow(std::bit_ceil(std::max<size_t>(16, names * 2)));
}

void QLXNameTable::pack() {
  std::string packed;
  packed.reserve(chars_.size() - holes_);
  for (uint32_t& offset : at_) {
    if (offset == kNone) continue;
    const uint32_t size = record(offset).size;
    const auto moved = static_cast<uint32_t>(packed.size());
    packed.append(chars_, offset, size);
    offset = moved;
  }
  chars_ = std::move(packed);
  holes_ = 0;
}

}  // namespace ruvi
