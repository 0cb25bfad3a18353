/*
 * Answers by name straight from the current text, but by index from what the last Parse split off.
 * SetText stores the text without splitting it, so Parse must run again before the indexed names
 * and values, or the unread rest, match a new text.
 */
#include "3d/scene/nodes/user_property_list.h"

namespace ruvi {

QLXRESULT CQLXUserPropertyList::SetText(const std::string& text) {
  text_ = text;
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::GetText(std::string* out) {
  if (!out) return qlx::kNullPointer;
  if (!text_) return qlx::kNotInitialised;
  *out = *text_;
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::GetValue(const std::string& name, std::string* value) {
  if (!value) return qlx::kNullPointer;
  if (!text_) return qlx::kNotInitialised;
  const std::string& text = *text_;
  const size_t at = text.find(name);
  if (at == std::string::npos) return qlx::kPropertyNameNotFound;
  const size_t equals = text.find('=', at);
  if (equals == std::string::npos) return qlx::kPropertyNameNotFound;
  const size_t end = text.find(';', equals);
  // An ending semicolon is required: in a=12; the equals sign is at 1 and the end at 4, giving the
  // two characters from 2.
  if (end == std::string::npos || end == equals + 1) return qlx::kPropertyValueMissing;
  *value = text.substr(equals + 1, end - equals - 1);
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::Parse() {
  names_.clear();
  values_.clear();
  unread_ = 0;
  if (!text_) return qlx::kOk;
  const std::string& text = *text_;
  // `unread_` moves on only after a whole pair, so a break leaves it where the failed pair began,
  // blanks included: a=1; b=;c=2; stops with 4, and the unread text starts at the space before b.
  for (size_t at = 0;; unread_ = at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
    const size_t equals = text.find('=', at);
    if (equals == std::string::npos) break;
    const size_t end = text.find(';', equals);
    if (end == std::string::npos || end == equals + 1) break;
    names_.push_back(text.substr(at, equals - at));
    values_.push_back(text.substr(equals + 1, end - equals - 1));
    at = end + 1;
  }
  return qlx::kOk;
}

// The bound on `unread_` also covers a shorter text set since the last Parse, where the old
// position would lie past the end.
QLXRESULT CQLXUserPropertyList::GetUnreadText(std::string* out) {
  if (!out) return qlx::kNullPointer;
  *out = text_ && unread_ < text_->size() ? text_->substr(unread_) : std::string();
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::GetCount(uint32_t* count) {
  if (!count) return qlx::kNotInitialised;
  *count = static_cast<uint32_t>(names_.size());
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::GetName(uint32_t index, std::string* name) {
  if (!name) return qlx::kNotInitialised;
  if (index >= names_.size()) return qlx::kPropertyIndexBeyond;
  *name = names_[index];
  return qlx::kOk;
}

QLXRESULT CQLXUserPropertyList::GetValueAt(uint32_t index, std::string* value) {
  if (!value) return qlx::kNotInitialised;
  if (index >= values_.size()) return qlx::kPropertyIndexBeyond;
  *value = values_[index];
  return qlx::kOk;
}

}  // namespace ruvi
