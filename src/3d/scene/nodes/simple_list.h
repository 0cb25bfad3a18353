// A growable array of counted objects; picking hands out its hits in one.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXSimpleList : virtual public QLXUnknown {
 public:
  virtual QLXRESULT Initialize(uint32_t count) = 0;
  virtual QLXRESULT Add(QLXUnknown* item, uint32_t* index) = 0;
  virtual QLXRESULT Delete(uint32_t index) = 0;
  // Null for an empty position.
  virtual QLXRESULT Get(uint32_t index, Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT Set(uint32_t index, QLXUnknown* item) = 0;
  virtual QLXRESULT GetCount(uint32_t* count) = 0;
  virtual QLXRESULT Copy(QLXSimpleList* destination) = 0;

  template <class I>
  Ref<I> GetAs(uint32_t index) {
    Ref<QLXUnknown> item;
    return qlxFailed(Get(index, &item)) ? nullptr : qlxQuery<I>(item);
  }
};

class CQLXSimpleList final : public QLXSimpleList {
 public:
  QLXRESULT Initialize(uint32_t count) override;
  QLXRESULT Add(QLXUnknown* item, uint32_t* index) override;
  QLXRESULT Delete(uint32_t index) override;
  QLXRESULT Get(uint32_t index, Ref<QLXUnknown>* out) override;
  QLXRESULT Set(uint32_t index, QLXUnknown* item) override;
  QLXRESULT GetCount(uint32_t* count) override;
  QLXRESULT Copy(QLXSimpleList* destination) override;

  // The number of positions the array has.
  size_t capacity() const { return items_.size(); }

 private:
  std::vector<Ref<QLXUnknown>> items_;
  uint32_t count_ = 0;
};

}  // namespace ruvi
