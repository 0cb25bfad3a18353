/*
 * Keeps named values in a vector that is searched from the front, so they stay in the order in
 * which they were added. The methods of the interface are thin layers over find() and Put() that
 * report a missing key as a result code. Pointers from find() lead into the vector and may dangle
 * once a key is added or removed.
 */
#include "registry/dictionary.h"

#include <algorithm>
#include <cstring>

namespace ruvi {

RegistryDict& RegistryDict::Put(std::string_view key, DictValue value) {
  if (const auto entry = std::ranges::find(entries_, key, &Entry::key); entry != entries_.end()) {
    // Replacing a value keeps the entry's position.
    entry->value = std::move(value);
  } else {
    entries_.push_back({std::string(key), std::move(value)});
  }
  return *this;
}

const DictValue* RegistryDict::find(std::string_view key) const {
  const auto entry = std::ranges::find(entries_, key, &Entry::key);
  return entry == entries_.end() ? nullptr : &entry->value;
}

RegistryDict& RegistryDict::NewSubDict(std::string_view key) {
  const auto dict = makeRef<RegistryDict>();
  // A value already under the key is replaced. The entry now shares ownership, which keeps the
  // returned reference valid after the local one is gone.
  Put(key, Ref<IZunUnknown>(dict));
  return *dict;
}

RegistryDict* RegistryDict::subDict(std::string_view key) const {
  // std::get_if() answers null for a null pointer, so a missing key needs no check of its own.
  const auto* object = std::get_if<Ref<IZunUnknown>>(find(key));
  return object ? dynamic_cast<RegistryDict*>(object->get()) : nullptr;
}

RegistryDict& RegistryDict::putIds(std::string_view key, const std::vector<ZunID>& ids) {
  const auto* first = reinterpret_cast<const uint8_t*>(ids.data());
  return Put(key, Bytes(first, first + ids.size() * sizeof(ZunID)));
}

std::vector<ZunID> RegistryDict::ids(std::string_view key) const {
  const auto* bytes = std::get_if<Bytes>(find(key));
  // The division drops an incomplete id at the end. A missing key, another type and an empty list
  // all give an empty vector.
  std::vector<ZunID> ids(bytes ? bytes->size() / sizeof(ZunID) : 0);
  if (!ids.empty()) std::memcpy(ids.data(), bytes->data(), ids.size() * sizeof(ZunID));
  return ids;
}

ZunResult RegistryDict::GetValue(std::string_view key, DictValue& value) {
  const DictValue* found = find(key);
  if (!found) return kErrKeyNotFound;
  value = *found;
  return kOk;
}

ZunResult RegistryDict::SetValue(std::string_view key, DictValue value) {
  Put(key, std::move(value));
  return kOk;
}

ZunResult RegistryDict::Remove(std::string_view key) {
  const auto entry = std::ranges::find(entries_, key, &Entry::key);
  if (entry == entries_.end()) return kErrKeyNotFound;
  // Later entries move down by one, so an index used with GetInfoByIndex() must not advance after
  // a removal.
  entries_.erase(entry);
  return kOk;
}

ZunResult RegistryDict::GetInfoByIndex(size_t index, std::string& key) {
  if (index >= entries_.size()) return kErrKeyNotFound;
  key = entries_[index].key;
  return kOk;
}

std::string RegistryDict::CanonicalName(std::string_view key) { return find(key) ? std::string(key) : std::string(); }

}  // namespace ruvi
