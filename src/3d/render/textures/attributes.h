// Named, keyed settings of texture objects and compressed texture sources, found by name, typed and sized, read
// and written without knowing the class. `QLXAttributeTable` serves them over a static list of rows whose values
// live in the owner's own fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

enum class AttributeType : uint32_t { Bool = 1, Text = 5, Byte = 6, Word = 8, Unavailable = 99 };

struct QLXAttributeRow {
  const char* name;
  int32_t key;
  uint32_t size;  // of the value; for a text, the least a reader's buffer must hold
  AttributeType type;
};

class QLXAttributes : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetAttribute(int32_t key, uint32_t size, void* buffer) = 0;
  virtual QLXRESULT SetAttribute(int32_t key, uint32_t size, const void* value) = 0;
  virtual QLXRESULT GetAttributeType(int32_t key, uint32_t* type) = 0;
  virtual QLXRESULT FindAttributeKeys(const char* const* names, uint32_t count, int32_t* keys) = 0;
  virtual QLXRESULT GetAttributeName(uint32_t index, const char** name) = 0;
  virtual QLXRESULT GetAttributeSize(int32_t key, uint32_t* size) = 0;
  virtual QLXRESULT GetAttributeCount(uint32_t* count) = 0;
};

// The first row with a matching key or name wins.
class QLXAttributeTable {
 public:
  QLXRESULT Init(const QLXAttributeRow* rows, uint32_t count);
  // Points a row at the owner's field: a value of the row's size, or for a text row a text that may be absent.
  QLXRESULT BindValue(int32_t key, void* field);
  QLXRESULT BindText(int32_t key, std::optional<std::string>* field);

  // A text is read with its terminator into a buffer of size + 1 bytes; an absent text copies nothing.
  QLXRESULT GetAttribute(int32_t key, uint32_t size, void* buffer) const;
  // A text takes size as its length without terminator, and size + 1 bytes are read from the value.
  QLXRESULT SetAttribute(int32_t key, uint32_t size, const void* value);
  QLXRESULT GetAttributeType(int32_t key, uint32_t* type) const;
  // A name that no row has gives key 0.
  QLXRESULT FindAttributeKeys(const char* const* names, uint32_t count, int32_t* keys) const;
  QLXRESULT GetAttributeName(uint32_t index, const char** name) const;
  // A text's current length.
  QLXRESULT GetAttributeSize(int32_t key, uint32_t* size) const;
  QLXRESULT GetAttributeCount(uint32_t* count) const;

  void Clear();
  void DestroyTable();

 private:
  struct Binding {
    void* value = nullptr;
    std::optional<std::string>* text = nullptr;
  };
  int find(int32_t key) const;

  const QLXAttributeRow* rows_ = nullptr;
  uint32_t count_ = 0;
  std::vector<Binding> bindings_;
};

// The attribute queries that an owner answers straight from its table of rows; reading and writing values stay
// its own, since what a value does when it changes differs from owner to owner.
class CQLXTableAttributes : public virtual QLXAttributes {
 public:
  QLXRESULT GetAttributeType(int32_t key, uint32_t* type) override { return table_.GetAttributeType(key, type); }
  QLXRESULT FindAttributeKeys(const char* const* names, uint32_t count, int32_t* keys) override {
    return table_.FindAttributeKeys(names, count, keys);
  }
  QLXRESULT GetAttributeName(uint32_t index, const char** name) override {
    return table_.GetAttributeName(index, name);
  }
  QLXRESULT GetAttributeSize(int32_t key, uint32_t* size) override { return table_.GetAttributeSize(key, size); }
  QLXRESULT GetAttributeCount(uint32_t* count) override { return table_.GetAttributeCount(count); }

 protected:
  QLXAttributeTable table_;
};

}  // namespace ruvi
