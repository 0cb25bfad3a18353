// The actor that draws one sprite of a text member and turns its pointer, key and focus events into work on the
// member's text engine object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/geometry/quad.h"
#include "interfaces/kit/default_actor.h"

#include "registry/callback.h"
#include "text/engine/text_interfaces.h"
#include "text/sprite/ime_helper.h"

namespace ruvi {

class CTextAsset;
struct SteDocument;
class TextView;
class IZunVtMovieCoords;
class Window;

inline constexpr ZunID kTextSpriteClassId = ZunID("30F91F98-E3DB-11D0-BFB4-01059A206D9E");

// The kinds of undo step that a key makes; runs of one kind form one step.
// The engine's undo verbs that the editor makes records of: an insertion's record knows its length from the text
// object it is given.
enum class TextUndoKind : int16_t { None = 0, Typing = 1, Backspace = 2, Cut = 3, ForwardDelete = 4, InsertLength = 7 };

class CTextSprite final : public Component<DefaultActor> {
 public:
  static constexpr ZunID kClassId = kTextSpriteClassId;
  CTextSprite(IZunCallback& host, CTextAsset& asset);
  ~CTextSprite() override;

  ZunResult SetCallback(IZunMmSpriteCallback* callback) override;
  ZunResult GetProp(Symbol name, ScriptValue& value) override;
  // The functions that map a point on the stage into the text: pointToChar, pointToWord and the like.
  ZunResult CallFunction(ZunMmCallInfo& call) override;
  ZunResult Notify(int32_t code, void* data) override;
  ZunResult GetCaps(ActorCaps& caps) override;
  // A turned sprite is hit only inside its quad, not in all of the rectangle that bounds it.
  ZunResult ContainsPoint(const SpriteInfo& sprite, GfxPoint point, bool& hit) override;
  ZunResult Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) override;
  ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) override;

  bool editing() const { return editing_; }
  // Sends the sprite's behaviours #hyperlinkClicked with the link's text and its characters [start + 1, end].
  void linkClicked(std::string_view linkText, int64_t start, int64_t end);
  // The same once the click that is under way has ended, so that the behaviours read the text as it stands then.
  void linkClickedAfterTheClick(std::string_view linkText, int64_t start, int64_t end);
  // The undo record that the current run of keys extends, for the member's undo method.
  IZunTextUndo* undoRecord() const { return undo_.get(); }

  // The in-place editor that lies over the sprite and edits its text as plain text; the member's text becomes what
  // it holds when it closes. Its text has returns for line ends.
  bool hasOverlay() const { return overlay_ != nullptr; }
  std::optional<std::string> overlayText() const;
  void setOverlayText(std::string_view text);
  // Runs the write with the text that an input method is still composing taken out, as though the composition were
  // given up, and puts it back after: that text is provisional, and what the member stores holds none of it.
  ZunResult withoutComposition(const std::function<ZunResult()>& write);

 private:
  void dispatch(const ActorEventRecord& event, bool& handled);
  void placeCaret(const ActorEventRecord& event);
  bool editable() const;
  void updateEditable(bool spriteEditable);
  bool scrolls() const;
  void keepScrollTop();
  // Whether a hyperlink covers the character.
  static ZunResult characterUnder(IZunText& text, const StePoint& at, int64_t& position);
  bool linkAt(int64_t position) const;
  void showCursor(int32_t cursor);
  void trackTo(GfxPoint point, bool ends);
  // A command of a scroll bar, or of the wheel that stands in for one.
  void scrollBy(ActorEvent command, int64_t amount);
  void drawScrollIndicator(IZunMmGC& target) const;
  void takeFirstFormats();
  void beginEditing();
  // Without a redraw for a sprite that is going away.
  void endEditing(bool redraws = true);
  void openOverlay();
  Window* stageWindow() const;
  static void closeOverlay(void* caller, TextView& view);
  void typeKey(const ActorEventRecord& event);
  void deleteWord(IZunText& text, char32_t key, int32_t modifiers);
  // The editor's answer to the command key with a letter.
  // Answers whether the shortcut changed the text.
  bool runShortcut(IZunText& text, char32_t c);
  // Pastes text that fills the cells of the table the selection is in, with the record that undoes it.
  bool pasteIntoCells(IZunText& text, SteDocument& document, IZunText* pasted, int64_t start, int64_t end);
  // A text object of its own that holds the bytes, made by the text manager.
  Ref<IZunText> textHolding(std::string_view bytes) const;
  void compose(const ActorEventRecord& event);
  // Moves a box of the text to the stage, collapsed to its bottom left, where the input method offers its words.
  static void mapRectToStage(void* sprite, SteRect& rect);
  void prepareUndo(TextUndoKind kind, IZunUnknown* source = nullptr);
  // Text replaced since the record was made, by a script say, holds nothing that the record could undo.
  void dropUndoOfReplacedText();
  // The member's box as the stage draws it, at the sprite's place.
  SteRect textRect() const;
  // Between the points of the sprite's movie and those of the window, where the sprite is drawn.
  Ref<IZunVtMovieCoords> movieCoords() const;
  // A point of the stage in the text's box, mapped back through the quad when the sprite is turned.
  // Where the stage has put the sprite, as the last drawing or hit test said.
  void takePlace(const SpriteInfo& sprite);
  StePoint toText(GfxPoint point) const;
  bool inText(GfxPoint point) const;
  // The height and width of the member's box, before any turn or scaling of the stage.
  StePoint shownSize() const;
  void redraw();

  Ref<IZunCallback> host_;
  Ref<CTextAsset> asset_;
  GfxRect spriteRect_;
  GfxRect shownBox_;                   // the member's box where the stage draws it, before any turn
  std::optional<GfxQuad> turnedQuad_;  // where the box's corners lie when the sprite is not drawn level
  bool editing_ = false;
  bool modified_ = false;
  bool spriteEditable_ = false;  // from the score
  bool wasEditable_ = false;     // as the sprite last took it, so that a change of the member's is seen too
  bool focused_ = false;         // the player gave the sprite the keyboard focus
  bool tracking_ = false;        // a touch on a scrolling box, which scrolls it as it moves
  bool selectingWords_ = false;  // the press was a double click, whose release drags the selection by words
  bool pressed_ = false;         // the text heard the press of the click now being made, which its release ends
  GfxPoint trackPoint_;
  Ref<IZunTextUndo> undo_;
  TextUndoKind undoKind_ = TextUndoKind::None;
  uint64_t undoReplacements_ = 0;          // the member's count of text replacements when the record was made
  std::unique_ptr<ZunTextIMEHelper> ime_;  // made on the first input-method event
  std::unique_ptr<TextView> overlay_;
  bool overlayShown_ = false;
  struct ClickedLink {
    std::string text;
    int64_t start = 0, end = 0;
  };
  std::optional<ClickedLink> clickedLink_;  // a link clicked during the click being handled
  uint32_t lastCommitTicks_ = 0;            // when the member was last told of the edits
};

}  // namespace ruvi
