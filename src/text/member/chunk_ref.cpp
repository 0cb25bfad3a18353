#include "text/member/chunk_ref.h"

#include <algorithm>

#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/symbol.h"
#include "text/member/chunks.h"
#include "text/member/text_asset.h"
#include "text/sprite/text_sprite.h"

namespace ruvi {
namespace {

// The byte at which a character of UTF-8 text starts; the end for characters beyond it.
size_t byteOfCharacter(std::string_view text, int64_t character) {
  size_t at = 0;
  for (int64_t seen = -1; at < text.size(); ++at) {
    if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80 && ++seen == character) break;
  }
  return at;
}

// How chunk puts insert text into the engine.
constexpr int32_t kInsertMode = 2;

Symbol named(std::string_view name) { return ModuleServices::symbolFor(name); }

// The whole text as UTF-8.
std::string wholeText(IZunText& text) {
  int64_t length = 0;
  Ref<MemHandle> handle;
  if (failed(text.GetByteLength(length)) || length == 0 || failed(text.CopyText(0, length, handle)) || !handle)
    return {};
  // The copy ends in a zero byte that is not part of the text.
  return {reinterpret_cast<const char*>(handle->data()), std::min(handle->size(), static_cast<size_t>(length))};
}

int64_t toBytes(IZunText& text, int64_t offset) {
  int64_t bytes = 0;
  return succeeded(text.CharToByteOffset(offset, &bytes)) ? bytes : offset;
}

int64_t toChars(IZunText& text, int64_t offset) {
  int64_t chars = 0;
  return succeeded(text.ByteToCharOffset(offset, &chars)) ? chars : offset;
}

}  // namespace

TextDelimiter txt_ItemDelimiter(CTextAsset& asset) {
  const auto player = query<IZunVtPlayer>(asset.callback());
  Ref<IZunVtMovie> movie;
  if (!player || failed(player->GetActiveMovie(movie)) || !movie) return 0;
  const ScriptValue args[] = {ScriptValue("the itemDelimiter")};
  ScriptValue result;
  std::string text;
  if (failed(movie->CallHandler(named("value"), args, &result)) || failed(asset.utils().ValueToString(result, text)) ||
      text.empty())
    return {};
  return TextDelimiter::firstOf(text);
}

namespace {

std::optional<ChunkSplit> splitOf(CTextAsset& asset, Symbol kind) {
  if (kind == named("Word")) return ChunkSplit{.words = true};
  if (kind == named("Line") || kind == named("Paragraph")) return ChunkSplit{kLineSeparator, false};
  // With no item delimiter, as after `the itemDelimiter = ""`, the whole text is one item, as in a field.
  if (kind == named("Item")) return ChunkSplit{txt_ItemDelimiter(asset), false};
  return std::nullopt;
}

// Why a chunk could not be narrowed: an index that is not a number says so, as it does for a field.
ZunResult narrowingFailure(CTextAsset& asset, Symbol kind, ValueSpan indexes) {
  const bool chunkKind = kind == named("Char") || kind == named("Byte") || kind == named("Word") ||
                         kind == named("Item") || kind == named("Line") || kind == named("Paragraph");
  int64_t number = 0;
  for (const ScriptValue& index : indexes) {
    if (chunkKind && indexes.size() <= 2 && failed(asset.utils().ValueToInteger(index, number)))
      return kErrIntegerExpected;
  }
  return kErrNoSuchProperty;
}

// The kinds of chunk that a text has; any other is asked of the hidden 3D member where there is one.
bool isTextChunk(Symbol kind) {
  return kind == named("Char") || kind == named("Byte") || kind == named("Word") || kind == named("Item") ||
         kind == named("Line") || kind == named("Paragraph");
}

}  // namespace

TextMemberChunkRef::TextMemberChunkRef(CTextAsset& asset)
    : asset_(&asset), wholeMember_(true), unread_(asset.ensureLoaded()) {
  if (IZunText* text = asset.editedText()) (void)text->GetCharLength(span_.range.end);
}

TextMemberChunkRef::~TextMemberChunkRef() = default;

ZunResult TextMemberChunkRef::CountElements(Symbol kind, int32_t& count) {
  if (failed(unread_)) return unread_;
  IZunText* text = asset_->editedText();
  if (!valid() || !text) return kErrNoSuchProperty;
  if (kind == named("Char")) return count = static_cast<int32_t>(span_.range.end - span_.range.start), kOk;
  const int64_t start = toBytes(*text, span_.range.start);
  const int64_t end = toBytes(*text, span_.range.end);
  if (kind == named("Byte")) return count = static_cast<int32_t>(end - start), kOk;
  const auto split = splitOf(*asset_, kind);
  if (!split) {
    const Ref<IZunMmPropertyReference> shown = isTextChunk(kind) ? nullptr : asset_->companionReference();
    return shown ? shown->CountElements(kind, count) : kErrNoSuchProperty;
  }
  const std::string all = wholeText(*text);
  const std::string_view part = std::string_view(all).substr(start, end - start);
  count = static_cast<int32_t>(txt_CountChunks(part, *split));
  return kOk;
}

std::optional<ChunkSpan> TextMemberChunkRef::narrowed(Symbol kind, ValueSpan indexes) const {
  IZunText* text = asset_->editedText();
  if (!valid() || !text || indexes.empty() || indexes.size() > 2) return std::nullopt;
  int64_t first = 0;
  if (failed(asset_->utils().ValueToInteger(indexes[0], first))) return std::nullopt;
  // As in a field or a string: a chunk numbered below 1 leaves the text whole.
  if (first < 1) return span_;
  std::optional<int64_t> last;
  if (indexes.size() == 2) {
    int64_t value = 0;
    if (failed(asset_->utils().ValueToInteger(indexes[1], value))) return std::nullopt;
    // A last below 1 means the first alone; one below the first is an empty range of characters there, or the
    // first word, item or line alone.
    const bool characters = kind == named("Char") || kind == named("Byte");
    if (value >= 1 && (value >= first || characters)) last = value;
  }
  ChunkSpan chunk{span_.range, kind};
  const bool single = !last || *last == 1;
  TextRange found;
  if (kind == named("Char") || kind == named("Byte")) {
    found = {span_.range.start + first - 1, span_.range.start + last.value_or(first)};
    const int64_t length = span_.range.end - span_.range.start;
    if (kind == named("Char") && single && first - 1 > length) {
      chunk.padCount = first - 1 - length;
      chunk.padding = ' ';
    }
  } else {
    const auto split = splitOf(*asset_, kind);
    if (!split) return std::nullopt;
    const int64_t start = toBytes(*text, span_.range.start);
    const int64_t end = toBytes(*text, span_.range.end);
    const std::string all = wholeText(*text);
    const FoundChunk hit = txt_FindChunk(std::string_view(all).substr(start, end - start), *split, first, last);
    if (single && hit.chunksMet < first) {
      chunk.padCount = first - hit.chunksMet;
      chunk.padding = split->words ? TextDelimiter(' ') : split->separator;
    }
    found = {toChars(*text, start + hit.start), toChars(*text, start + hit.end)};
  }
  chunk.range.start = std::min(std::max(span_.range.start, found.start), span_.range.end);
  chunk.range.end = std::max(std::min(span_.range.end, found.end), chunk.range.start);
  const bool encloses = kind == named("Item") || kind == named("Line") || kind == named("Paragraph");
  chunk.enclosingEnd = encloses ? chunk.range.end : span_.enclosingEnd;
  return chunk;
}

// An index after a property that is no chunk, as in `m.hyperlinks[1]` or `m.rect[3]`, is taken in the property's
// value: the text says it has no items of that name, and the language reads the property and takes the item from
// what it holds.
ZunResult TextMemberChunkRef::indexedProperty(const ScriptValue& self, Symbol property) {
  ScriptValue value;
  const bool has =
      succeeded(GetProp(self, property, {}, value)) || (wholeMember_ && succeeded(asset_->GetProp(property, value)));
  return has ? kErrNoSuchMethod : kErrNoSuchProperty;
}

ZunResult TextMemberChunkRef::AccessPropRef(const ScriptValue& self, Symbol kind, ValueSpan indexes,
                                            ScriptValue& reference) {
  if (failed(unread_)) return unread_;
  if (!isTextChunk(kind)) {
    if (const Ref<IZunMmPropertyReference> shown = asset_->companionReference())
      return shown->AccessPropRef(self, kind, indexes, reference);
    if (const ZunResult result = indexedProperty(self, kind); result != kErrNoSuchProperty) return result;
  }
  auto chunk = narrowed(kind, indexes);
  if (!chunk) return narrowingFailure(*asset_, kind, indexes);
  const auto instances = query<IZunMmInstance>(asset_->callback());
  if (!instances) return kErrNotAvailable;
  reference = instances->InstanceToValue(*makeRef<TextMemberChunkRef>(*asset_, *chunk));
  return kOk;
}

ZunResult TextMemberChunkRef::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) {
  if (failed(unread_)) return unread_;
  if (!indexes.empty() && !isTextChunk(property)) {
    if (const Ref<IZunMmPropertyReference> shown = asset_->companionReference())
      return shown->GetProp(self, property, indexes, value);
    if (const ZunResult result = indexedProperty(self, property); result != kErrNoSuchProperty) return result;
  }
  if (!indexes.empty()) {
    const auto chunk = narrowed(property, indexes);
    return chunk ? makeRef<TextMemberChunkRef>(*asset_, *chunk)->GetContents(value)
                 : narrowingFailure(*asset_, property, indexes);
  }
  if (property == named("Ref")) return value = self, kOk;
  if (property == named("Text")) return GetContents(value);
  // The number of characters of the chunk, as a chunk of a field or a string answers it.
  if (property == named("Length")) {
    if (!valid()) return kErrNoSuchProperty;
    return value = std::max<int64_t>(span_.range.end - span_.range.start, 0), kOk;
  }
  if (property == named("Range")) {
    (void)asset_->lists().NewList(value);
    (void)asset_->lists().Append(value, span_.range.start + 1);
    (void)asset_->lists().Append(value, span_.range.end);
    return kOk;
  }
  return asset_->GetRangeProp(span_.range, property, value);
}

ZunResult TextMemberChunkRef::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (failed(unread_)) return unread_;
  if (!indexes.empty() && !isTextChunk(property)) {
    if (const Ref<IZunMmPropertyReference> shown = asset_->companionReference())
      return shown->SetProp(property, indexes, value);
  }
  if (!indexes.empty()) {
    const auto chunk = narrowed(property, indexes);
    return chunk ? makeRef<TextMemberChunkRef>(*asset_, *chunk)->PutInto(&value)
                 : narrowingFailure(*asset_, property, indexes);
  }
  if (property == named("Range")) return kErrNoSuchProperty;
  return asset_->SetRangeProp(whole(span_.range), property, value);
}

// Hiliting a chunk selects it, as it does in a field.
std::string TextMemberChunkRef::FailureText(ZunResult, Symbol name) {
  return asset_->takeFailedImport(sym_GetName(name));
}

ZunResult TextMemberChunkRef::CallMethod(ZunMmCallInfo& call) {
  if (failed(unread_)) return unread_;
  if (call.method != named("hilite")) return kErrNotSupported;
  IZunText* text = asset_->text();
  if (!valid() || !text) return kErrNoSuchProperty;
  if (const ZunResult result = asset_->selectFromScript(span_.range.start, span_.range.end); failed(result))
    return result;
  asset_->changed(kTextMediaChanged);
  return kOk;
}

ZunResult TextMemberChunkRef::GetContents(ScriptValue& value) {
  if (failed(unread_)) return unread_;
  IZunText* text = asset_->editedText();
  if (!valid() || !text) return kErrNoSuchProperty;
  if (const CTextSprite* editing = asset_->editingSprite(); editing && editing->hasOverlay()) {
    // The chunk of what the view shows, which becomes the member's text when it closes.
    const std::string shown = *editing->overlayText();
    const size_t from = byteOfCharacter(shown, span_.range.start);
    const size_t to = byteOfCharacter(shown, std::max(span_.range.start, span_.range.end));
    value = asset_->utils().StringToValue(std::string_view(shown).substr(from, to - from));
    return kOk;
  }
  const int64_t start = toBytes(*text, span_.range.start);
  const int64_t end = toBytes(*text, span_.range.end);
  const std::string all = wholeText(*text);
  value = asset_->utils().StringToValue(std::string_view(all).substr(start, std::max<int64_t>(end - start, 0)));
  return kOk;
}

ZunResult TextMemberChunkRef::textOf(const ScriptValue& value, std::string& text) const {
  if (succeeded(asset_->utils().ValueToString(value, text))) return kOk;
  const auto player = query<IZunVtPlayer>(asset_->callback());
  Ref<IZunVtMovie> movie;
  if (!player || failed(player->GetActiveMovie(movie)) || !movie) return kErrNotAvailable;
  ScriptValue converted;
  const ScriptValue args[] = {value};
  if (const ZunResult result = movie->CallHandler(named("string"), args, &converted); failed(result)) return result;
  return asset_->utils().ValueToString(converted, text);
}

// A chunk that names one of a picture's two placeholder characters names the picture to an edit: it is taken whole,
// and text put before or after it goes beside it.
TextRange TextMemberChunkRef::whole(TextRange range) const {
  if (IZunText* text = asset_->editedText()) (void)text->GetWholeCharacters(range);
  return range;
}

ZunResult TextMemberChunkRef::replace(int64_t start, int64_t end, std::string_view characters) {
  IZunText* text = asset_->editedText();
  if (!text) return kErrNotAvailable;
  if (CTextSprite* editing = asset_->editingSprite(); editing && editing->hasOverlay()) {
    // The view holds the text while it is open; it takes the change and gives it to the member when it closes.
    std::string shown = *editing->overlayText();
    const size_t from = byteOfCharacter(shown, start);
    shown.replace(from, byteOfCharacter(shown, std::max(start, end)) - from, characters);
    editing->setOverlayText(shown);
    return kOk;
  }
  asset_->noteTextReplaced();
  if (end > start) {
    const TextRange range{start, end};
    if (const ZunResult result = text->DeleteRange(&range); failed(result)) return result;
  }
  if (!characters.empty()) {
    if (const ZunResult result = text->InsertText(characters, start, kInsertMode); failed(result)) return result;
    const auto inserted = static_cast<int64_t>(
        std::ranges::count_if(characters, [](char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; }));
    (void)text->SetSelection(start + inserted, start + inserted);
  }
  asset_->noteChunkEdit(!characters.empty());
  asset_->changed(kTextMediaChanged);
  return kOk;
}

ZunResult TextMemberChunkRef::PutInto(const ScriptValue* value) {
  if (failed(unread_)) return unread_;
  IZunText* text = asset_->editedText();
  if (!valid() || !text) return kErrNoSuchProperty;
  int64_t length = 0;
  (void)text->GetCharLength(length);
  if (!value || value->isVoid()) {
    TextRange range = span_.range;
    const std::string all = wholeText(*text);
    const auto byteAt = [&](int64_t chars) {
      const int64_t offset = toBytes(*text, chars);
      return offset >= 0 && offset < static_cast<int64_t>(all.size()) ? all[offset] : '\0';
    };
    const bool lines = span_.kind == named("Line") || span_.kind == named("Paragraph");
    if (span_.kind == named("Word")) {
      const int64_t end = span_.enclosingEnd >= 0 ? std::min(span_.enclosingEnd, length) : length;
      while (range.end < end && static_cast<uint8_t>(byteAt(range.end)) <= kLastWordSeparator) ++range.end;
    } else if (lines || span_.kind == named("Item")) {
      // An item or a line goes with the delimiter after it or, the last one, with the one before it, as in a field;
      // a delimiter is one character.
      const TextDelimiter delimiter = lines ? TextDelimiter(kLineSeparator) : txt_ItemDelimiter(*asset_);
      const auto delimiterAt = [&](int64_t chars) {
        const int64_t offset = toBytes(*text, chars);
        return offset >= 0 && delimiter.at(all, static_cast<size_t>(offset));
      };
      if (range.end < length && delimiterAt(range.end)) {
        ++range.end;
      } else if (range.start > 0 && delimiterAt(range.start - 1)) {
        --range.start;
      }
    }
    range = whole(range);
    return replace(range.start, range.end, {});
  }
  std::string characters;
  if (const ZunResult result = textOf(*value, characters); failed(result)) return result;
  characters.insert(0, padding(span_.padCount));
  const TextRange range = whole(span_.range);
  return replace(range.start, range.end, characters);
}

std::string TextMemberChunkRef::padding(int64_t count) const {
  std::string text;
  for (int64_t i = 0; i < count; ++i) text.append(span_.padding.bytes());
  return text;
}

ZunResult TextMemberChunkRef::PutBefore(const ScriptValue& value) {
  if (failed(unread_)) return unread_;
  if (!valid()) return kErrNoSuchProperty;
  std::string characters;
  if (const ZunResult result = textOf(value, characters); failed(result)) return result;
  characters.insert(0, padding(span_.padCount));
  const int64_t start = whole(span_.range).start;
  return replace(start, start, characters);
}

ZunResult TextMemberChunkRef::PutAfter(const ScriptValue& value) {
  if (failed(unread_)) return unread_;
  if (!valid()) return kErrNoSuchProperty;
  std::string characters;
  if (const ZunResult result = textOf(value, characters); failed(result)) return result;
  // A chunk past the end is made to exist first, so that the text becomes its contents, as in a field.
  characters.insert(0, padding(span_.padCount));
  const int64_t end = whole(span_.range).end;
  return replace(end, end, characters);
}

}  // namespace ruvi
