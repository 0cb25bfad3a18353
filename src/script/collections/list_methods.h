// The methods of linear lists, and what the player's kinds of list add to them.
#pragma once

#include "script/collections/list.h"
#include "script/values/class_support.h"

namespace ruvi {

ScriptValue val_ListMessage(ListObject& list, ScriptCall& call);
ScriptValue val_SpriteListMessage(ListObject& list, ScriptCall& call);
ScriptValue val_FilterListMessage(ListObject& list, ScriptCall& call);
bool val_ListRespondsTo(Symbol message);

// The `count` and `ilk` methods of every collection. `ilk(x, #list)` holds for all of them.
ScriptValue answerCount(ScriptCall& call, size_t count);
ScriptValue answerCollectionIlk(ScriptCall& call, Symbol ilk, Symbol exactIlk);

// The collection methods have consecutive symbols, `add` to `duplicate`, so a message finds its method by index.
template <typename Receiver>
class CollectionMethods {
 public:
  constexpr CollectionMethods(std::initializer_list<MethodRow<Receiver>> rows) {
    for (const auto& row : rows) rows_[slotOf(row.name)] = row;
  }

  bool has(Symbol message) const { return slotOf(message) < kCount && rows_[slotOf(message)].run; }

  ScriptValue run(Receiver& receiver, ScriptCall& call) const {
    if (!has(call.message)) return call.decline();
    const MethodRow<Receiver>& row = rows_[slotOf(call.message)];
    // The receiver is the first of the arguments counted, so the text names the method to say which count is meant.
    if (row.count >= 0 && call.count() != row.count) return call.fail(argumentCountError(row.count), call.message);
    return row.run(receiver, call);
  }

 private:
  static constexpr size_t slotOf(Symbol name) { return static_cast<size_t>(name) - static_cast<size_t>(sym::add); }
  static constexpr size_t kCount = static_cast<size_t>(sym::duplicate) - static_cast<size_t>(sym::add) + 1;

  MethodRow<Receiver> rows_[kCount] = {};
};

}  // namespace ruvi
