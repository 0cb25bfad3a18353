/*
 * Keeps one table for the whole process that pairs text objects with numbers, in both directions.
 * The pointers are plain and hold no reference, so an object has to be forgotten before it is
 * destroyed.
 */
#include "text/engine/text_object_ids.h"

#include <unordered_map>

namespace ruvi {
namespace {

struct Ids {
  std::unordered_map<int64_t, CZunText*> objects;
  std::unordered_map<const CZunText*, int64_t> numbers;
  int64_t next = 1;
};

Ids& ids() {
  static Ids table;
  return table;
}

}  // namespace

int64_t tmb_TextObjectId(CZunText& text) {
  Ids& table = ids();
  if (const auto found = table.numbers.find(&text); found != table.numbers.end()) return found->second;
  const int64_t id = table.next++;
  table.numbers.emplace(&text, id);
  table.objects.emplace(id, &text);
  return id;
}

CZunText* tmb_TextObjectWithId(int64_t id) {
  const auto found = ids().objects.find(id);
  return found == ids().objects.end() ? nullptr : found->second;
}

void tmb_ForgetTextObject(const CZunText& text) {
  Ids& table = ids();
  const auto found = table.numbers.find(&text);
  if (found == table.numbers.end()) return;
  // The object's entry goes first, because its number is read from the entry that the next line
  // erases.
  table.objects.erase(found->second);
  table.numbers.erase(found);
}

}  // namespace ruvi
