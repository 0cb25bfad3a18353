// The media of a styled-text cast member: its stored properties, its text engine object, and the properties and
// sizes that the player asks of it. Sprites of the member draw through CTextSprite.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/module_object.h"

#include "text/companion/text_buddy.h"
#include "text/engine/text_interfaces.h"
#include "text/member/member_props.h"

namespace ruvi {

class CTextSprite;

// The codes of IZunMmXAsset::Notify that the member's actors and the player send.
enum TextAssetNotice : int32_t {
  kNoticeRectChanged = 2,
  kNoticeTextEdited = 3,
  kNoticeSprites = 4,
  kNoticeRenderImages = 1002,
  kNoticeChanged = 1003,
  kNoticeSpritesFromCompanion = 1004,
  kNoticeKeepCompanionColour = 1005,
  kNoticeGetBoxType = 1006,
  kNoticeSetBoxType = 1007,
};

// The codes that the member sends its actors through IZunMmAssetCallback::NotifySprites.
enum TextSpriteNotice : int32_t {
  kSpriteNoticeAttach = 1,
  kSpriteNoticeRect = 2,
  kSpriteNoticeRedraw = 3,
  kSpriteNoticeEndEdit = 4,
  kSpriteNoticeAutoTab = 5,
  kSpriteNoticeDirectToStage = 6,
  kSpriteNoticeScrolled = 7,
};

// What NoteChange receives after a script's change.
enum TextChange : uint32_t { kTextMediaChanged = 1, kTextPropsChanged = 2, kTextBothChanged = 3 };

// Which pre-rendered images are stale.
enum TextImageBits : uint32_t {
  kColourImagesStale = 1,
  kCopyImageStale = 2,
  kCompanionImageStale = 4,
  kAllImagesStale = 7,
};

inline constexpr ZunID kTextAssetClassId = ZunID("1C073EC6-E3DB-11D0-BFB4-01059A206D9E");
inline constexpr uint64_t kTextMemberCreationFlags = 0x20;
inline constexpr int64_t kTextScrollBarWidth = 16;

// What a 3D member answers before its media have come.
inline constexpr ZunResult kErrMediaNotReady = 0x80040bd6;

class CTextAsset final : public ModuleObject<DefaultAsset, IZunMmXImport, IZunTextHyperlinkCallback> {
 public:
  static constexpr ZunID kClassId = kTextAssetClassId;
  using ModuleObject::ModuleObject;

  ZunResult GetProp(Symbol name, ScriptValue& value) override;
  ZunResult SetProp(Symbol name, const ScriptValue& value) override;
  ZunResult SetCallback(IZunMmAssetCallback* callback) override;
  ZunResult Notify(int32_t code, void* data) override;
  ZunResult GetDefaultRect(GfxRect& rect) override;

  ZunResult InitNewMedia(uint32_t flags) override;
  ZunResult StreamOutMedia(IZunStream& stream) override;
  ZunResult StreamInMedia(IZunStream* stream) override;
  ZunResult FreeMedia() override;
  ZunResult GetMediaSize(int64_t& size) override;
  ZunResult GetStreamOutMediaSize(int64_t& size) override;
  ZunResult GetPropsSize(int64_t& size) override;

  ZunResult Close() override;
  ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) override;

  ZunResult HyperlinkEvent(int32_t event, int64_t position, std::string_view linkText,
                           std::string_view secondText) override;

  ZunResult ImportFromStream(IZunStream& stream) override;
  ZunResult ImportFromNamedStream(IZunStream& stream, std::string_view extension) override;
  ZunResult ImportFromFile(IZunPathName& path) override;

  // Character and paragraph formats over a range of characters, end exclusive.
  ZunResult GetRangeProp(const TextRange& range, Symbol name, ScriptValue& value);
  ZunResult SetRangeProp(const TextRange& range, Symbol name, const ScriptValue& value);
  ZunResult CallFunction(ZunMmCallInfo& call) override;
  // Each query for a chunk reference makes a new one over the whole text.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  // For the member's sprites. The text and the properties are brought up to date with the chunk edits first.
  IZunText* text() {
    settleEdits();
    return text_.get();
  }
  IZunTextHypertext* hypertext() const { return hypertext_.get(); }
  const TextMemberProps& props() {
    settleEdits();
    return props_;
  }
  IZunMmAssetCallback* memberCallback() const { return member(); }
  int64_t scrollBarWidth() const { return scrollBarWidth_; }
  int64_t activeHyperlink() const { return activeHyperlink_; }
  void clearActiveHyperlink() { activeHyperlink_ = -1; }
  // The sprite that the member's pointer events last came through; it clears itself as it ends.
  CTextSprite* editingSprite() const { return editingSprite_; }
  void setEditingSprite(CTextSprite* sprite) { editingSprite_ = sprite; }
  void setScrollTop(int64_t value) { props_.scrollTop = value; }
  // The engine object as it stands, for chunk edits, which need no layout.
  IZunText* editedText() const { return text_.get(); }
  // A chunk edit changed the text. In a box that grows with its text the caret is scrolled into view and the height
  // measured when something next reads the layout, so that a run of edits lays the text out once.
  void noteChunkEdit(bool inserted);
  // Scrolls the caret of the last chunk edit into view and measures the height, when an edit is waiting for it.
  void settleEdits();
  // Runs a write of the text as the member stores it, which leaves out what an input method is still composing.
  ZunResult storing(const std::function<ZunResult()>& write);
  // The member box at the origin.
  SteRect box() const { return {props_.rectTop, props_.rectLeft, props_.rectBottom, props_.rectRight}; }
  // Binds the engine to `target` over `rect`, with the member's rendering options.
  ZunResult bindTarget(IZunMmGC& target, const SteRect& rect);
  // Hands the engine the member's anti-aliasing, kerning and hinting, as a render does before it lays the text out.
  ZunResult applyRenderOptions();
  ZunResult ensureLoaded();
  // A text kept in 3D has its 3D member once its media are read: before a name goes to the companion, they are read,
  // as a method's call reads them, so that the 3D member's properties are there. What the host asks while it reads
  // them is answered as it stands. Answers whether the media were asked for and have not come, as in a movie still
  // arriving: a name the companion does not know is then one the 3D member may know once they come.
  bool loadForThreeD(Symbol name);
  // Kept in 3D, with the 3D member still to be made from the media.
  bool threeDToCome() const;
  // The height that the text takes when laid out in the member's width.
  int64_t measureHeight(bool always);
  void updateHeight(bool always);
  void followShrunkText();
  // After a script's change: the images are stale and the host knows.
  void changed(uint32_t what);
  // Counts the times that something other than the editing sprite replaced text: a sprite's undo record made before
  // one of them would undo at places that no longer hold what it saved.
  uint64_t textReplacements() const { return textReplacements_; }
  void noteTextReplaced() { ++textReplacements_; }
  // Selects a range that a script chose, drawn. Its start becomes the fixed end that shift with an arrow extends
  // from: the engine keeps the anchor of the caret before, which may lie outside the range.
  ZunResult selectFromScript(int64_t start, int64_t end);
  // Names the font that text in no named font is drawn in, so that the font properties read it.
  void nameUnnamedFonts();
  // What scripts are told when setting the property `name` to a document failed: the words kept when it failed, once.
  void noteFailedImport(std::string_view name, std::string words) {
    failedImport_ = {std::string(name), std::move(words)};
  }
  std::string takeFailedImport(std::string_view name);

  // The pre-rendered image of the text on its background, at the member's size, which the member's sprites copy
  // to the stage with their inks. It lives while a sprite or the preRender property holds it.
  void addImageHold() { ++imageHolds_; }
  void dropImageHold();
  void markDirty(uint32_t bits) {
    dirtyImages_ |= bits;
    if (bits & kCompanionImageStale) ++looksChanged_;
  }
  // Counts the changes to how the text looks, so that the 3D display mode knows when to extrude it again.
  uint64_t looksChanged() const { return looksChanged_; }
  bool mediaLoaded() const { return mediaLoaded_; }
  // The member's reference to the hidden 3D member that shows it in the 3D display mode, which answers the chunks
  // and properties that text has not: its models, cameras and lights. Null in the normal mode.
  Ref<IZunMmPropertyReference> companionReference() const;
  // Makes the copy image when missing and draws it when stale; null when it cannot be made. `inactive` shows the
  // selection as inactive. With alpha the background is left clear, for the inks that show the stage around the
  // letters.
  IZunMmGC* preRenderCopy(bool inactive, bool withAlpha = false);
  GfxRect copyImageRect() const { return {0, 0, copyWidth_, copyHeight_}; }

 private:
  // Reads the stream into the member; `unmarked` says how a text that no mark names is read.
  ZunResult importFrom(IZunStream& stream, TextUnmarkedSource unmarked);
  struct FailedImport {
    std::string property;
    std::string words;
  };
  FailedImport failedImport_;

  Bytes saveProps() override;
  ZunResult loadProps(ByteSpan bytes) override;
  ZunResult GetStreamOutPropsSize(int64_t& size) override;

  ZunResult createEngine();
  ZunResult awaitArrival(IZunStream& stream);
  void renderImages(bool inactive);
  void rebuildImages();
  void freeImages();
  // The text drawn on its background into a new pixmap of `depth` bits, stored as a picture.
  ZunResult makePicture(int depth, ScriptValue& value);
  void setWidth(int64_t width);
  void resetMemberState() const;
  void notifySprites(int32_t code, void* data = nullptr) const;

  friend struct TextAssetProperties;
  friend struct TextAssetMethods;

  Ref<IZunText> text_;
  Ref<IZunTextParagraph> paragraph_;
  Ref<IZunTextHypertext> hypertext_;
  Ref<IZunTextLineNumUtils> lineNumbers_;

  TextMemberProps props_;
  // Made with the engine object; it carries the 3D display mode.
  std::unique_ptr<TextBuddy> companion_;
  bool mediaLoaded_ = false;
  bool loadingForThreeD_ = false;
  bool newContent_ = false;
  bool keepCompanionColour_ = false;
  int64_t cachedMediaSize_ = -1;
  uint64_t textReplacements_ = 0;
  int64_t scrollBarWidth_ = kTextScrollBarWidth;
  int64_t activeHyperlink_ = -1;
  CTextSprite* editingSprite_ = nullptr;

  Ref<IZunMmGC> copyImage_;  // over a port of its own
  int32_t copyWidth_ = 0;
  int32_t copyHeight_ = 0;
  bool copyHasAlpha_ = false;
  uint32_t dirtyImages_ = 0;
  uint64_t looksChanged_ = 0;
  int64_t imageHolds_ = 0;
  bool imageHoldTaken_ = false;  // the preRender property's hold
  bool selectionInactive_ = true;
  // A chunk edit waits for its scroll and height; `editScrolls_`: the last one put characters in.
  bool editPending_ = false;
  bool editScrolls_ = false;
};

}  // namespace ruvi
