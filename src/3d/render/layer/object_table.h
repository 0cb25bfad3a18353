// A render layer's map from the 32-bit ids that its clients keep to its own records for them. The table holds a
// reference on every record in it; a found record comes back with a reference of the caller's.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "3d/base/result.h"
#include "platform/base/ref.h"

namespace ruvi {

template <class Record>
class RLObjectTable {
 public:
  QLXRESULT find(uint32_t id, Ref<Record>* out) const {
    if (!out) return qlx::kNullPointer;
    const auto found = records_.find(id);
    if (found == records_.end()) return qlx::kNotFound;
    *out = found->second;
    return qlx::kOk;
  }
  Ref<Record> find(uint32_t id) const {
    const auto found = records_.find(id);
    return found == records_.end() ? nullptr : found->second;
  }
  bool contains(uint32_t id) const { return records_.contains(id); }

  // Replaces any record kept under the id.
  QLXRESULT insert(uint32_t id, Ref<Record> record) {
    if (!record) return qlx::kNullPointer;
    records_.insert_or_assign(id, std::move(record));
    return qlx::kOk;
  }
  QLXRESULT remove(uint32_t id) { return records_.erase(id) ? qlx::kOk : qlx::kNotFound; }
  // Records released here may reach the table again from their destructors, so they go after it is empty.
  void clear() {
    auto gone = std::move(records_);
    records_.clear();
    gone.clear();
  }
  size_t size() const { return records_.size(); }

  template <class Visit>
  void forEach(Visit visit) const {
    for (const auto& [id, record] : records_) visit(id, record.get());
  }

 private:
  std::unordered_map<uint32_t, Ref<Record>> records_;
};

}  // namespace ruvi
