#include "3d/worldfile/manager/name_map.h"

#include <algorithm>

#include "3d/base/marker.h"
#include "platform/text/text.h"

namespace ruvi {

namespace {

// Letters beyond ASCII are folded too, as the palettes fold the names they look up: a name that differs from one of
// the world's only by the case of an accented letter is the same name, and comes out wholly in lower case.
void lowerCase(std::string& text) { text = txt_FoldCase(text); }

}  // namespace

CQLXNameMapTable::CQLXNameMapTable() {
  reserved_.insert("");
  renamings_[""] = "";
}

QLXRESULT CQLXNameMapTable::AddName(std::string name) {
  lowerCase(name);
  if (!name.empty()) reserved_.insert(name);
  return qlx::kOk;
}

QLXRESULT CQLXNameMapTable::AddMapping(std::string name, const std::string& newName) {
  lowerCase(name);
  if (renamings_.contains(name)) return qlx::kOk;
  reserved_.insert(name);
  reserved_.insert(newName);
  renamings_[name] = newName;
  return qlx::kOk;
}

QLXRESULT CQLXNameMapTable::SetSuffix(std::string suffix) {
  lowerCase(suffix);
  suffix_ = std::move(suffix);
  counter_ = 0;
  return qlx::kOk;
}

bool CQLXNameMapTable::reserved(const std::string& name) {
  if (reserved_.contains(name)) return true;
  uint32_t id = 0;
  return taken_ && taken_->Find(name, &id) == qlx::kOk && id != 0;
}

bool CQLXNameMapTable::renamed(const std::string& name) {
  if (reserved_.contains(name)) return true;
  uint32_t id = 0;
  if (!taken_ || taken_->Find(name, &id) != qlx::kOk || id == 0) return false;
  if (!markedOnly_) return true;
  Ref<QLXMarker> entry;
  bool marked = false;
  return qlxSucceeded(taken_->GetResourcePtr(id, &entry)) && entry && qlxSucceeded(entry->Marked(&marked)) && marked;
}

std::string CQLXNameMapTable::unique(const std::string& name) {
  if (!reserved(name)) return name;
  const size_t at = suffix_.empty() ? std::string::npos : name.find(suffix_);
  const std::string prefix = (at == std::string::npos ? name : name.substr(0, at)) + suffix_;
  // The world's numbered copies of the name are passed at once, rather than one after the other in every load.
  if (auto* palette = dynamic_cast<CQLXPalette*>(taken_.get()))
    counter_ = std::max(counter_, palette->NumberedRun(prefix));
  std::string candidate;
  do {
    candidate = prefix + std::to_string(++counter_);
  } while (reserved(candidate));
  return candidate;
}

QLXRESULT CQLXNameMapTable::AddRenaming(std::string name, bool makeUnique) {
  lowerCase(name);
  if (name.empty() || renamings_.contains(name)) return qlx::kOk;
  if (!reserved(name)) return qlx::kNotFound;
  const std::string renamed = makeUnique ? unique(name) : name;
  reserved_.insert(renamed);
  renamings_[name] = renamed;
  return qlx::kOk;
}

QLXRESULT CQLXNameMapTable::MapName(std::string* name) {
  if (!name) return qlx::kNullPointer;
  lowerCase(*name);
  auto found = renamings_.find(*name);
  if (found == renamings_.end() && !renamed(*name)) {
    // A name new to the world, or one of its objects that the load refers to, stays itself for the whole load.
    reserved_.insert(*name);
    renamings_.emplace(*name, *name);
    return qlx::kOk;
  }
  if (found == renamings_.end()) {
    const std::string renamed = unique(*name);
    reserved_.insert(renamed);
    found = renamings_.emplace(*name, renamed).first;
  }
  *name = found->second;
  return qlx::kOk;
}

CQLXNameMap::CQLXNameMap(uint32_t tables) {
  for (uint32_t i = 0; i < tables; ++i) tables_.push_back(makeRef<CQLXNameMapTable>());
}

CQLXNameMapTable* CQLXNameMap::GetTable(uint32_t palette) const {
  return palette < tables_.size() ? tables_[palette].get() : nullptr;
}

}  // namespace ruvi
