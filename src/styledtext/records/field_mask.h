// A field mask says, field by field, which fields of a style, paragraph or font record an operation reads or
// writes. Each record lists its fields once, in its static forEachField; compare, merge and apply are written
// once here over that list. Every attribute word, table word and tab stop is a field of its own, so mixed values
// are reported and applied at the grain the records keep them.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// How `ste_CompareFields` changes a mask: And clears every field in which the two records differ (uniform over a
// range stays set only while every record agrees); Or sets every field in which they agree.
enum class SteMaskMode { And, Or };

template <class Record, class Mask>
void ste_CompareFields(const Record& a, const Record& b, Mask& mask, SteMaskMode mode) {
  Record::forEachField(a, b, [&](size_t field, const auto& x, const auto& y) {
    const bool equal = x == y;
    if (mode == SteMaskMode::And && !equal) mask.clear(field);
    if (mode == SteMaskMode::Or && equal) mask.set(field);
  });
}

// Copies the masked fields of `source` into `target`; true when any of them changed.
template <class Record, class Mask>
bool ste_CopyMasked(Record& target, const Record& source, const Mask& mask) {
  bool changed = false;
  Record::forEachField(target, source, [&](size_t field, auto& x, const auto& y) {
    if (mask.has(field) && !(x == y)) {
      x = y;
      changed = true;
    }
  });
  return changed;
}

// With a reference: true when every field the mask selects (every field without a mask) equals the reference's,
// a numeric field taken through the and-mask's bits first when one is given. Without a reference: true when any
// such field is non-zero.
template <class Record, class Mask>
bool ste_MatchMasked(const Record& record, const std::type_identity_t<Record>* reference, const Mask* mask,
                     const std::type_identity_t<Record>* andMask) {
  std::array<uint64_t, Mask::kCount> ands;
  ands.fill(~uint64_t{0});
  if (andMask) {
    Record::forEachField(*andMask, *andMask, [&](size_t field, const auto& x, const auto&) {
      if constexpr (std::is_integral_v<std::decay_t<decltype(x)>>) ands[field] = static_cast<uint64_t>(x);
    });
  }
  bool allEqual = true;
  bool anySet = false;
  Record::forEachField(record, reference ? *reference : record, [&](size_t field, const auto& x, const auto& y) {
    if (mask && !mask->has(field)) return;
    using Field = std::decay_t<decltype(x)>;
    if constexpr (std::is_integral_v<Field>) {
      const uint64_t value = static_cast<uint64_t>(x) & ands[field];
      allEqual = allEqual && value == static_cast<uint64_t>(y);
      anySet = anySet || value != 0;
    } else {
      allEqual = allEqual && x == y;
      anySet = anySet || !(x == Field{});
    }
  });
  return reference ? allEqual : anySet;
}

}  // namespace ruvi
