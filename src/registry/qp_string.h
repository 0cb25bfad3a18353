// Display texts of modules, looked up by a key and a number. This player's pool holds none, and says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvi {

class MsgPool {
 public:
  // Empty for a key too long to form a message name.
  static std::string_view GetString(std::string_view key, int32_t /*number*/) {
    constexpr size_t kMaxKeyLength = 249;
    return key.size() <= kMaxKeyLength ? "** String Not Available! **" : "";
  }
};

class QPString {
 public:
  QPString(std::string_view key, int32_t number) : text_(MsgPool::GetString(key, number)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace ruvi
