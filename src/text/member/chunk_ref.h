// A chunk of a text member's text that a script names, such as member.word[3] or member.line[2..4]: it reads and
// sets the text and formats of its range, narrows to smaller chunks, and puts text into, before or after itself.
#pragma once

#include <optional>

#include "interfaces/module/script_object.h"
#include "platform/text/text.h"
#include "text/engine/text_interfaces.h"

namespace ruvi {

class CTextAsset;

// The first character of the movie's itemDelimiter, or none when it cannot be had.
TextDelimiter txt_ItemDelimiter(CTextAsset& asset);

// A range of characters, end exclusive, with the kind of chunk that narrowed it and the separators to put before
// text when the chunk lies past the end. A start of -1 marks a reference that names nothing.
struct ChunkSpan {
  TextRange range;
  Symbol kind = {};
  int64_t padCount = 0;
  TextDelimiter padding = ' ';
  // Where the item or line that the chunk lies in ends, -1 when it lies in none: a word deleted takes the blanks after
  // it up to there, and leaves the delimiter or return that ends that item or line.
  int64_t enclosingEnd = -1;
};

class TextMemberChunkRef final : public Component<IZunMmPropertyReference> {
 public:
  // Over the whole text.
  explicit TextMemberChunkRef(CTextAsset& asset);
  TextMemberChunkRef(CTextAsset& asset, const ChunkSpan& span) : asset_(&asset), span_(span) {}
  ~TextMemberChunkRef() override;

  const TextRange& range() const { return span_.range; }

  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol kind, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol kind, ValueSpan indexes, ScriptValue& reference) override;
  size_t AccessPropChain(const ScriptValue&, std::span<const PropertyStep>, ScriptValue&) override { return 0; }
  ZunResult GetContents(ScriptValue& value) override;
  ZunResult PutInto(const ScriptValue* value) override;
  ZunResult PutBefore(const ScriptValue& value) override;
  ZunResult PutAfter(const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  // The member's words for a property of its own that it could not set.
  std::string FailureText(ZunResult result, Symbol name) override;

 private:
  TextRange whole(TextRange range) const;
  bool valid() const { return span_.range.start >= 0; }
  // The narrower chunk, or nothing when the indexes or the kind do not name one.
  std::optional<ChunkSpan> narrowed(Symbol kind, ValueSpan indexes) const;
  // kErrNoSuchMethod when `property` is one the chunk has, for the language to index its value; kErrNoSuchProperty
  // when it has none.
  ZunResult indexedProperty(const ScriptValue& self, Symbol property);
  ZunResult replace(int64_t start, int64_t end, std::string_view text);
  ZunResult textOf(const ScriptValue& value, std::string& text) const;
  std::string padding(int64_t count) const;

  Ref<CTextAsset> asset_;
  ChunkSpan span_;
  // The member's own reference, which also has the member's properties.
  bool wholeMember_ = false;
  // Why the member's text could not be read when the reference was made, as when its media have not come: every
  // operation answers it, where the empty text in their place would be read, counted and edited as the member's.
  ZunResult unread_ = kOk;
};

}  // namespace ruvi
