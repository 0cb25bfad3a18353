/*
 * Gives the effect kinds their common base: a store of values keyed by lower-cased names, a
 * texture list, an op list, and searches through the descriptor table handed to the constructor.
 * Store and table are separate: SetProperty and GetProperty go to the store without consulting the
 * table, while HasProperty, GetPropertyType and the descriptor queries answer from the table
 * without consulting the store. InitializeDefaults carries values from the table into the store.
 */
#include "3d/render/post/post_effect.h"

#include <algorithm>

#include "3d/render/textures/texture_object.h"

namespace ruvi {
namespace {

std::string lowerCase(std::string_view name) {
  std::string lower(name);
  // Only A to Z change, whatever the locale, so the bytes of a multi-byte character pass through
  // untouched.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return lower;
}

bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && lowerCase(a) == lowerCase(b); }

// The descriptor of the base, which no kind uses.
constexpr PPEffectPropertyDescriptor kEmptyDescriptor{};

}  // namespace

CQLXPPEffect::~CQLXPPEffect() = default;

QLXRESULT CQLXPPEffect::GetProperty(std::string_view name, int32_t* type, const void** data) {
  return properties_.Get(lowerCase(name), type, data);
}

QLXRESULT CQLXPPEffect::SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) {
  return properties_.Set(lowerCase(name), key, type, data);
}

// Hands out the member itself, so what the caller adds or removes changes the effect directly, and
// the pointer must not outlive the effect.
QLXRESULT CQLXPPEffect::GetTextureList(std::vector<Ref<QLXTextureObject>>** out) {
  if (!out) return qlx::kBadArgument;
  *out = &textures_;
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::GetOpList(std::vector<uint32_t>** out) {
  if (!out) return qlx::kBadArgument;
  *out = &ops_;
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::GetPropertyNames(std::string* names, uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  // With three descriptors, a *count of 2 writes two names, and a *count of 10 writes three and
  // comes back as 3. A *count of 0 lets names be null.
  const uint32_t n = std::min(*count, descriptorCount_);
  if (n > 0 && !names) return qlx::kNullPointer;
  for (uint32_t i = 0; i < n; ++i) names[i] = std::string(descriptors_[i].name);
  *count = n;
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::GetPropertyType(std::string_view name, int32_t* type) {
  int32_t index = -1;
  FindPropertyIndex(name, &index);
  if (index < 0) return qlx::kOutOfRange;
  if (!type) return qlx::kNullPointer;
  *type = descriptors_[index].type;
  return qlx::kOk;
}

bool CQLXPPEffect::HasProperty(std::string_view name) {
  int32_t index = -1;
  FindPropertyIndex(name, &index);
  return index >= 0;
}

// Each value is stored under its table index as key, so three rows take keys 0, 1 and 2. Matrix
// and list rows are skipped and stay unstored until someone sets them.
QLXRESULT CQLXPPEffect::InitializeDefaults() {
  for (uint32_t i = 0; i < descriptorCount_; ++i) {
    const PPEffectPropertyDescriptor& descriptor = descriptors_[i];
    const std::string_view name = descriptor.name.substr(0, 255);
    if (descriptor.type == ppproperty::kFloat) {
      SetProperty(name, i, ppproperty::kFloat, &descriptor.defaultValue);
    } else if (descriptor.type == ppproperty::kInteger) {
      const auto value = static_cast<int32_t>(descriptor.defaultValue);
      SetProperty(name, i, ppproperty::kInteger, &value);
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::GetPropertyCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = descriptorCount_;
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::GetPropertyDescriptor(uint32_t index, const PPEffectPropertyDescriptor** out) {
  if (!out) return qlx::kNullPointer;
  // This test precedes the range check, so an effect without descriptors answers every index with
  // the empty one.
  if (descriptorCount_ == 0) return *out = &kEmptyDescriptor, qlx::kOk;
  if (index >= descriptorCount_) return qlx::kOutOfRange;
  *out = &descriptors_[index];
  return qlx::kOk;
}

QLXRESULT CQLXPPEffect::FindPropertyIndex(std::string_view name, int32_t* index) {
  if (!index) return qlx::kNullPointer;
  *index = -1;
  for (uint32_t i = 0; i < descriptorCount_; ++i) {
    if (sameName(descriptors_[i].name, name)) {
      *index = static_cast<int32_t>(i);
      break;
    }
  }
  return qlx::kOk;
}

float CQLXPPEffect::floatProperty(std::string_view name, float fallback) {
  return properties_.FloatValue(lowerCase(name), fallback);
}

const float* CQLXPPEffect::matrixProperty(std::string_view name) {
  int32_t type = 0;
  const void* data = nullptr;
  if (qlxFailed(GetProperty(name, &type, &data)) || type != ppproperty::kMatrix) return nullptr;
  return static_cast<const float*>(data);
}

}  // namespace ruvi
