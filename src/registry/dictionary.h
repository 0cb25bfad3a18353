// Typed values under names: what a class registers about itself, the attributes of a stream, the options of a writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/component.h"

namespace ruvi {

// Seconds since 1970, UTC.
struct DictDate {
  int64_t seconds = 0;
  bool operator==(const DictDate&) const = default;
};

using DictValue = std::variant<int64_t, double, bool, std::string, Bytes, ZunID, DictDate, Ref<IZunUnknown>>;

class IZunMIOProperties : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC41A018-0013-4760-0000-08000737AF92");

  // kErrKeyNotFound when there is no such key.
  virtual ZunResult GetValue(std::string_view key, DictValue& value) = 0;
  virtual ZunResult SetValue(std::string_view key, DictValue value) = 0;
  virtual ZunResult Remove(std::string_view key) = 0;
  virtual size_t Count() = 0;
  // Counts from 0; kErrKeyNotFound past the end.
  virtual ZunResult GetInfoByIndex(size_t index, std::string& key) = 0;
  // The dictionary's own spelling of a key; empty for a key that it does not know.
  virtual std::string CanonicalName(std::string_view key) = 0;

  // kErrKeyWrongType when the value is not a T. A failure leaves `out` as it was.
  template <class T>
  ZunResult Get(std::string_view key, T& out) {
    DictValue value;
    if (const ZunResult result = GetValue(key, value); failed(result)) return result;
    if (!std::holds_alternative<T>(value)) return kErrKeyWrongType;
    out = std::get<T>(std::move(value));
    return kOk;
  }

  template <class T>
  T getOr(std::string_view key, T fallback) {
    (void)Get(key, fallback);
    return fallback;
  }
};

// The plain dictionary. Keys are compared exactly and keep the order in which they were first put.
class RegistryDict final : public Component<IZunMIOProperties> {
 public:
  struct Entry {
    std::string key;
    DictValue value;
  };

  RegistryDict& Put(std::string_view key, DictValue value);
  const DictValue* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }

  RegistryDict& NewSubDict(std::string_view key);
  // Null unless the key holds a dictionary of this class.
  RegistryDict* subDict(std::string_view key) const;

  // A list of ids is stored as their bytes, one after another.
  RegistryDict& putIds(std::string_view key, const std::vector<ZunID>& ids);
  std::vector<ZunID> ids(std::string_view key) const;

  ZunResult GetValue(std::string_view key, DictValue& value) override;
  ZunResult SetValue(std::string_view key, DictValue value) override;
  ZunResult Remove(std::string_view key) override;
  size_t Count() override { return entries_.size(); }
  ZunResult GetInfoByIndex(size_t index, std::string& key) override;
  std::string CanonicalName(std::string_view key) override;

 private:
  std::vector<Entry> entries_;
};

}  // namespace ruvi
