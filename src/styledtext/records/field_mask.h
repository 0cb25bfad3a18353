// A field mask says, field by field, which fields of a style, paragraph or font record an operation reads or
// writes. Each record lists its fields once, in its static forEachField; compare, merge and apply are written
// once here over that list. Every attribute word, table word and tab stop is a field of its own, so mixed values
// are reported and applied at the grain the records keep them.
#pragma once

#include <bitset>
#include <cstddef>

namespace ruvi {

template <size_t Count>
class FieldMask {
 public:
  static constexpr size_t kCount = Count;

  static FieldMask all() {
    FieldMask mask;
    mask.bits_.set();
    return mask;
  }
  bool has(size_t field) const { return bits_.test(field); }
  void set(size_t field, bool on = true) { bits_.set(field, on); }
  void clear(size_t field) { bits_.reset(field); }
  void setAll() { bits_.set(); }
  void clearAll() { bits_.reset(); }
  bool any() const { return bits_.any(); }
  bool full() const { return bits_.all(); }
  bool operator==(const FieldMask&) const = default;

 private:
  std::bitset<Count> bits_;
};

// Every field of `a` and `b` equal.
template <class Record>
bool ste_SameFields(const Record& a, const Record& b) {
  bool same = true;
  Record::forEachField(a, b, [&](size_t, const auto& x, const auto& y) { same = same && x == y; });
  return same;
}

// And-mode: the mask loses every field in which the two records differ.
template <class Record, class Mask>
void ste_MaskAnd(Mask& mask, const Record& a, const Record& b) {
  Record::forEachField(a, b, [&](size_t field, const auto& x, const auto& y) {
    if (!(x == y)) mask.clear(field);
  });
}

// Or-mode: the mask gains every field in which the two records agree.
template <class Record, class Mask>
void ste_MaskOr(Mask& mask, const Record& a, const Record& b) {
  Record::forEachField(a, b, [&](size_t field, const auto& x, const auto& y) {
    if (x == y) mask.set(field);
  });
}

// Copies the masked fields of `source` into `target`; true when any of them changed.
template <class Record, class Mask>
bool ste_ApplyMasked(Record& target, const Record& source, const Mask& mask) {
  bool changed = false;
  Record::forEachField(target, source, [&](size_t field, auto& x, const auto& y) {
    if (mask.has(field) && !(x == y)) {
      x = y;
      changed = true;
    }
  });
  return changed;
}

}  // namespace ruvi
