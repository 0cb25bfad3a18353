// The interfaces of the text engine object: one styled-text document with its layout, selection, formatting,
// hyperlinks, line numbering and undo. Text members and text sprites hold one object each and speak to it only
// through these. Operations without the Bytes suffix count UTF-8 characters; the twins with it count bytes of the
// UTF-8 text. A null range means the current selection. Rectangles are {top, left, bottom, right} and points
// {v, h}, in points.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "interfaces/host/graphics_context.h"
#include "interfaces/host/memory.h"
#include "platform/base/component.h"
#include "platform/base/mem_handle.h"
#include "platform/streams/zun_stream.h"
#include "styledtext/geometry/shape.h"

namespace ruvi {

class ScriptValue;
class IZunTextManager;
struct IZunTextUndo;
struct IZunTextHyperlinkCallback;
struct TextNotificationClient;

struct TextRange {
  int64_t start = 0;
  int64_t end = 0;

  bool operator==(const TextRange&) const = default;
};

using TextRgb = std::array<uint8_t, 3>;

// Face bits: bit i stands for entry i of the style record's face array.
enum TextFaceBit : uint32_t {
  kFaceBold = 1u << 0,
  kFaceItalic = 1u << 1,
  kFaceUnderline = 1u << 2,
  kFaceOutline = 1u << 3,
  kFaceShadow = 1u << 4,
  kFaceStrikeOut = 1u << 11,
};

// Keys of NavigateKey.
enum TextNavigationKey : int32_t {
  kTextKeyHome = 115,
  kTextKeyPageUp = 116,
  kTextKeyEnd = 119,
  kTextKeyPageDown = 121,
};
enum TextNavigationModifier : int32_t {
  kTextModExtendSelection = 1 << 0,
  kTextModDocumentEnds = 1 << 2,
  // A pointer step of DragSelect that only places the caret or selects: no embedded object or link takes it.
  kTextModNoHandlers = 1 << 3,
};

// Formats of Export.
enum class TextExportFormat : int32_t {
  Plain = 1,
  Rtf = 2,
  Native = 3,
  Html = 4,
};

// What Import makes of a source that its format scan takes for plain text. A text given as hypertext, as an html
// property is, is a page when it holds a tag, a fragment without html or body as much as a whole page.
enum class TextUnmarkedSource : int32_t {
  Plain,
  HtmlWhenTagged,
};

// Values handed to the platform's glyph renderer; kept per object and as the module-wide current copy.
struct TextRenderSettings {
  int64_t gamma = -1;
  int64_t contrast = 0x320000;  // 50.0 in 16.16
  int64_t reserved1 = 0;
  int64_t reserved2 = 0;
  int64_t reserved3 = 0;
  int64_t quality = 5;
  int64_t enabled = 1;

  bool operator==(const TextRenderSettings&) const = default;
};

// The anti-alias mode in which the object lays its text out but leaves the drawing to its draw hook.
inline constexpr int64_t kTextDeferredDrawMode = 8;

// Finishes a deferred draw (anti-alias mode 8, SetDrawHook): told the mode and the two values of the render
// record that the host's font service filled, with the hook's data.
using TextDrawHook = void (*)(int64_t antiAliasMode, int64_t first, int64_t second, void* data);

// The record that Initialize receives from the manager.
struct TextInitRecord {
  IZunTextManager* manager = nullptr;
  void* engineMemory = nullptr;
  void* engineGlobals = nullptr;
  uint64_t attributes = 0;
};

inline constexpr ZunID kZunTextClassId = ZunID("530A44D0-4B01-11D1-82A6-00059A206D9E");
inline constexpr ZunID kZunTextUndoClassId = ZunID("1BFFD420-5A86-11D1-B24B-00059A206D9E");
inline constexpr ZunID kRegisterTextPlixClassId = ZunID("A2378B60-4AE5-11D1-B0C0-00059A206D9E");
inline constexpr uint32_t kTextClassVersion = 0x0C0106C0;
inline constexpr uint32_t kTextInterfaceVersion = 0x01000001;

// Document attribute bits the text object looks at.
inline constexpr uint64_t kTextAttrNoWordWrap = 0x1;
inline constexpr uint64_t kTextAttrBit30 = 0x40000000;
inline constexpr uint64_t kTextAttrCopiedText = 0x10000;  // flags of a text object made for a cut or copy

struct IZunText : virtual IZunUnknown {
  static constexpr ZunID kId{"44198A6C-4B01-11D1-82A6-00059A206D9E"};

  virtual ZunResult SetGraphicsContext(IZunMmGC* context) = 0;
  virtual ZunResult SetNotificationClient(TextNotificationClient* client) = 0;
  virtual ZunResult GetRects(SteRect& viewRect, SteRect& pageRect) = 0;
  virtual ZunResult SetRects(const SteRect* viewRect, const SteRect* pageRect) = 0;
  virtual ZunResult GetStreamOutSize(int64_t& size) = 0;
  virtual ZunResult GetDrawEnabled(bool& flag) = 0;
  virtual ZunResult SetDrawEnabled(bool flag) = 0;
  virtual ZunResult GetFixedBox(bool& flag) = 0;
  virtual ZunResult SetFixedBox(bool flag) = 0;
  // Absent: the whole text.
  virtual ZunResult Draw(const TextRange* range, int32_t flag) = 0;
  virtual ZunResult GetAntiAlias(int64_t& mode, int64_t& threshold) = 0;
  virtual ZunResult SetAntiAlias(int64_t mode, int64_t threshold) = 0;
  virtual ZunResult GetKerning(bool& on, int64_t& threshold) = 0;
  virtual ZunResult SetKerning(bool on, int64_t threshold) = 0;
  virtual ZunResult SetHinting(int64_t mode) = 0;
  virtual ZunResult GetNoWordWrap(bool& flag) = 0;
  virtual ZunResult SetNoWordWrap(bool flag) = 0;
  virtual ZunResult Idle() = 0;
  virtual ZunResult Activate(int16_t drawMode) = 0;
  virtual ZunResult Deactivate(int16_t drawMode) = 0;
  virtual ZunResult NavigateKey(int32_t key, int32_t modifiers) = 0;
  // The character's UTF-8 bytes packed lowest first.
  virtual ZunResult TypeChar(uint64_t packed, int32_t modifiers) = 0;
  virtual ZunResult DragSelect(const StePoint& point, int32_t modifiers, int32_t verb, bool extend) = 0;
  virtual ZunResult GetSelection(int64_t& start, int64_t& end) = 0;
  virtual ZunResult SetSelection(int64_t start, int64_t end) = 0;
  // Widens a character range whose end falls inside a character of several bytes (an embedded object's two
  // placeholder characters) to hold that character whole; an empty range there moves before it.
  virtual ZunResult GetWholeCharacters(TextRange& range) = 0;
  virtual ZunResult Cut(const TextRange* range, Ref<IZunText>& text) = 0;
  virtual ZunResult Copy(const TextRange* range, Ref<IZunText>& text) = 0;
  // Position -1: the selection.
  virtual ZunResult Paste(IZunText* source, int64_t position) = 0;
  virtual ZunResult DeleteRange(const TextRange* range) = 0;
  virtual ZunResult LocToCharPos(const StePoint& point, int32_t flags, int64_t& position) = 0;
  virtual ZunResult CharPosToLoc(int64_t position, int32_t flags, int32_t mode, SteRect& rect) = 0;
  virtual ZunResult GetTextExtent(int64_t& width, int64_t& height) = 0;
  // Where the box that the text's last paragraph draws ends, its bottom line and the room above it, unscrolled; 0
  // when it draws none.
  virtual ZunResult GetBoxBottom(int64_t& bottom) = 0;
  virtual ZunResult GetByteLength(int64_t& length) = 0;
  virtual ZunResult InsertText(std::string_view bytes, int64_t position, int32_t mode) = 0;
  virtual ZunResult CopyCharRange(int64_t start, int64_t end, Ref<MemHandle>& handle) = 0;
  virtual ZunResult SetText(std::string_view bytes) = 0;
  virtual ZunResult GetCharLength(int64_t& length) = 0;
  virtual ZunResult GetBackColor(TextRgb& rgb) = 0;
  virtual ZunResult SetBackColor(const TextRgb& rgb) = 0;
  virtual ZunResult GetFont(const TextRange* range, std::string& name, bool& uniform) = 0;
  virtual ZunResult SetFont(const TextRange* range, std::string_view name) = 0;
  virtual ZunResult GetFontSize(const TextRange* range, int64_t& points, bool& uniform) = 0;
  virtual ZunResult SetFontSize(const TextRange* range, int64_t points) = 0;
  virtual ZunResult GetStyle(const TextRange* range, uint32_t& bits, uint32_t& uniformBits) = 0;
  // Toggles the requested faces that are uniform over the range.
  virtual ZunResult SetStyle(const TextRange* range, uint32_t bits, uint32_t changeMask) = 0;
  virtual ZunResult GetCharSpacing(const TextRange* range, int64_t& spacing, bool& uniform) = 0;
  virtual ZunResult SetCharSpacing(const TextRange* range, int64_t spacing) = 0;
  virtual ZunResult GetColor(const TextRange* range, TextRgb& rgb, bool& uniform) = 0;
  virtual ZunResult SetColor(const TextRange* range, const TextRgb& rgb) = 0;
  virtual ZunResult StreamOutNative(IZunStream& stream) = 0;
  virtual ZunResult StreamInNative(IZunStream& stream) = 0;
  virtual ZunResult Import(IZunStream& stream, TextUnmarkedSource unmarked) = 0;
  virtual ZunResult Export(IZunStream& stream, TextExportFormat format, int32_t flags) = 0;
  virtual ZunResult ScrollToSelection() = 0;
  virtual ZunResult GetScrollValues(int64_t& h, int64_t& v, int64_t& maxH, int64_t& maxV) = 0;
  virtual ZunResult ScrollTo(int64_t h, int64_t v, bool draw) = 0;
  // 1 and -1 scroll a line, 2 and -2 a page.
  virtual ZunResult ScrollBy(int16_t hUnits, int16_t vUnits) = 0;
  virtual ZunResult ClampScroll() = 0;
  virtual ZunResult NewUndo(int16_t verb, IZunUnknown* source, Ref<IZunTextUndo>& undo) = 0;
  virtual ZunResult PerformUndo(IZunTextUndo* undo, int16_t verb, Ref<IZunTextUndo>& redo) = 0;
  virtual ZunResult GetWordBounds(int64_t offset, int64_t& start, int64_t& end) = 0;
  virtual ZunResult GetLineBounds(int64_t offset, int64_t& start, int64_t& end) = 0;
  virtual ZunResult GetParagraphBounds(int64_t offset, int64_t& start, int64_t& end) = 0;
  virtual ZunResult ResetDocument() = 0;
  // The contiguous bytes from the offset within its block; the view stays valid until the next change.
  virtual ZunResult GetCharBlock(int64_t offset, std::string_view& bytes) = 0;
  virtual ZunResult GetMissingFonts(ScriptValue& list) = 0;
  virtual ZunResult SubstituteFont(std::string_view oldName, std::string_view newName) = 0;
  virtual ZunResult DrawInRect(GfxPort* port, int64_t& offset, SteRect& rect) = 0;
  virtual ZunResult GetAttributeBit30(bool& flag) = 0;
  virtual ZunResult SetAttributeBit30(bool flag) = 0;
  virtual ZunResult GetRenderSettings(TextRenderSettings* settings) = 0;
  virtual ZunResult SetRenderSettings(const TextRenderSettings* settings) = 0;
  virtual ZunResult SetDrawHook(const std::array<uint8_t, 16>* value, TextDrawHook hook, void* data) = 0;
  virtual ZunResult SetViewFlag(bool flag) = 0;
  virtual ZunResult GetViewFlag(bool& flag) = 0;
  virtual ZunResult CharToByteOffset(int64_t offset, int64_t* byteOffset) = 0;
  virtual ZunResult ByteToCharOffset(int64_t byteOffset, int64_t* offset) = 0;
  virtual ZunResult SetHoldFlag(bool flag) = 0;
  virtual ZunResult GetHoldFlag(bool& flag) = 0;
  virtual ZunResult GetSelectionBytes(int64_t& start, int64_t& end) = 0;
  virtual ZunResult SetSelectionBytes(int64_t start, int64_t end) = 0;
  virtual ZunResult GetTextBlock(int64_t byteOffset, std::string_view& bytes) = 0;
  virtual ZunResult GetWordBoundsBytes(int64_t byteOffset, int64_t& start, int64_t& end) = 0;
  virtual ZunResult SetColorBytes(const TextRange* range, const TextRgb& rgb) = 0;
  virtual ZunResult GetColorBytes(const TextRange* range, TextRgb& rgb, bool& uniform) = 0;
  // 128 to 4096; other values are ignored.
  virtual ZunResult SetBlockSize(int64_t bytes) = 0;
  virtual ZunResult InsertTextBytes(std::string_view bytes, int64_t position, int32_t mode) = 0;
  virtual ZunResult DeleteRangeBytes(const TextRange* range) = 0;
  virtual ZunResult CopyText(int64_t start, int64_t end, Ref<MemHandle>& handle) = 0;
  virtual ZunResult GetWordBoundsInHandle(int64_t byteOffset, int64_t& start, int64_t& end, std::string_view text) = 0;
  virtual ZunResult Initialize(int32_t version, const TextInitRecord& init) = 0;
};

// Alignments are those of the engine's paragraph format (SteAlignment).
struct IZunTextParagraph : virtual IZunUnknown {
  static constexpr ZunID kId{"5064551A-5CF7-11D1-889D-00059A206D9E"};

  virtual ZunResult GetAlignment(const TextRange* range, int32_t& alignment, bool& uniform) = 0;
  virtual ZunResult SetAlignment(const TextRange* range, int32_t alignment) = 0;
  // Kind 1: a fixed value; otherwise proportional.
  virtual ZunResult GetLineSpacing(const TextRange* range, int32_t& kind, int64_t& value, bool& uniform) = 0;
  virtual ZunResult SetLineSpacing(const TextRange* range, int32_t kind, int64_t value) = 0;
  // Uniform and mask bits: 1 left, 2 right, 4 first line.
  virtual ZunResult GetIndents(const TextRange* range, int64_t& left, int64_t& right, int64_t& first,
                               uint32_t& uniformBits) = 0;
  virtual ZunResult SetIndents(const TextRange* range, int64_t left, int64_t right, int64_t first, uint32_t mask) = 0;
  // Bits: 1 top, 2 bottom.
  virtual ZunResult GetSpacing(const TextRange* range, int64_t& top, int64_t& bottom, uint32_t& uniformBits) = 0;
  virtual ZunResult SetSpacing(const TextRange* range, int64_t top, int64_t bottom, uint32_t mask) = 0;
  virtual ZunResult GetTabCount(const TextRange* range, int64_t& count) = 0;
  // Index from 1.
  virtual ZunResult GetTab(const TextRange* range, int64_t index, int32_t& type, int64_t& position, bool& uniform) = 0;
  virtual ZunResult AddTab(const TextRange* range, int32_t type, int64_t position) = 0;
  virtual ZunResult RemoveTab(const TextRange* range, int64_t position) = 0;
  virtual ZunResult GetInsertionLineHeight(int64_t& height) = 0;
};

struct IZunTextStylesheet : virtual IZunUnknown {
  static constexpr ZunID kId{"4345C094-5CF7-11D1-889D-00059A206D9E"};

  virtual ZunResult GetStyleCount(int64_t& count) = 0;
  // Index from 1.
  virtual ZunResult GetStyleName(int64_t index, std::string& name) = 0;
  // Empty when the range is mixed or has none.
  virtual ZunResult GetStyleAtRange(const TextRange* range, std::string& name, bool& found) = 0;
  virtual ZunResult ApplyStyle(const TextRange* range, std::string_view name) = 0;
  virtual ZunResult DefineStyleFromRange(const TextRange* range, std::string_view name) = 0;
  virtual ZunResult RemoveStyle(std::string_view name) = 0;
  virtual ZunResult GetStyleFont(std::string_view name, std::string& font) = 0;
  virtual ZunResult SetStyleFont(std::string_view name, std::string_view font) = 0;
  virtual ZunResult GetStyleSize(std::string_view name, int64_t& points) = 0;
  virtual ZunResult SetStyleSize(std::string_view name, int64_t points) = 0;
  virtual ZunResult GetStyleFace(std::string_view name, uint32_t& bits) = 0;
  virtual ZunResult SetStyleFace(std::string_view name, uint32_t bits) = 0;
  virtual ZunResult GetStyleSpacing(std::string_view name, int64_t& value) = 0;
  virtual ZunResult SetStyleSpacing(std::string_view name, int64_t value) = 0;
  virtual ZunResult GetStyleColor(std::string_view name, TextRgb& rgb) = 0;
  virtual ZunResult SetStyleColor(std::string_view name, const TextRgb& rgb) = 0;
  virtual ZunResult GetStyleAtRangeBytes(const TextRange* range, std::string& name, bool& found) = 0;
  virtual ZunResult ApplyStyleBytes(const TextRange* range, std::string_view name) = 0;
};

struct IZunTextHypertext : virtual IZunUnknown {
  static constexpr ZunID kId{"2FEB8970-5CF7-11D1-889D-00059A206D9E"};

  virtual ZunResult SetHyperlinkCallback(IZunTextHyperlinkCallback* callback) = 0;
  // The answer is the result: 1 when a hyperlink covers the byte range.
  virtual ZunResult IsHyperlinkRange(const TextRange& byteRange) = 0;
  virtual ZunResult SetUseHypertextStyles(bool flag) = 0;
  virtual ZunResult GetTargetCount(int64_t& count) = 0;
  virtual ZunResult GetTargetName(int64_t index, std::string& name) = 0;
  virtual ZunResult FindTarget(std::string_view name, int64_t& position) = 0;
  virtual ZunResult ScrollToTarget(std::string_view name) = 0;
  virtual ZunResult AddTarget(int64_t position, std::string_view name) = 0;
  virtual ZunResult RemoveTarget(std::string_view name) = 0;
  virtual ZunResult GetHyperlinkCount(int64_t& count) = 0;
  // Position -1: the selection.
  virtual ZunResult GetHyperlink(int64_t position, bool& found, std::string& linkText) = 0;
  virtual ZunResult GetHyperlinkRange(int64_t position, int64_t& start, int64_t& end) = 0;
  virtual ZunResult SetHyperlink(const TextRange* range, std::string_view linkText) = 0;
  virtual ZunResult RemoveHyperlink(int64_t position) = 0;
  // 1: the second style, 2: the third, else 0.
  virtual ZunResult GetHyperlinkState(int64_t position, int32_t& state) = 0;
  virtual ZunResult SetHyperlinkState(int64_t position, int32_t state) = 0;
};

struct IZunTextLineNumUtils : virtual IZunUnknown {
  static constexpr ZunID kId{"E17C09C1-88D1-11D1-8CA6-444553540000"};

  virtual ZunResult GetLineCount(int64_t* count) = 0;
  // Lines and paragraphs count from 1.
  virtual ZunResult PositionToLine(int64_t position, int32_t flags, int64_t& line) = 0;
  virtual ZunResult LineToRange(int64_t line, int64_t& start, int64_t& end) = 0;
  virtual ZunResult LineToRect(int64_t line, int32_t flags, SteRect& rect) = 0;
  virtual ZunResult GetParagraphCount(int64_t& count) = 0;
  virtual ZunResult PositionToParagraph(int64_t position, int64_t& paragraph) = 0;
  virtual ZunResult ParagraphToRange(int64_t paragraph, int64_t& start, int64_t& end) = 0;
  virtual ZunResult ParagraphToRect(int64_t paragraph, int32_t flags, SteRect& rect) = 0;
};

// The text with a separate table of style runs in the classic 20-byte-a-run layout (big-endian).
struct IZunTextMacConversion : virtual IZunUnknown {
  static constexpr ZunID kId{"06AB5E10-92CB-11D1-8F9D-00A0C90868B1"};

  virtual ZunResult ExportStyledText(int32_t script, std::string& text, std::string& styles) = 0;
  // Without styles the text keeps the insertion style. `replace`: the text replaces the whole document.
  virtual ZunResult ImportStyledText(int32_t script, std::string_view text, const std::string* styles,
                                     bool replace) = 0;
};

struct IZunTextUndo : virtual IZunUnknown {
  static constexpr ZunID kId{"1C26B7CE-5A8C-11D1-B24B-00059A206D9E"};

  // 0 without a record.
  virtual ZunResult GetVerb(int16_t& verb) = 0;
  virtual ZunResult GetRefCon(int64_t& value) = 0;
  virtual ZunResult SetRefCon(int64_t value) = 0;
};

// What a text object reports to its owner.
struct TextNotificationClient : virtual IZunUnknown {
  static constexpr ZunID kId{"9B0E3A51-6C2D-4F8E-A1D7-3E5F20C4B8A6"};

  enum Event : int32_t {
    kEventTextEnd = 100,    // values: 0, the new character end
    kEventSelection = 101,  // values: start, end in characters
  };

  virtual void EngineChanged(int64_t a, int64_t b) = 0;
  virtual void ScrollChanged(int64_t h, int64_t v, int64_t maxH, int64_t maxV) = 0;
  virtual void TextEvent(int32_t kind, int64_t a, int64_t b) = 0;
};

// Told of hyperlink events (0 pressed, 2 released) at a character position, with the link's text and the
// engine's second string (the text under the link).
struct IZunTextHyperlinkCallback : virtual IZunUnknown {
  static constexpr ZunID kId{"5D41C2B7-0E93-4A6F-8C25-71B9E3F0A4D8"};

  enum Event : int32_t { kPressed = 0, kReleased = 2 };

  virtual ZunResult HyperlinkEvent(int32_t event, int64_t position, std::string_view linkText,
                                   std::string_view secondText) = 0;
};

class IZunTextManager : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("323E0050-4B0D-11D1-9D04-00059A206D9E");

  virtual ZunResult CreateText(uint64_t flags, Ref<IZunText>& text) = 0;
  // Nothing for an empty name or a zero flag.
  virtual ZunResult AddFont(std::string_view name, int32_t flag) = 0;
  // The host's font service, or null.
  virtual IZunUnknown* GetFontService() = 0;
  // The live text object that a member's textIntf names; kErrBadParam for a number that names none.
  virtual ZunResult FindText(int64_t id, Ref<IZunText>& text) = 0;
};

}  // namespace ruvi
