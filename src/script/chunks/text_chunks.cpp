#include "script/chunks/text_chunks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr char kLineDelimiter = '\r';
constexpr int64_t kMaxPadding = int64_t{1} << 28;

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

TextDelimiter delimiterOf(ChunkKind kind, const ChunkedText& text) {
  return kind == ChunkKind::Line ? kLineDelimiter : text.itemDelimiter;
}

bool isAsciiWord(const char* bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & kHighBits) == 0;
}

// Moves `position` on by up to `count` characters, no further than `end`. Returns how many it passed.
int64_t advanceChars(const ChunkedText& text, size_t& position, size_t end, int64_t count) {
  constexpr int64_t kStride = sizeof(uint64_t);
  if (count <= 0) return 0;
  if (text.singleByte) {
    const size_t step = std::min(static_cast<size_t>(count), end - position);
    position += step;
    return static_cast<int64_t>(step);
  }
  int64_t passed = 0;
  while (passed < count && position < end) {
    if (count - passed >= kStride && end - position >= kStride && isAsciiWord(&text.bytes[position])) {
      position += kStride;
      passed += kStride;
    } else {
      position = std::min(end, position + txt_CharLength(text.bytes[position]));
      ++passed;
    }
  }
  return passed;
}

// Walks the words, items or lines of a range. A zero byte is a character like any other, and blank between words.
class DelimiterWalk {
 public:
  DelimiterWalk(ChunkKind kind, ChunkRange range, const ChunkedText& text)
      : bytes_(text.bytes),
        position_(range.start),
        end_(range.end),
        words_(kind == ChunkKind::Word),
        delimiter_(delimiterOf(kind, text)) {
    if (words_) skipBlanks();
  }

  size_t position() const { return position_; }
  bool atEnd() const { return position_ >= end_; }
  // To the start of a chunk that an earlier walk over the same range reached.
  void resumeAt(size_t position) { position_ = std::min(position, end_); }

  // Moves to the delimiter that ends this chunk. False, at the end, when there is none.
  bool findDelimiter() {
    size_t at = position_;
    if (words_) {
      while (at < end_ && !isBlank(bytes_[at])) ++at;
    } else {
      while (at < end_ && !delimiterAt(at)) ++at;
    }
    position_ = at;
    return !atEnd();
  }

  void passDelimiter() {
    if (words_) {
      ++position_;
      skipBlanks();
    } else {
      position_ = std::min(end_, position_ + delimiter_.size());
    }
  }

 private:
  void skipBlanks() {
    while (!atEnd() && isBlank(bytes_[position_])) ++position_;
  }

  // A delimiter of several bytes lies wholly inside the range or not at all.
  bool delimiterAt(size_t at) const { return delimiter_.at(bytes_.substr(0, end_), at); }

  std::string_view bytes_;
  size_t position_;
  size_t end_;
  bool words_;
  TextDelimiter delimiter_;
};

// The cursor that a search of `kind` over `within` may start from and leaves its place in, if the text keeps any.
TextChunkCursor* cursorFor(ChunkKind kind, ChunkRange within, const ChunkedText& text) {
  if (!text.cursors) return nullptr;
  TextChunkCursor& cursor = (*text.cursors)[static_cast<size_t>(kind)];
  const TextDelimiter delimiter = kind == ChunkKind::Char ? TextDelimiter() : delimiterOf(kind, text);
  if (cursor.start != within.start || cursor.end != within.end || cursor.delimiter != delimiter) {
    cursor = {within.start, within.end, delimiter};
  }
  return &cursor;
}

// Chunk 1 begins where the search does, so only later chunks are worth keeping.
void keepPlace(TextChunkCursor* cursor, int64_t number, size_t position) {
  if (cursor && number > 1) {
    cursor->number = number;
    cursor->position = position;
  }
}

ChunkRange findChars(TextChunkLevel& level, ChunkRange within, const ChunkedText& text) {
  size_t start = within.start;
  TextChunkCursor* cursor = text.singleByte ? nullptr : cursorFor(ChunkKind::Char, within, text);
  int64_t from = 1;
  if (cursor && cursor->number > 0 && cursor->number <= level.first) {
    from = cursor->number;
    start = cursor->position;
  }
  level.reached = from + advanceChars(text, start, within.end, level.first - from);
  if (level.reached == level.first) keepPlace(cursor, level.reached, start);
  size_t end = start;
  advanceChars(text, end, within.end, level.last - level.first + 1);
  return {start, end};
}

// Level 0 holds the marker of the innermost last chunk, whatever its kind; a level outside it may hold the marker of
// its own kind, as in "the last char of the last word of". The innermost marker moves to the level of its kind, so
// that each level marks its own; the levels outside stay, and the last chunk is the last within what they select.
void placeLastChunkMarker(TextChunkSpec& spec) {
  const int64_t first = spec[ChunkKind::Char].first;
  if (first > lastChunkMarker(ChunkKind::Char) || first < lastChunkMarker(ChunkKind::Line)) return;
  const auto kind = static_cast<size_t>(lastChunkMarker(ChunkKind::Char) - first);
  for (size_t level = 0; level <= kind; ++level) spec.levels[level] = {};
  spec.levels[kind].first = first;
}

// A marked level selects the last chunk of its kind in `within`.
void numberLastChunk(ChunkKind kind, TextChunkLevel& level, ChunkRange within, const ChunkedText& text) {
  if (level.first != lastChunkMarker(kind)) return;
  const ChunkedText part{text.bytes.substr(within.start, within.size()), text.itemDelimiter, text.singleByte};
  // A text of blanks has no words; its last word is then as empty as its first, not the whole text.
  level.first = level.last = std::max<int64_t>(chunk_Count(kind, part), 1);
}

ChunkRange withOneDelimiter(ChunkRange range, TextDelimiter delimiter, std::string_view bytes) {
  if (delimiter.at(bytes, range.end)) return {range.start, range.end + delimiter.size()};
  if (range.start >= delimiter.size() && delimiter.at(bytes, range.start - delimiter.size()))
    return {range.start - delimiter.size(), range.end};
  return range;
}

// The innermost level of the selection decides which delimiter goes with the chunk. A word takes the blanks after it
// up to the end of the item or line it was found in, so that the return or the delimiter that ends that chunk stays.
ChunkRange withDelimiterOf(const TextChunkSpec& spec, ChunkRange range, ChunkRange enclosing, const ChunkedText& text) {
  if (spec[ChunkKind::Char].first > 0) return range;
  if (spec[ChunkKind::Word].first > 0) {
    const size_t end = std::min(enclosing.end, text.bytes.size());
    while (range.end < end && isBlank(text.bytes[range.end])) ++range.end;
    return range;
  }
  for (const ChunkKind kind : {ChunkKind::Item, ChunkKind::Line}) {
    if (spec[kind].first > 0) return withOneDelimiter(range, delimiterOf(kind, text), text.bytes);
  }
  return range;
}

// The selection resolved over the bytes of `within` alone, as though they were the whole text. `enclosing` becomes
// the item or line that the selection found, when it names one.
ChunkRange resolveWithin(TextChunkSpec& spec, const ChunkedText& text, ChunkRange within, ChunkRange* enclosing) {
  const ChunkedText part{text.bytes.substr(within.start, within.size()), text.itemDelimiter, text.singleByte};
  ChunkRange foundEnclosing;
  const ChunkRange found = chunk_Resolve(spec, part, &foundEnclosing);
  if (enclosing && (spec[ChunkKind::Item].first > 0 || spec[ChunkKind::Line].first > 0)) {
    *enclosing = {within.start + foundEnclosing.start, within.start + foundEnclosing.end};
  }
  return {within.start + found.start, within.start + found.end};
}

}  // namespace

int64_t chunk_Count(ChunkKind kind, const ChunkedText& text) {
  if (kind == ChunkKind::Item && text.itemDelimiter.is(' ')) kind = ChunkKind::Word;
  if (kind == ChunkKind::Item && text.itemDelimiter.empty()) kind = ChunkKind::Char;
  if (kind == ChunkKind::Char) {
    size_t position = 0;
    return advanceChars(text, position, text.bytes.size(), std::numeric_limits<int64_t>::max());
  }
  DelimiterWalk walk(kind, {0, text.bytes.size()}, text);
  int64_t count = 0;
  if (kind == ChunkKind::Word) {
    for (; !walk.atEnd(); ++count) {
      if (walk.findDelimiter()) walk.passDelimiter();
    }
    return count;
  }
  for (; walk.findDelimiter(); ++count) walk.passDelimiter();
  return count + 1;
}

ChunkRange chunk_FindLevel(ChunkKind kind, TextChunkLevel& level, ChunkRange within, const ChunkedText& text) {
  if (level.last < 1) level.last = level.first;
  if (kind == ChunkKind::Char) return findChars(level, within, text);

  DelimiterWalk walk(kind, within, text);
  TextChunkCursor* cursor = cursorFor(kind, within, text);
  level.reached = 1;
  if (cursor && cursor->number > 0 && cursor->number <= level.first) {
    walk.resumeAt(cursor->position);
    level.reached = cursor->number;
  }
  for (; level.reached < level.first && walk.findDelimiter(); ++level.reached) walk.passDelimiter();
  const size_t start = walk.position();
  if (level.reached == level.first) keepPlace(cursor, level.reached, start);
  for (int64_t number = level.first; walk.findDelimiter() && number < level.last; ++number) walk.passDelimiter();
  return {start, walk.position()};
}

ChunkRange chunk_Resolve(TextChunkSpec& spec, const ChunkedText& text, ChunkRange* enclosing) {
  placeLastChunkMarker(spec);
  ChunkRange range{0, text.bytes.size()};
  for (const ChunkKind kind : {ChunkKind::Line, ChunkKind::Item, ChunkKind::Word, ChunkKind::Char}) {
    numberLastChunk(kind, spec[kind], range, text);
    if (spec[kind].first <= 0) continue;
    range = chunk_FindLevel(kind, spec[kind], range, text);
    if (enclosing && (kind == ChunkKind::Line || kind == ChunkKind::Item)) *enclosing = range;
  }
  return range;
}

void TextChunkPath::select(ChunkKind kind, TextChunkLevel level) {
  for (size_t inner = 0; inner <= static_cast<size_t>(kind); ++inner) {
    if (spec.levels[inner].first > 0) {
      outer.push_back(spec);
      spec = {};
      break;
    }
  }
  spec[kind] = level;
}

ChunkRange chunk_Resolve(TextChunkPath& path, const ChunkedText& text, ChunkRange* enclosing) {
  if (path.outer.empty()) return chunk_Resolve(path.spec, text, enclosing);
  ChunkRange range{0, text.bytes.size()};
  for (TextChunkSpec& spec : path.outer) range = resolveWithin(spec, text, range, enclosing);
  return resolveWithin(path.spec, text, range, enclosing);
}

ChunkRange chunk_ResolveForDelete(TextChunkSpec& spec, const ChunkedText& text) {
  ChunkRange enclosing{0, text.bytes.size()};
  const ChunkRange range = chunk_Resolve(spec, text, &enclosing);
  return withDelimiterOf(spec, range, enclosing, text);
}

ChunkRange chunk_ResolveForDelete(TextChunkPath& path, const ChunkedText& text) {
  ChunkRange enclosing{0, text.bytes.size()};
  const ChunkRange range = chunk_Resolve(path, text, &enclosing);
  // A last selection numbered below 1 keeps the chunk it was made of, and so that chunk's delimiter. Every set of
  // levels in `outer` selects.
  const bool selects =
      std::ranges::any_of(path.spec.levels, [](const TextChunkLevel& level) { return level.first > 0; });
  return withDelimiterOf(selects || path.outer.empty() ? path.spec : path.outer.back(), range, enclosing, text);
}

bool chunk_PadLevel(const TextChunkLevel& level, TextDelimiter delimiter, std::string& padding) {
  if (level.first <= level.reached) return true;
  const int64_t count = level.first - level.reached;
  if (count > kMaxPadding / static_cast<int64_t>(std::max<size_t>(delimiter.size(), 1))) return false;
  padding.reserve(padding.size() + static_cast<size_t>(count) * delimiter.size());
  for (int64_t i = 0; i < count; ++i) padding.append(delimiter.bytes());
  return true;
}

}  // namespace ruvi
