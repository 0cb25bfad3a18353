// A node's user properties: one text of name=value; pairs, as world files carry it. A value is found by name in
// the text itself (the first occurrence of the name decides); Parse splits the text into names and values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXUserPropertyList : virtual public QLXUnknown {
 public:
  virtual QLXRESULT SetText(const std::string& text) = 0;
  // 0x80000008 until a text is set.
  virtual QLXRESULT GetText(std::string* out) = 0;
  virtual QLXRESULT GetValue(const std::string& name, std::string* value) = 0;
  virtual QLXRESULT Parse() = 0;
  virtual QLXRESULT GetCount(uint32_t* count) = 0;
  virtual QLXRESULT GetName(uint32_t index, std::string* name) = 0;
  virtual QLXRESULT GetValueAt(uint32_t index, std::string* value) = 0;
  // The text from where Parse stopped reading: pairs after an empty value or a pair left unended, which no name
  // reaches but which are the node's all the same. Empty when every pair was read.
  virtual QLXRESULT GetUnreadText(std::string* out) = 0;
};

class CQLXUserPropertyList final : public QLXUserPropertyList {
 public:
  QLXRESULT SetText(const std::string& text) override;
  QLXRESULT GetText(std::string* out) override;
  QLXRESULT GetValue(const std::string& name, std::string* value) override;
  QLXRESULT Parse() override;
  QLXRESULT GetCount(uint32_t* count) override;
  QLXRESULT GetName(uint32_t index, std::string* name) override;
  QLXRESULT GetValueAt(uint32_t index, std::string* value) override;
  QLXRESULT GetUnreadText(std::string* out) override;

 private:
  std::optional<std::string> text_;
  size_t unread_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

}  // namespace ruvi
