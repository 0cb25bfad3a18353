/*
 * Converts field text between FieldText and three byte forms: a big-endian chunk, a little-endian
 * native form with layout and styles, and a little-endian list of style runs alone. The chunk and
 * the list share readRuns and writeRuns and refer to fonts through a FontMap, whereas the native
 * form spells out font names. The parsers give null for data they cannot read, and the writers
 * that use a font map give nothing when a run cannot be stored, so those results have to be
 * tested.
 */
#include "movie/media/field_chunk.h"

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr size_t kNameFieldSize = 64;
// The tail of a native style, which only meant something in the process that wrote it.
constexpr size_t kResolvedStyleSize = 92;

using StoredRuns = std::vector<StoredStyleRun>;

std::optional<StoredRuns> readRuns(ByteReader& in, size_t count) {
  // Checked before the vector is made, so that a count larger than the data fails without
  // allocating for it.
  if (!in.holds(count, StoredStyleRun::kSize)) return std::nullopt;
  StoredRuns runs(count);
  for (StoredStyleRun& run : runs) run = readStyleRun(in);
  return runs;
}

bool writeRuns(ByteWriter& out, const FieldText& text, std::span<const StyleRun> runs, FontMap& fonts) {
  for (const StyleRun& run : runs) {
    std::optional<StoredStyleRun> stored = font_StyleToRecord(fonts, fld_StyleById(text, run.styleId));
    if (!stored) return false;
    stored->start = run.start;
    fld_WriteStyleRun(out, *stored);
  }
  return true;
}

ColorRecord readColor(ByteReader& in) {
  const ColorRecord color{in.u8(), in.u8(), in.u8(), ColorKind::Rgb};
  in.skip(1);
  return color;
}

void writeColor(ByteWriter& out, ColorRecord color) {
  for (const uint8_t byte : {color.red, color.green, color.blue, uint8_t{0}}) out.u8(byte);
}

FieldLayout readLayout(ByteReader& in) {
  // Designated initialisers are evaluated in order, so the reads follow the stored order. Eight
  // 4-byte words and a 4-byte colour make up the 36 bytes, and writeLayout has to match them.
  FieldLayout layout{.width = in.i32(), .alignment = static_cast<FieldAlignment>(in.i32())};
  for (bool* flag : {&layout.multiLine, &layout.wordBreak, &layout.wrap, &layout.clipPartial, &layout.transparent}) {
    *flag = in.i32() != 0;
  }
  layout.fixedLineHeight = in.i32();
  layout.background = readColor(in);
  return layout;
}

void writeLayout(ByteWriter& out, const FieldLayout& layout) {
  out.i32(layout.width);
  out.u32(static_cast<uint16_t>(layout.alignment));
  for (const bool flag : {layout.multiLine, layout.wordBreak, layout.wrap, layout.clipPartial, layout.transparent}) {
    out.i32(flag);
  }
  out.i32(layout.fixedLineHeight);
  writeColor(out, layout.background);
}

TextStyle readStyle(ByteReader& in) {
  const std::string name = in.text(kNameFieldSize);
  // The name ends at its first zero byte or at kMaxFontNameLength, whichever comes first; without
  // a zero, find gives npos and the limit decides.
  TextStyle style{.fontName = name.substr(0, std::min(name.find('\0'), kMaxFontNameLength)),
                  .size = in.i32(),
                  .lineHeight = in.i32(),
                  .ascent = in.i32(),
                  .color = readColor(in),
                  .face = in.u32()};
  in.skip(kResolvedStyleSize);
  return style;
}

void writeStyle(ByteWriter& out, const TextStyle& style) {
  const std::string_view name = txt_Truncate(style.fontName, kMaxFontNameLength);
  out.text(name);
  out.zeros(kNameFieldSize - name.size());
  for (const int32_t word : {style.size, style.lineHeight, style.ascent}) out.i32(word);
  writeColor(out, style.color);
  out.u32(style.face);
  out.zeros(kResolvedStyleSize);
}

}  // namespace

Ref<FieldText> fld_ParseTextChunk(ByteSpan chunk, const FieldLayout& layout, const FontMap& fonts, bool convert) {
  ByteReader in(chunk);
  const uint32_t headerSize = in.u32();
  const uint32_t length = in.u32();
  const uint32_t stylesSize = in.u32();
  const std::string chars = in.text(length);
  ByteReader styles = in.sub(stylesSize);
  // Three zero words stand for an empty text, although the header length is not 12 then. Otherwise
  // the three parts must account for the whole chunk.
  const bool isBlank = headerSize == 0 && length == 0 && stylesSize == 0;
  if (!in.ok() || (!isBlank && (headerSize != kHeaderSize || !in.atEnd()))) return nullptr;

  const std::optional<StoredRuns> runs = readRuns(styles, stylesSize > 0 ? styles.u16() : 0);
  if (!runs || (chars.empty() && runs->size() > 1)) return nullptr;
  if (runs->empty()) return fld_NewText(convert ? font_MapCharsToUtf8({}, 0, chars) : chars, {}, layout);
  if (chars.empty()) return fld_NewText({}, font_StyleFromRecord(fonts, runs->front()), layout);

  const Ref<FieldText> text = fld_NewText({}, {}, layout);
  int64_t start = 0;
  for (auto run = runs->begin(); run != runs->end(); ++run) {
    // A run reaches to the start of the next, and the last one to the end of the text: with length
    // 12 and starts 0 and 5, the pieces are 0 to 5 and 5 to 12. The first piece begins at 0
    // whatever its run says. Later starts that repeat, fall back or reach the end make the chunk
    // malformed.
    const int64_t end = run + 1 == runs->end() ? int64_t{length} : run[1].start;
    if (end <= start || end > length) return nullptr;
    std::string piece = chars.substr(start, end - start);
    // The starts refer to the stored text, so it is cut before conversion, which may change its
    // length. Each run is converted by itself, as its font decides the character set.
    if (convert) piece = font_MapCharsToUtf8(fonts, run->font, std::move(piece));
    if (!fld_AppendText(*text, piece, font_StyleFromRecord(fonts, *run))) return nullptr;
    start = end;
  }
  return text;
}

std::optional<Bytes> fld_WriteTextChunk(const FieldText& text, FontMap& fonts) {
  // An empty text stores its default style, which any unknown id stands for.
  const std::vector<StyleRun> runs = text.runs.empty() ? std::vector<StyleRun>(1) : text.runs;
  ByteWriter out;
  out.u32(kHeaderSize);
  out.u32(text.length());
  out.u32(sizeof(uint16_t) + runs.size() * StoredStyleRun::kSize);
  out.text(text.chars);
  out.u16(runs.size());
  return runs.size() <= UINT16_MAX && writeRuns(out, text, runs, fonts) ? std::optional(out.take()) : std::nullopt;
}

Ref<FieldText> readNativeText(ByteSpan data) {
  ByteReader in(data, ByteOrder::Little);
  ByteReader chars = in.sub(in.u32());
  const Ref<FieldText> text = fld_NewText({}, {}, readLayout(in));
  // Each pass takes 4 + 176 = 180 bytes from the reader, so runs of length 0 cannot keep the loop
  // going. If the styles end before the text does, the reader fails and the result is null.
  while (in.ok() && !chars.atEnd()) {
    const std::string piece = chars.text(std::min<size_t>(in.u32(), chars.remaining()));
    if (!fld_AppendText(*text, piece, readStyle(in))) return nullptr;
  }
  return in.ok() ? text : nullptr;
}

Bytes writeNativeText(const FieldText& text) {
  ByteWriter out(ByteOrder::Little);
  out.u32(text.length());
  out.text(text.chars);
  writeLayout(out, text.layout);
  for (const StyleRun& run : text.runs) {
    out.i32(run.length);
    writeStyle(out, fld_StyleById(text, run.styleId));
  }
  return out.take();
}

std::optional<Bytes> writeTextStyles(const FieldText& text, FontMap& fonts) {
  ByteWriter out(ByteOrder::Little);
  out.u32(text.runs.size());
  const bool written = text.runs.size() <= INT16_MAX && writeRuns(out, text, text.runs, fonts);
  return written ? std::optional(out.take()) : std::nullopt;
}

Ref<FieldText> withTextStyles(const FieldText& text, ByteSpan styles, const FontMap& fonts) {
  ByteReader in(styles, ByteOrder::Little);
  // The count is the low 16 bits of the word; the two bytes after it are ignored.
  const std::optional<StoredRuns> runs = readRuns(in, in.u32() & UINT16_MAX);
  if (!runs) return nullptr;
  const Ref<FieldText> styled = fld_CopyText(text);
  for (auto run = runs->begin(); run != runs->end(); ++run) {
    // Offsets are worked out on the original text, whose characters the copy shares. Text before
    // the first run keeps the style it had, unlike in fld_ParseTextChunk.
    const int32_t start = fld_CharToOffset(text, run->start);
    const int32_t end = run + 1 == runs->end() ? text.length() : fld_CharToOffset(text, run[1].start);
    fld_SetStyle(*styled, font_StyleFromRecord(fonts, *run), start, end - start);
  }
  return styled;
}

}  // namespace ruvi
