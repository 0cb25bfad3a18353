// The text engine object: one styled-text document with its view tree and bitmap, edited, formatted, drawn and
// queried through the six text interfaces. Character offsets are converted to the engine's byte offsets at the
// door; the engine never sees a character offset.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "interfaces/kit/module_object.h"
#include "styledtext/document/document.h"
#include "styledtext/runs/run.h"
#include "text/engine/text_interfaces.h"
#include "text/views/document_view.h"

namespace ruvi {

class CZunText;
class CZunTextManager;
class IZunVtIdle;

// The engine's procedure for hyperlink events: it finds the document's text object and tells its callback.
void tmb_HyperlinkCallback(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t id,
                           const std::string& text);

// The engine's callbacks, which the text manager installs in its globals and so in every document: a change of the
// text (offset and signed length), a pointer event tracked over the text, and a paragraph laid out again by a
// redraw. Documents that no text object owns are left alone.
void tmb_OnEngineChange(SteDocument& document, int64_t a, int64_t b);
void tmb_OnEngineEvent(SteDocument& document, int phase, uint16_t modifiers, int64_t result,
                       const SteSelectionPoint& first, const SteSelectionPoint& last);
void tmb_EngineUpdateDone(SteDocument& document, int64_t offset);

// Draw modes handed to the engine.
inline constexpr int16_t kTextDrawNone = 0;
inline constexpr int16_t kTextDrawNormal = 1;

// The paragraph formats of a text object: alignment, line spacing, indents, spacing and tab stops.
class CZunTextParagraphs : public IZunTextParagraph {
 public:
  ZunResult GetAlignment(const TextRange* range, int32_t& alignment, bool& uniform) override;
  ZunResult SetAlignment(const TextRange* range, int32_t alignment) override;
  ZunResult GetLineSpacing(const TextRange* range, int32_t& kind, int64_t& value, bool& uniform) override;
  ZunResult SetLineSpacing(const TextRange* range, int32_t kind, int64_t value) override;
  ZunResult GetIndents(const TextRange* range, int64_t& left, int64_t& right, int64_t& first,
                       uint32_t& uniformBits) override;
  ZunResult SetIndents(const TextRange* range, int64_t left, int64_t right, int64_t first, uint32_t mask) override;
  ZunResult GetSpacing(const TextRange* range, int64_t& top, int64_t& bottom, uint32_t& uniformBits) override;
  ZunResult SetSpacing(const TextRange* range, int64_t top, int64_t bottom, uint32_t mask) override;
  ZunResult GetTabCount(const TextRange* range, int64_t& count) override;
  ZunResult GetTab(const TextRange* range, int64_t index, int32_t& type, int64_t& position, bool& uniform) override;
  ZunResult AddTab(const TextRange* range, int32_t type, int64_t position) override;
  ZunResult RemoveTab(const TextRange* range, int64_t position) override;
  ZunResult GetInsertionLineHeight(int64_t& height) override;

 private:
  CZunText& self();
};

// The named styles of a text object.
class CZunTextStylesheet : public IZunTextStylesheet {
 public:
  ZunResult GetStyleCount(int64_t& count) override;
  ZunResult GetStyleName(int64_t index, std::string& name) override;
  ZunResult GetStyleAtRange(const TextRange* range, std::string& name, bool& found) override;
  ZunResult ApplyStyle(const TextRange* range, std::string_view name) override;
  ZunResult DefineStyleFromRange(const TextRange* range, std::string_view name) override;
  ZunResult RemoveStyle(std::string_view name) override;
  ZunResult GetStyleFont(std::string_view name, std::string& font) override;
  ZunResult SetStyleFont(std::string_view name, std::string_view font) override;
  ZunResult GetStyleSize(std::string_view name, int64_t& points) override;
  ZunResult SetStyleSize(std::string_view name, int64_t points) override;
  ZunResult GetStyleFace(std::string_view name, uint32_t& bits) override;
  ZunResult SetStyleFace(std::string_view name, uint32_t bits) override;
  ZunResult GetStyleSpacing(std::string_view name, int64_t& value) override;
  ZunResult SetStyleSpacing(std::string_view name, int64_t value) override;
  ZunResult GetStyleColor(std::string_view name, TextRgb& rgb) override;
  ZunResult SetStyleColor(std::string_view name, const TextRgb& rgb) override;
  ZunResult GetStyleAtRangeBytes(const TextRange* range, std::string& name, bool& found) override;
  ZunResult ApplyStyleBytes(const TextRange* range, std::string_view name) override;

 private:
  CZunText& self();
  int64_t namedStyleIndex(std::string_view name);
};

// The hyperlinks and link targets of a text object.
class CZunTextHypertext : public IZunTextHypertext {
 public:
  ZunResult SetHyperlinkCallback(IZunTextHyperlinkCallback* callback) override;
  ZunResult IsHyperlinkRange(const TextRange& byteRange) override;
  ZunResult SetUseHypertextStyles(bool flag) override;
  ZunResult GetTargetCount(int64_t& count) override;
  ZunResult GetTargetName(int64_t index, std::string& name) override;
  ZunResult FindTarget(std::string_view name, int64_t& position) override;
  ZunResult ScrollToTarget(std::string_view name) override;
  ZunResult AddTarget(int64_t position, std::string_view name) override;
  ZunResult RemoveTarget(std::string_view name) override;
  ZunResult GetHyperlinkCount(int64_t& count) override;
  ZunResult GetHyperlink(int64_t position, bool& found, std::string& linkText) override;
  ZunResult GetHyperlinkRange(int64_t position, int64_t& start, int64_t& end) override;
  ZunResult SetHyperlink(const TextRange* range, std::string_view linkText) override;
  ZunResult RemoveHyperlink(int64_t position) override;
  ZunResult GetHyperlinkState(int64_t position, int32_t& state) override;
  ZunResult SetHyperlinkState(int64_t position, int32_t state) override;
  // Links that an import brought show no hypertext styles while the object uses none, as links made by a script.
  void hideLinkStylesWhenUnused();

 private:
  CZunText& self();
  int64_t linkPosition(int64_t position);
};

// Lines and paragraphs of a text object by number.
class CZunTextLineNumbers : public IZunTextLineNumUtils {
 public:
  ZunResult GetLineCount(int64_t* count) override;
  ZunResult PositionToLine(int64_t position, int32_t flags, int64_t& line) override;
  ZunResult LineToRange(int64_t line, int64_t& start, int64_t& end) override;
  ZunResult LineToRect(int64_t line, int32_t flags, SteRect& rect) override;
  ZunResult GetParagraphCount(int64_t& count) override;
  ZunResult PositionToParagraph(int64_t position, int64_t& paragraph) override;
  ZunResult ParagraphToRange(int64_t paragraph, int64_t& start, int64_t& end) override;
  ZunResult ParagraphToRect(int64_t paragraph, int32_t flags, SteRect& rect) override;

 private:
  CZunText& self();
};

// A text object's text and styles in the older styled-text form.
class CZunTextMacConversion : public IZunTextMacConversion {
 public:
  ZunResult ExportStyledText(int32_t script, std::string& text, std::string& styles) override;
  ZunResult ImportStyledText(int32_t script, std::string_view text, const std::string* styles, bool replace) override;

 private:
  CZunText& self();
};

class CZunText final : public ModuleObject<IZunText, CZunTextParagraphs, CZunTextStylesheet, CZunTextHypertext,
                                           CZunTextLineNumbers, CZunTextMacConversion> {
 public:
  static constexpr ZunID kClassId = kZunTextClassId;

  explicit CZunText(IZunCallback& callback);
  ~CZunText() override;

  SteDocument* document() const { return document_.get(); }
  // A new empty document made as the object makes all of its own.
  SteDocPtr NewDocument() const;
  CDocumentView* view() const { return view_.get(); }
  // The outlines of the text's glyphs as laid out, in points, y downwards.
  void Outline(std::vector<OutlineStep>& out) { EnsureView().Outline(out); }
  // Replaces the document; the view goes with the old one.
  void AttachDocument(SteDocPtr document);

  // IZunText
  ZunResult SetGraphicsContext(IZunMmGC* context) override;
  ZunResult SetNotificationClient(TextNotificationClient* client) override;
  ZunResult GetRects(SteRect& viewRect, SteRect& pageRect) override;
  ZunResult SetRects(const SteRect* viewRect, const SteRect* pageRect) override;
  ZunResult GetStreamOutSize(int64_t& size) override;
  ZunResult GetDrawEnabled(bool& flag) override;
  ZunResult SetDrawEnabled(bool flag) override;
  ZunResult GetFixedBox(bool& flag) override;
  ZunResult SetFixedBox(bool flag) override;
  ZunResult Draw(const TextRange* range, int32_t flag) override;
  ZunResult GetAntiAlias(int64_t& mode, int64_t& threshold) override;
  ZunResult SetAntiAlias(int64_t mode, int64_t threshold) override;
  ZunResult GetKerning(bool& on, int64_t& threshold) override;
  ZunResult SetKerning(bool on, int64_t threshold) override;
  ZunResult SetHinting(int64_t mode) override;
  ZunResult GetNoWordWrap(bool& flag) override;
  ZunResult SetNoWordWrap(bool flag) override;
  ZunResult Idle() override;
  ZunResult Activate(int16_t drawMode) override;
  ZunResult Deactivate(int16_t drawMode) override;
  ZunResult NavigateKey(int32_t key, int32_t modifiers) override;
  ZunResult TypeChar(uint64_t packed, int32_t modifiers) override;
  ZunResult DragSelect(const StePoint& point, int32_t modifiers, int32_t verb, bool extend) override;
  ZunResult GetSelection(int64_t& start, int64_t& end) override;
  ZunResult SetSelection(int64_t start, int64_t end) override;
  ZunResult GetWholeCharacters(TextRange& range) override;
  ZunResult Cut(const TextRange* range, Ref<IZunText>& text) override;
  ZunResult Copy(const TextRange* range, Ref<IZunText>& text) override;
  ZunResult Paste(IZunText* source, int64_t position) override;
  ZunResult DeleteRange(const TextRange* range) override;
  ZunResult LocToCharPos(const StePoint& point, int32_t flags, int64_t& position) override;
  ZunResult CharPosToLoc(int64_t position, int32_t flags, int32_t mode, SteRect& rect) override;
  ZunResult GetTextExtent(int64_t& width, int64_t& height) override;
  ZunResult GetBoxBottom(int64_t& bottom) override;
  ZunResult GetByteLength(int64_t& length) override;
  ZunResult InsertText(std::string_view bytes, int64_t position, int32_t mode) override;
  ZunResult CopyCharRange(int64_t start, int64_t end, Ref<MemHandle>& handle) override;
  ZunResult SetText(std::string_view bytes) override;
  ZunResult GetCharLength(int64_t& length) override;
  ZunResult GetBackColor(TextRgb& rgb) override;
  ZunResult SetBackColor(const TextRgb& rgb) override;
  ZunResult GetFont(const TextRange* range, std::string& name, bool& uniform) override;
  ZunResult SetFont(const TextRange* range, std::string_view name) override;
  ZunResult GetFontSize(const TextRange* range, int64_t& points, bool& uniform) override;
  ZunResult SetFontSize(const TextRange* range, int64_t points) override;
  ZunResult GetStyle(const TextRange* range, uint32_t& bits, uint32_t& uniformBits) override;
  ZunResult SetStyle(const TextRange* range, uint32_t bits, uint32_t changeMask) override;
  ZunResult GetCharSpacing(const TextRange* range, int64_t& spacing, bool& uniform) override;
  ZunResult SetCharSpacing(const TextRange* range, int64_t spacing) override;
  ZunResult GetColor(const TextRange* range, TextRgb& rgb, bool& uniform) override;
  ZunResult SetColor(const TextRange* range, const TextRgb& rgb) override;
  ZunResult StreamOutNative(IZunStream& stream) override;
  ZunResult StreamInNative(IZunStream& stream) override;
  ZunResult Import(IZunStream& stream, TextUnmarkedSource unmarked) override;
  ZunResult Export(IZunStream& stream, TextExportFormat format, int32_t flags) override;
  ZunResult ScrollToSelection() override;
  ZunResult GetScrollValues(int64_t& h, int64_t& v, int64_t& maxH, int64_t& maxV) override;
  ZunResult ScrollTo(int64_t h, int64_t v, bool draw) override;
  ZunResult ScrollBy(int16_t hUnits, int16_t vUnits) override;
  ZunResult ClampScroll() override;
  ZunResult NewUndo(int16_t verb, IZunUnknown* source, Ref<IZunTextUndo>& undo) override;
  ZunResult PerformUndo(IZunTextUndo* undo, int16_t verb, Ref<IZunTextUndo>& redo) override;
  ZunResult GetWordBounds(int64_t offset, int64_t& start, int64_t& end) override;
  ZunResult GetLineBounds(int64_t offset, int64_t& start, int64_t& end) override;
  ZunResult GetParagraphBounds(int64_t offset, int64_t& start, int64_t& end) override;
  ZunResult ResetDocument() override;
  ZunResult GetCharBlock(int64_t offset, std::string_view& bytes) override;
  ZunResult GetMissingFonts(ScriptValue& list) override;
  ZunResult SubstituteFont(std::string_view oldName, std::string_view newName) override;
  ZunResult DrawInRect(GfxPort* port, int64_t& offset, SteRect& rect) override;
  ZunResult GetAttributeBit30(bool& flag) override;
  ZunResult SetAttributeBit30(bool flag) override;
  ZunResult GetRenderSettings(TextRenderSettings* settings) override;
  ZunResult SetRenderSettings(const TextRenderSettings* settings) override;
  ZunResult SetDrawHook(const std::array<uint8_t, 16>* value, TextDrawHook hook, void* data) override;
  ZunResult SetViewFlag(bool flag) override;
  ZunResult GetViewFlag(bool& flag) override;
  ZunResult CharToByteOffset(int64_t offset, int64_t* byteOffset) override;
  ZunResult ByteToCharOffset(int64_t byteOffset, int64_t* offset) override;
  ZunResult SetHoldFlag(bool flag) override;
  ZunResult GetHoldFlag(bool& flag) override;
  ZunResult GetSelectionBytes(int64_t& start, int64_t& end) override;
  ZunResult SetSelectionBytes(int64_t start, int64_t end) override;
  ZunResult GetTextBlock(int64_t byteOffset, std::string_view& bytes) override;
  ZunResult GetWordBoundsBytes(int64_t byteOffset, int64_t& start, int64_t& end) override;
  ZunResult SetColorBytes(const TextRange* range, const TextRgb& rgb) override;
  ZunResult GetColorBytes(const TextRange* range, TextRgb& rgb, bool& uniform) override;
  ZunResult SetBlockSize(int64_t bytes) override;
  ZunResult InsertTextBytes(std::string_view bytes, int64_t position, int32_t mode) override;
  ZunResult DeleteRangeBytes(const TextRange* range) override;
  ZunResult CopyText(int64_t start, int64_t end, Ref<MemHandle>& handle) override;
  ZunResult GetWordBoundsInHandle(int64_t byteOffset, int64_t& start, int64_t& end, std::string_view text) override;
  ZunResult Initialize(int32_t version, const TextInitRecord& init) override;

  // While one lives, the object's operations act on the text nested in a table's cell that holds the caret or the
  // selection, if a click put them there; otherwise on the document's own text, as always. Outside one, the
  // document's own text shows the nested table's anchor character selected.
  // While an operation acts on nested text, the character of the document's own text that anchors it, which stands
  // for it where the document's own offsets must be told.
  std::optional<int64_t> EnteredAnchor() const;
  // Whether text nested in the text's tables, at any depth, holds a link.
  bool HasNestedLinks() const;

  class NestedScope {
   public:
    explicit NestedScope(IZunText* text);
    ~NestedScope();
    NestedScope(const NestedScope&) = delete;
    NestedScope& operator=(const NestedScope&) = delete;

   private:
    CZunText* text_ = nullptr;
    bool entered_ = false;
  };

  // Tells the client the scroll position and its largest values.
  void NotifyScroll();
  // Lets the player run its sound for a moment during a long operation.
  void GiveTimeSlice();
  // The engine's hyperlink events, sent on to the hyperlink callback.
  void HyperlinkEvent(int32_t kind, int64_t bytePosition, const SteRange& linkRange, std::string_view linkText);
  // The client hears of each change when the next one comes; the first is only kept.
  void OnEngineChange(int64_t a, int64_t b);
  // The engine's events go to the client; those below 100 make the next idle report text end and selection again.
  void OnEngineEvent(int32_t kind, int64_t a, int64_t b);
  // Deferred drawing ends once the first paragraph has been laid out again.
  void EngineUpdateDone(int64_t offset);

 private:
  // Each interface but IZunText is served by a part of its own, which works on this object's state.
  friend class CZunTextParagraphs;
  friend class CZunTextStylesheet;
  friend class CZunTextHypertext;
  friend class CZunTextLineNumbers;
  friend class CZunTextMacConversion;

  // Clears the hold flag while whole documents are read or replaced, and puts it back whatever happens.
  class HoldReleased {
   public:
    explicit HoldReleased(CZunText& text) : text_(text), held_(text.holdFlag_) { text_.SetHoldFlag(false); }
    ~HoldReleased() { text_.SetHoldFlag(held_); }
    HoldReleased(const HoldReleased&) = delete;
    HoldReleased& operator=(const HoldReleased&) = delete;

   private:
    CZunText& text_;
    const bool held_;
  };

  // The selection in nested text, kept while the document's own text is current.
  struct NestedSelection {
    SteSubRefPtr level;  // the innermost level entered
    std::vector<SteSelectionPoint> points;
    uint16_t pairCount = 0;
    int64_t anchor = 0;
  };
  // Whether the nested selection still stands: the document's own selection is still its outermost anchor.
  bool nestedSelected();
  // Enters the levels from the outermost down to `level` and opens their views; false, and nothing entered, when one
  // of them is not laid out where its parent draws it.
  bool enterLevels(const SteSubRefPtr& level);
  // Scrolls the character place `offset` into view.
  void showOffset(int64_t offset);
  // Enters the nested selection's levels and puts its points in place; leaving keeps them and selects its outermost
  // anchor again.
  bool enterSelectionLevel();
  void leaveSelectionLevel();
  // A press on a nested table's box enters the nested text under it, level by level.
  bool enterLevelsAt(const StePoint& point);

  // A character range as a byte range; null stays null (the selection).
  const SteRange* toBytes(const TextRange* range);
  SteRange wholeUnits(SteRange bytes) const;
  int16_t drawMode() const { return drawMode_; }
  void scrollAfterEdit();
  void clampOrScroll();
  CDocumentView& EnsureView();
  // Whether hyperlinks show in their link styles: not when every style of the first link has been emptied.
  bool LinkStylesVisible() const;
  void DropView();
  void FinishDeferredDraw();
  void NotifySelection();
  int64_t TextEnd() const;
  // Where a character position given to an insertion or a paste is, as a byte offset or -1 for the selection.
  int64_t insertionByte(int64_t position);
  ZunResult applyStyle(const TextRange* range, const SteStyleRecord& style, const SteStyleMask& mask);
  ZunResult applyParagraph(const TextRange* range, const SteParagraphRecord& format, const SteParagraphMask& mask);
  SteStyleRecord styleOver(const TextRange* range, SteStyleMask& uniform);
  SteParagraphRecord formatOver(const TextRange* range, SteParagraphMask& uniform);
  ZunResult importBytes(std::string_view bytes, TextUnmarkedSource unmarked);
  ZunResult exportBytes(TextExportFormat format, std::string& bytes);

  Ref<IZunTextManager> manager_;
  SteGlobals* globals_ = nullptr;
  SteDocPtr document_;
  std::unique_ptr<CDocumentView> view_;
  uint64_t creationFlags_ = 0;
  Ref<IZunMmGC> context_;
  int16_t enabledDrawMode_ = kTextDrawNormal;
  int16_t drawMode_ = kTextDrawNormal;
  bool kerningOn_ = false;
  int64_t kerningThreshold_ = 24;
  int64_t hintingMode_ = 1;
  int64_t antiAliasMode_ = 2;
  int64_t antiAliasThreshold_ = 0;
  Ref<TextNotificationClient> client_;
  Ref<IZunVtIdle> idle_;
  Ref<IZunTextHyperlinkCallback> hyperlinkCallback_;
  bool fixedBox_ = true;
  bool useHypertextStyles_ = true;
  bool attributeBit30_ = false;
  bool viewFlag_ = false;
  std::pair<int64_t, int64_t> enginePair_{0, 0};  // the last change the engine told of
  int64_t lastTextEnd_ = -1;
  int64_t lastSelectionStart_ = -1;
  int64_t lastSelectionEnd_ = -1;
  SteRange rangeScratch_;
  TextRenderSettings renderSettings_;
  std::array<uint8_t, 16> drawHookValue_{};
  TextDrawHook drawHook_ = nullptr;
  void* drawHookData_ = nullptr;
  std::array<int64_t, 2> renderRecord_{};  // what a deferred draw hands its hook
  bool holdFlag_ = true;
  bool layoutPending_ = false;
  bool transparent_ = false;
  bool nativeReadFailed_ = false;
  bool active_ = false;  // between Activate and Deactivate: the caret and the highlight show
  std::optional<NestedSelection> nested_;
  int nestedDepth_ = 0;
  int64_t nestedChanges_ = 0;  // the document's count of changes when the nested text was entered
  int64_t nestedAnchor_ = 0;   // the outermost level's anchor, as a character of the document's own text
  std::vector<uint32_t> bitmap_;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
};

}  // namespace ruvi
