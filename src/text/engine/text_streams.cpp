// Reading and writing the text engine object's document: the native format, imports of plain text, rich text and
// hypertext with their detection, exports in four formats, and the text with a separate table of style runs.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/host/images.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/text_services.h"
#include "interfaces/host/values.h"
#include "platform/fonts/platform_font.h"
#include "platform/text/encoding.h"
#include "registry/streams/mem_stream.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/filters/export_filter.h"
#include "styledtext/filters/import_filter.h"
#include "styledtext/formats/file_proc.h"
#include "styledtext/formats/filter_helpers.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/links/links.h"
#include "styledtext/native/native_filters.h"
#include "styledtext/native/native_format.h"
#include "styledtext/native/system_text.h"
#include "styledtext/records/font_record.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/style_info.h"
#include "text/engine/zun_text.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrNativeReadFailed = 0x800407E7;
constexpr ZunResult kNotThisFormat = 769;
constexpr int16_t kReadMemoryFull = -108;
constexpr int16_t kReadBadRecord = 1033;
constexpr ZunResult kReadFirstUtf8Version = 2023;
constexpr size_t kSniffSize = 1024;
constexpr size_t kStylRunSize = 20;
constexpr uint64_t kStylCountLimit = 0x8000;
constexpr int kStylFaceBits = 8;
constexpr int64_t kFixedOne = 65536;

ZunResult fromEngine(int16_t result) {
  return result == kSteCountsAsSuccess || result == kSteOk ? kOk : static_cast<ZunResult>(result);
}

// The rest of the stream from its position.
std::optional<std::string> readRest(IZunStream& stream) {
  int64_t position = 0, end = 0;
  if (failed(stream.GetPos(position)) || failed(stream.GetEnd(end)) || end < position) return std::nullopt;
  std::string bytes(static_cast<size_t>(end - position), '\0');
  size_t count = 0;
  if (!bytes.empty() && failed(stream.Read({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, &count))) {
    return std::nullopt;
  }
  bytes.resize(std::min(count, bytes.size()));
  return bytes;
}

ZunResult writeAll(IZunStream& stream, std::string_view bytes) {
  size_t count = 0;
  return stream.Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &count);
}

enum class SourceKind { Plain, Rtf, Native, Html };

// A hypertext source starts, after blanks, with a comment or an "<html" tag, perhaps after other tags; a page that
// leaves the html tag out, as pages may, names itself with its document type or begins its head or body.
bool looksLikeHtml(std::string_view head) {
  constexpr std::string_view kMarks[] = {"<HTML", "<!DOCTYPE HTML", "<HEAD", "<BODY"};
  size_t at = 0;
  while (at < head.size()) {
    while (at < head.size() && static_cast<uint8_t>(head[at]) < '!') ++at;
    if (at >= head.size() || head[at] != '<') return false;
    if (head.substr(at, 4) == "<!--") return true;
    for (const std::string_view mark : kMarks) {
      std::string tag(head.substr(at, mark.size() + 1));
      std::transform(tag.begin(), tag.end(), tag.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
      const bool ends = tag.size() == mark.size() || tag.back() == '>' || static_cast<uint8_t>(tag.back()) <= ' ';
      if (tag.starts_with(mark) && ends) return true;
    }
    const size_t close = head.find('>', at);
    if (close == std::string_view::npos) return false;
    at = close + 1;
  }
  return false;
}

// Text that begins with a UTF-16 byte-order mark, or is UTF-16 without one, becomes UTF-8; a UTF-8 mark is dropped.
std::string withoutByteOrderMark(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.size() >= 2 && (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE"))) {
    const CodePage page = bytes[0] == '\xFE' ? kCodePageUtf16Big : kCodePageUtf16Little;
    if (auto converted = txt_ToUtf8(std::string_view(bytes).substr(2), page)) return *converted;
  }
  if (const std::optional<CodePage> page = txt_UnmarkedUtf16(bytes)) {
    if (auto converted = txt_ToUtf8(bytes, *page)) return *converted;
  }
  return bytes;
}

SourceKind kindOf(std::string_view bytes) {
  SteMemoryReader reader(bytes);
  if (ste_IsNativeFile(reader, 0) == kSteOk) return SourceKind::Native;
  if (bytes.starts_with("{\\rtf")) return SourceKind::Rtf;
  return looksLikeHtml(bytes.substr(0, kSniffSize)) ? SourceKind::Html : SourceKind::Plain;
}

// Whether the group that the header of an RTF source opens is closed: a source that ends inside it was cut short,
// and its reader would take what it has for the whole. A brace escaped or in the data of a "bin" word opens and
// closes nothing.
bool rtfGroupCloses(std::string_view bytes) {
  constexpr std::string_view kBinary = "\\bin";
  int depth = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes.substr(at, kBinary.size()) == kBinary && at + kBinary.size() < bytes.size() &&
        std::isdigit(static_cast<unsigned char>(bytes[at + kBinary.size()]))) {
      size_t end = at + kBinary.size();
      size_t count = 0;
      while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])) && count <= bytes.size()) {
        count = count * 10 + static_cast<size_t>(bytes[end++] - '0');
      }
      if (end < bytes.size() && bytes[end] == ' ') ++end;
      at = std::min(bytes.size(), end + std::min(count, bytes.size())) - 1;
    } else if (bytes[at] == '\\') {
      ++at;
    } else if (bytes[at] == '{') {
      ++depth;
    } else if (bytes[at] == '}' && --depth == 0) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<SteImportFilter> importFilterFor(SourceKind kind) {
  switch (kind) {
    case SourceKind::Rtf: return std::make_unique<SteRTFImportFilter>();
    case SourceKind::Native: return std::make_unique<SteNativeImportFilter>();
    case SourceKind::Html: return std::make_unique<SteHTMLImportFilter>();
    case SourceKind::Plain: break;
  }
  return std::make_unique<SteImportFilter>();
}

void putBig(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

uint64_t getBig(std::string_view in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<uint8_t>(in[at + static_cast<size_t>(i)]);
  return value;
}

// A picture's file, as a document holds one, read by the player's own image import into a bitmap object's pixels;
// none when the player does not read it.
std::optional<std::string> readPicture(IZunCallback& host, std::string_view bytes) {
  const auto images = query<IZunMmImage>(host);
  const auto utils = query<IZunMmUtils>(host);
  if (!images || !utils) return std::nullopt;
  const auto stream = makeRef<CMemStream>(ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (failed(stream->Open(StreamMode::Read, StreamSettings::Random))) return std::nullopt;
  ScriptValue image;
  const ZunResult read = images->ImageFromStream(*stream, image);
  (void)stream->Close();
  MmImageInfo info;
  if (failed(read) || failed(images->GetImageInfo(image, info)) || info.width <= 0 || info.height <= 0)
    return std::nullopt;
  // Pictures of fewer bits, of a palette or of greys, are copied into 32 bits first, and one wider or higher than a
  // bitmap object holds is made smaller to fit, its proportions kept.
  const double scale = std::min({1.0, static_cast<double>(kSteBitmapWidthLimit) / info.width,
                                 static_cast<double>(kSteBitmapHeightLimit) / info.height});
  if (info.depth != 32 || scale < 1) {
    const int32_t width = std::max(static_cast<int32_t>(info.width * scale), 1);
    const int32_t height = std::max(static_cast<int32_t>(info.height * scale), 1);
    const int32_t alpha = info.depth == 32 ? info.alphaDepth : 0;
    ScriptValue copy;
    const ScriptValue whole = utils->RectToValue({0, 0, info.width, info.height});
    const ScriptValue fitted = utils->RectToValue({0, 0, width, height});
    if (failed(images->NewImage(width, height, 32, alpha, nullptr, copy)) ||
        failed(images->CopyPixels(copy, image, fitted, whole, nullptr)) || failed(images->GetImageInfo(copy, info)) ||
        info.depth != 32)
      return std::nullopt;
    image = copy;
  }
  uint8_t* pixels = nullptr;
  if (failed(images->LockPixels(image, pixels)) || !pixels) return std::nullopt;
  std::string rows(static_cast<size_t>(info.width) * 4 * static_cast<size_t>(info.height), '\0');
  for (int32_t y = 0; y < info.height; ++y) {
    const int32_t from = info.topRowFirst ? y : info.height - 1 - y;
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(from) * info.rowBytes;
    char* out = rows.data() + static_cast<ptrdiff_t>(y) * info.width * 4;
    std::memcpy(out, in, static_cast<size_t>(info.width) * 4);
    // A picture without alpha is opaque.
    if (info.alphaDepth == 0) {
      for (int32_t x = 0; x < info.width; ++x) out[x * 4 + 3] = static_cast<char>(0xFF);
    }
  }
  (void)images->UnlockPixels(image);
  return ste_MakeBitmap(info.width, info.height, rows);
}

}  // namespace

ZunResult CZunText::GetStreamOutSize(int64_t& size) {
  size = 0;
  if (!document_) return kErrBadParam;
  std::string bytes;
  SteMemoryWriter writer(bytes);
  int64_t position = 0;
  const ZunResult result = fromEngine(ste_WriteNative(*document_, position, std::nullopt, writer, 0));
  size = position;
  return result;
}

ZunResult CZunText::StreamOutNative(IZunStream& stream) {
  if (!document_) return kErrBadParam;
  int16_t result = 0;
  const std::string bytes = ste_NativeBytes(*document_, &result);
  if (const ZunResult answer = fromEngine(result); failed(answer) || answer != kOk) return answer;
  return writeAll(stream, bytes);
}

ZunResult CZunText::StreamInNative(IZunStream& stream) {
  if (!document_) return kErrBadParam;
  if (nativeReadFailed_) return kErrNativeReadFailed;
  const HoldReleased released(*this);
  const std::optional<std::string> bytes = readRest(stream);
  if (!bytes) return kErrNativeReadFailed;
  if (document_->textLength > 0) SetText({});
  const int16_t result = ste_ReadNativeBytes(*document_, *bytes);
  if (result == kReadMemoryFull || result == kReadBadRecord) {
    nativeReadFailed_ = true;
    return kErrNativeReadFailed;
  }
  ste_SetLinkCallbacks(*document_, &tmb_HyperlinkCallback, nullptr);
  // The first version with UTF-8 text says so by its result; the engine's reader has converted the text of
  // older versions.
  const ZunResult answer = document_->readVersion == kSteFirstUtf8Version ? kReadFirstUtf8Version : fromEngine(result);
  DropView();
  return answer;
}

ZunResult CZunText::importBytes(std::string_view bytes, TextUnmarkedSource unmarked) {
  SourceKind kind = kindOf(bytes);
  if (kind == SourceKind::Plain && unmarked == TextUnmarkedSource::HtmlWhenTagged) {
    SteMemoryReader reader(bytes);
    if (ste_IsHtmlSource(0, reader) == kSteOk) kind = SourceKind::Html;
  }
  // Refused before the document is emptied, so that the text that was there stays.
  if (kind == SourceKind::Rtf && !rtfGroupCloses(bytes)) return kErrUnknownFormat;
  // The reader of our own format fills the document as it goes, so a file with a damaged record is read aside
  // first: it would leave the member with the records before the damage, and report no failure.
  if (kind == SourceKind::Native) {
    SteDocPtr trial = NewDocument();
    const int16_t read = trial ? ste_ReadNativeBytes(*trial, bytes) : kSteOk;
    if (read != kSteOk && read != kSteCountsAsSuccess) return kErrUnknownFormat;
  }
  if (document_->textLength > 0) {
    if (kind == SourceKind::Plain) {
      SetText({});
    } else {
      SteRect page, view;
      ste_GetViewRects(*document_, &page, &view);
      ResetDocument();
      ste_SetViewRects(*document_, &page, &view);
    }
  }
  std::unique_ptr<SteImportFilter> filter = importFilterFor(kind);
  filter->SetPictureReader([&host = callback()](std::string_view picture) { return readPicture(host, picture); });
  int16_t result = filter->AttachSource(*globals_, nullptr, bytes, 0, -1);
  if (result == kSteOk || result == kSteCountsAsSuccess) {
    result = filter->ImportInto(*document_, -1, kImportTextMember, 1, drawMode_);
  }
  ste_SetLinkCallbacks(*document_, &tmb_HyperlinkCallback, nullptr);
  hideLinkStylesWhenUnused();
  return fromEngine(result);
}

ZunResult CZunText::Import(IZunStream& stream, TextUnmarkedSource unmarked) {
  if (!document_ || !globals_) return kErrBadParam;
  const HoldReleased released(*this);
  const std::optional<std::string> bytes = readRest(stream);
  if (!bytes) return kErrEndOfStream;
  if (const ZunResult result = importBytes(withoutByteOrderMark(*bytes), unmarked); result != kOk) return result;
  DropView();
  ste_ClampScroll(*document_, 0, true);
  return kOk;
}

ZunResult CZunText::exportBytes(TextExportFormat format, std::string& bytes) {
  std::unique_ptr<SteExportFilter> filter;
  switch (format) {
    case TextExportFormat::Plain: filter = std::make_unique<SteExportFilter>(); break;
    case TextExportFormat::Rtf: filter = std::make_unique<SteRTFExportFilter>(); break;
    case TextExportFormat::Native: filter = std::make_unique<SteNativeExportFilter>(); break;
    case TextExportFormat::Html: filter = std::make_unique<SteHTMLExportFilter>(); break;
    default: return kNotThisFormat;
  }
  const int16_t opened = filter->InitExport(*globals_, nullptr, &bytes, 0);
  if (opened != kSteOk && opened != kSteCountsAsSuccess) return fromEngine(opened);
  // Rich text gives a table's cell edges, which are written as the member draws them: its view answers for them.
  if (format == TextExportFormat::Rtf) EnsureView();
  return fromEngine(filter->ExportDocument(*document_, nullptr, kExportTextMember, false));
}

ZunResult CZunText::Export(IZunStream& stream, TextExportFormat format, int32_t) {
  if (!document_ || !globals_) return kErrBadParam;
  std::string bytes;
  if (const ZunResult result = exportBytes(format, bytes); result != kOk) return result;
  return writeAll(stream, bytes);
}

ZunResult CZunText::GetMissingFonts(ScriptValue& list) {
  if (!document_) return kErrBadParam;
  if (const ZunResult result = lists().NewList(list); failed(result)) return result;
  // Each font that a run uses and the system lacks, under either of its names, once whatever its case.
  std::vector<std::string> listed;
  for (const SteRun& run : document_->styleRuns) {
    if (run.start() >= document_->textLength || run.runIndex >= document_->styleTable.size()) break;
    SteFontRecord font = ste_FontOfStyle(*document_, document_->styleTable[run.runIndex]);
    const std::string name(ste_FontNameText(font.name));
    if (name.empty() || (view_ ? view_->fontAvailable(font, false) || view_->fontAvailable(font, true)
                               : PlatformFont::named(name, 12).has_value())) {
      continue;
    }
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (std::find(listed.begin(), listed.end(), folded) != listed.end()) continue;
    listed.push_back(folded);
    if (const ZunResult result = lists().Append(list, utils().StringToValue(name)); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZunText::SubstituteFont(std::string_view oldName, std::string_view newName) {
  if (!document_) return kErrBadParam;
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  bool changed = false;
  // A named record renamed to the name of another would make two records of one font, whose text the exports write
  // apart and an undo may bring back in the other: the text in it takes the record that has the name instead. An
  // unnamed record, the default that text given no font is in, keeps its text when it takes a name.
  // A name is the same font in any case, and the text takes the name as the record has it.
  std::vector<int16_t> joined;
  std::string target;
  for (size_t i = 0; i < document_->fontTable.size(); ++i) {
    SteFontRecord& font = document_->fontTable[i];
    if (same(ste_FontNameText(font.name), oldName)) {
      const auto named = std::ranges::find_if(document_->fontTable, [&](const SteFontRecord& other) {
        return &other != &font && same(ste_FontNameText(other.name), newName) &&
               ste_FontNameText(other.alternateName) == ste_FontNameText(font.alternateName) &&
               !same(ste_FontNameText(other.name), oldName);
      });
      if (named != document_->fontTable.end() && !oldName.empty()) {
        target = ste_FontNameText(named->name);
        joined.push_back(static_cast<int16_t>(i));
      } else {
        ste_SetFontNameText(font.name, newName);
        font.flags &= static_cast<uint16_t>(~1u);
      }
      changed = true;
    }
    // An empty alternate name is no name: a font that has none keeps none.
    const std::string_view alternate = ste_FontNameText(font.alternateName);
    if (!alternate.empty() && same(alternate, oldName)) {
      ste_SetFontNameText(font.alternateName, newName);
      font.flags &= static_cast<uint16_t>(~0x40u);
      changed = true;
    }
  }
  if (!joined.empty()) {
    std::vector<SteRange> ranges;
    const SteRunList& runs = document_->styleRuns;
    for (size_t i = 0; i + 1 < runs.size() && runs[i].start() < document_->textLength; ++i) {
      if (runs[i].runIndex >= document_->styleTable.size()) continue;
      const int16_t font = document_->styleTable[runs[i].runIndex].fontInUse();
      if (std::ranges::find(joined, font) != joined.end()) ranges.push_back({runs[i].start(), runs[i + 1].start()});
    }
    SteFontRecord font;
    ste_SetFontNameText(font.name, target);
    font.flags &= static_cast<uint16_t>(~1u);
    SteFontMask mask;
    mask.set(font_field::name);
    for (const SteRange& range : ranges) ste_SetFontInfo(*document_, &range, font, mask, drawMode_);
  }
  if (changed && view_) view_->stylesChanged();
  return kOk;
}

ZunResult CZunTextMacConversion::ExportStyledText(int32_t script, std::string& text, std::string& styles) {
  CZunText& t = self();
  text.clear();
  styles.clear();
  if (!t.document_) return kErrBadParam;
  text = ste_DocumentText(*t.document_);
  std::vector<std::pair<int64_t, const SteStyleRecord*>> runs;
  for (const SteRun& run : t.document_->styleRuns) {
    if (run.start() >= t.document_->textLength && !runs.empty()) break;
    if (run.runIndex >= t.document_->styleTable.size()) break;
    runs.emplace_back(run.start(), &t.document_->styleTable[run.runIndex]);
  }
  putBig(styles, runs.size(), 2);
  // Fonts are numbered by the movie's font map, when there is one.
  const Ref<IZunVtFontMap> fonts = query<IZunVtFontMap>(t.callback());
  for (const auto& [start, style] : runs) {
    putBig(styles, static_cast<uint64_t>(start), 4);
    putBig(styles, 0, 2);
    putBig(styles, 0, 2);
    const SteFontRecord font = ste_FontOfStyle(*t.document_, *style);
    int32_t number = font.familyNumber;
    if (fonts && failed(fonts->MapFontName(script, ste_FontNameText(font.name), number, nullptr)))
      number = font.familyNumber;
    putBig(styles, static_cast<uint16_t>(number), 2);
    uint8_t face = 0;
    for (int i = 0; i < 8; ++i) {
      if (style->attributes[static_cast<size_t>(i)] != 0) face = static_cast<uint8_t>(face | 1 << i);
    }
    styles.push_back(static_cast<char>(face));
    styles.push_back(0);
    putBig(styles, static_cast<uint64_t>(style->pointSize / kFixedOne), 2);
    putBig(styles, style->textColor.red, 2);
    putBig(styles, style->textColor.green, 2);
    putBig(styles, style->textColor.blue, 2);
  }
  return kOk;
}

ZunResult CZunTextMacConversion::ImportStyledText(int32_t script, std::string_view text, const std::string* styles,
                                                  bool replace) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  int64_t base = 0;
  if (replace) {
    t.SetText(text);
  } else {
    int64_t start = 0, end = 0;
    ste_GetSelection(*t.document_, &start, &end);
    base = std::min(start, end);
    t.InsertTextBytes(text, -1, kInsertRaw);
  }
  if (!styles || styles->size() < 2) return kOk;
  // A count from 0x8000 on is no table; one larger than the records present reads only those present.
  const uint64_t claimed = getBig(*styles, 0, 2);
  if (claimed >= kStylCountLimit) return kOk;
  const size_t count = std::min<size_t>(claimed, (styles->size() - 2) / kStylRunSize);
  const auto length = static_cast<int64_t>(text.size());
  const Ref<IZunVtFontMap> fonts = query<IZunVtFontMap>(t.callback());
  SteStyleRecord style;
  SteStyleMask mask;
  SteFontRecord font;
  SteFontMask fontMask;
  for (size_t k = 0; k < count; ++k) {
    const size_t at = 2 + k * kStylRunSize;
    const auto start = static_cast<int64_t>(getBig(*styles, at, 4));
    const int64_t end = k + 1 < count ? static_cast<int64_t>(getBig(*styles, at + kStylRunSize, 4)) : length;
    style = {};
    mask.clearAll();
    const auto face = static_cast<uint8_t>((*styles)[at + 10]);
    for (int i = 0; i < kStylFaceBits; ++i) {
      style.attributes[static_cast<size_t>(i)] = (face >> i & 1) ? 1 : 0;
      mask.set(style_field::attribute(i));
    }
    int32_t points = static_cast<int32_t>(getBig(*styles, at + 12, 2));
    style.textColor = {static_cast<uint16_t>(getBig(*styles, at + 14, 2)),
                       static_cast<uint16_t>(getBig(*styles, at + 16, 2)),
                       static_cast<uint16_t>(getBig(*styles, at + 18, 2)), 0};
    mask.set(style_field::textColor);
    // The run's font is named by the movie's font map, which may also size it.
    std::string name;
    if (fonts && start < length) {
      std::string sample(text.substr(static_cast<size_t>(start)));
      if (failed(fonts->MapFontNumber(script, static_cast<int32_t>(getBig(*styles, at + 8, 2)), points, name, &sample)))
        name.clear();
    }
    if (points > 0) {
      style.pointSize = int64_t{points} * kFixedOne;
      mask.set(style_field::pointSize);
    }
    font = {};
    fontMask.clearAll();
    if (!name.empty()) {
      ste_SetFontNameText(font.name, name);
      fontMask.set(font_field::name);
    }
    if (start >= length || end <= start) continue;
    const SteRange range{base + start, base + std::min(end, length)};
    ste_SetStyleInfo(*t.document_, &range, style, mask, 0);
    if (!name.empty()) ste_SetFontInfo(*t.document_, &range, font, fontMask, 0);
  }
  // Text typed after the end continues the last run.
  if (count > 0) {
    const SteRange tail{base + length, base + length};
    ste_SetStyleInfo(*t.document_, &tail, style, mask, 0);
    if (fontMask.has(font_field::name)) ste_SetFontInfo(*t.document_, &tail, font, fontMask, 0);
  }
  return kOk;
}

}  // namespace ruvi
