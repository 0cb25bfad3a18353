// A chunk reference: the object behind `text.line[2].word[1]`. It names a chunk of a string, which it can only read,
// or of a variable or field, which it can change too.
#pragma once

#include "platform/base/ref.h"
#include "script/chunks/chunk_edit.h"

namespace ruvi {

class TextChunkRef final : public ValueObject {
 public:
  explicit TextChunkRef(ScriptValue string) : held(std::move(string)) {}
  explicit TextChunkRef(const TextTarget& where) : target(where) {}

  bool holdsString() const { return !held.isNone(); }

  Symbol ilk(VmContext&) const override { return holdsString() ? sym::string : sym::field; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;

  ScriptValue held;
  TextTarget target;
  TextChunkPath chunk;
};

// Both refer to the whole text at first.
inline Ref<TextChunkRef> chunk_NewRef(ScriptValue string) { return makeRef<TextChunkRef>(std::move(string)); }
inline Ref<TextChunkRef> chunk_NewRef(const TextTarget& target) { return makeRef<TextChunkRef>(target); }

// The chunk as a string; none when its variable does not exist, or after an error.
ScriptValue chunk_RefGetText(VmContext& vm, const TextChunkRef& ref);
// Whether `name` is a kind of chunk, as word or words, that a text's reference narrows to or counts.
bool chunk_IsChunkWord(Symbol name);

}  // namespace ruvi
