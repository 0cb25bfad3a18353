// The member-level methods of a text member, the chunk references that scripts take of it, and what a press on
// one of its hyperlinks does.
#include <algorithm>

#include "interfaces/host/callbacks.h"
#include "interfaces/kit/vocabulary.h"
#include "platform/text/text.h"
#include "text/engine/zun_text.h"
#include "text/member/arg_check.h"
#include "text/member/chunk_ref.h"
#include "text/member/text_asset.h"
#include "text/sprite/text_sprite.h"

namespace ruvi {

namespace {

// Scroll units of IZunText::ScrollBy: a line or a page, up with the minus sign.
constexpr int16_t kScrollLine = 1;
constexpr int16_t kScrollPage = 2;
constexpr size_t kLongestFontName = 63;

}  // namespace

void* CTextAsset::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (id == IZunMmPropertyReference::kId && text_) {
    const auto chunk = makeRef<TextMemberChunkRef>(*this);
    holder = chunk;
    return static_cast<IZunMmPropertyReference*>(chunk.get());
  }
  return ModuleObject::QueryInterface(id, holder);
}

struct TextAssetMethods {
  CTextAsset& asset;
  IZunText& text;
  ZunMmCallInfo& call;

  ValueSpan args() const { return call.args.empty() ? call.args : call.args.subspan(1); }
  IZunMmUtils& utils() const { return asset.utils(); }
  bool scrolls() const { return asset.props_.boxType != 0; }
  SteRect viewRect() const {
    SteRect view, page;
    (void)text.GetRects(view, page);
    return view;
  }
  int64_t integerAt(size_t index) const {
    int64_t value = 0;
    (void)utils().ValueToInteger(args()[index], value);
    return value;
  }
  // Laid out in full, even in a box that scrolls or is fixed.
  void measure() {
    const int64_t height = asset.measureHeight(true);
    if (asset.props_.boxType == 0 && height != asset.props_.rectBottom - asset.props_.rectTop) asset.updateHeight(true);
  }

  ZunResult scroll(int16_t unit) {
    if (const ZunResult result = tmb_CheckArgs(utils(), args(), {MmValueType::Integer}, &call.refused); failed(result))
      return result;
    const int64_t count = integerAt(0);
    if (count == 0) return call.result = 0, kOk;
    const int16_t step = count > 0 ? static_cast<int16_t>(-unit) : unit;
    // How far the text scrolls is known once all of it is laid out.
    (void)asset.measureHeight(true);
    ZunResult result = kOk;
    for (int64_t i = 0; i < std::abs(count) && succeeded(result); ++i) result = text.ScrollBy(0, step);
    int64_t h = 0, v = 0, maxH = 0, maxV = 0;
    if (succeeded(text.GetScrollValues(h, v, maxH, maxV))) asset.props_.scrollTop = v;
    if (failed(result)) return result;
    asset.notifySprites(kSpriteNoticeScrolled);
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  ZunResult scrollByLine() { return scroll(kScrollLine); }
  ZunResult scrollByPage() { return scroll(kScrollPage); }

  ZunResult charPosToLoc() {
    if (const ZunResult result = tmb_CheckArgs(utils(), args(), {MmValueType::Integer}, &call.refused); failed(result))
      return result;
    measure();
    SteRect box;
    if (const ZunResult result = text.CharPosToLoc(std::max<int64_t>(integerAt(0) - 1, 0), 0, 1, box); failed(result))
      return result;
    const SteRect view = viewRect();
    const int64_t v = box.bottom - 1 - view.top + (scrolls() ? asset.props_.scrollTop : 0);
    call.result = utils().PointToValue({static_cast<int32_t>(box.left - view.left), static_cast<int32_t>(v)});
    return kOk;
  }

  // The position at a point, counting the following character when the point lies at or beyond its right edge.
  ZunResult positionAt(StePoint point, int64_t& position) {
    if (const ZunResult result = text.LocToCharPos(point, 0, position); failed(result)) return result;
    SteRect box;
    if (succeeded(text.CharPosToLoc(position, 0, 1, box)) && box.right > box.left && point.h >= box.right) ++position;
    return kOk;
  }

  ZunResult locToCharPos() {
    if (const ZunResult result = tmb_CheckArgs(utils(), args(), {MmValueType::Point}, &call.refused); failed(result))
      return result;
    GfxPoint point;
    if (const ZunResult result = utils().ValueToPoint(args()[0], point); failed(result)) return result;
    measure();
    const SteRect view = viewRect();
    const StePoint at{view.top + point.y - (scrolls() ? asset.props_.scrollTop : 0), view.left + point.x};
    int64_t position = 0;
    if (const ZunResult result = positionAt(at, position); failed(result)) return result;
    call.result = utils().IntegerToValue(position + 1);
    return kOk;
  }

  ZunResult linePosToLocV() {
    if (const ZunResult result = tmb_CheckArgs(utils(), args(), {MmValueType::Integer}, &call.refused); failed(result))
      return result;
    measure();
    const int64_t line = integerAt(0);
    if (line < 1) return call.result = 0, kOk;
    SteRect box;
    if (const ZunResult result = asset.lineNumbers_->LineToRect(line, 0, box); failed(result)) return result;
    call.result = utils().IntegerToValue(box.bottom - viewRect().top + (scrolls() ? asset.props_.scrollTop : 0));
    return kOk;
  }

  ZunResult locVToLinePos() {
    if (const ZunResult result = tmb_CheckArgs(utils(), args(), {MmValueType::Integer}, &call.refused); failed(result))
      return result;
    (void)asset.applyRenderOptions();
    asset.updateHeight(false);
    const SteRect view = viewRect();
    const StePoint at{view.top + integerAt(0) - 1 - (scrolls() ? asset.props_.scrollTop : 0), view.left + 1};
    int64_t position = 0;
    if (const ZunResult result = text.LocToCharPos(at, 0, position); failed(result)) return result;
    int64_t line = 0;
    if (const ZunResult result = asset.lineNumbers_->PositionToLine(position, 0, line); failed(result)) return result;
    call.result = utils().IntegerToValue(line);
    return kOk;
  }

  ZunResult substituteFont() {
    if (const ZunResult result =
            tmb_CheckArgs(utils(), args(), {MmValueType::String, MmValueType::String}, &call.refused);
        failed(result))
      return result;
    std::string from, to;
    (void)utils().ValueToString(args()[0], from);
    (void)utils().ValueToString(args()[1], to);
    // Each name is cut at a character, so that a long name beyond ASCII stays text.
    if (const ZunResult result =
            text.SubstituteFont(txt_Truncate(from, kLongestFontName), txt_Truncate(to, kLongestFontName));
        failed(result))
      return result;
    asset.changed(kTextMediaChanged);
    return kOk;
  }

  // Another module hands over its stream as one of its script values, never as an address.
  ZunResult streamArgument(Ref<IZunStream>& stream) {
    if (args().size() != 1) return kErrArgumentCount + 1;
    if (const ZunResult result = asset.unwrap(args()[0], stream); failed(result)) return kErrModuleValueExpected;
    return kOk;
  }
  ZunResult streamIn() {
    Ref<IZunStream> stream;
    if (const ZunResult result = streamArgument(stream); failed(result)) return result;
    if (const ZunResult result = asset.StreamInMedia(stream.get()); failed(result)) return result;
    asset.resetMemberState();
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  ZunResult streamOut() {
    Ref<IZunStream> stream;
    if (const ZunResult result = streamArgument(stream); failed(result)) return result;
    return asset.StreamOutMedia(*stream);
  }

  using Method = ZunResult (TextAssetMethods::*)();
  struct Row {
    std::string_view name;
    Method run;
  };
  static constexpr Row kMethods[] = {
      {"ScrollByLine", &TextAssetMethods::scrollByLine},     {"ScrollByPage", &TextAssetMethods::scrollByPage},
      {"CharPosToLoc", &TextAssetMethods::charPosToLoc},     {"LocToCharPos", &TextAssetMethods::locToCharPos},
      {"LinePosToLocV", &TextAssetMethods::linePosToLocV},   {"LocVToLinePos", &TextAssetMethods::locVToLinePos},
      {"SubstituteFont", &TextAssetMethods::substituteFont}, {"StreamIn", &TextAssetMethods::streamIn},
      {"StreamOut", &TextAssetMethods::streamOut},
  };
};

ZunResult CTextAsset::CallFunction(ZunMmCallInfo& call) {
  settleEdits();
  if (!text_) return kErrNotAvailable;
  const auto* row = findNamed<TextAssetMethods::kMethods>(call.method);
  if (const ZunResult result = ensureLoaded(); failed(result)) {
    // The methods of the 3D member wait for the media as its properties do.
    return !row && threeDToCome() ? kErrMediaNotReady : result;
  }
  if (!row) return companion_ ? companion_->callFunction(call) : kErrNoSuchMethod;
  TextAssetMethods methods{*this, *text_, call};
  return (methods.*row->run)();
}

ZunResult CTextAsset::HyperlinkEvent(int32_t event, int64_t position, std::string_view linkText, std::string_view) {
  settleEdits();
  if (!text_ || !hypertext_) return kErrNotAvailable;
  if (event == IZunTextHyperlinkCallback::kPressed) {
    (void)hypertext_->SetHyperlinkState(position, 1);
    activeHyperlink_ = position;
  } else if (event == IZunTextHyperlinkCallback::kReleased) {
    (void)hypertext_->SetHyperlinkState(position, 0);
    // A click is a press and a release on the link; the further releases a sprite's mouse-up reports are no clicks.
    const bool pressed = activeHyperlink_ >= 0;
    activeHyperlink_ = -1;
    int64_t start = 0, end = 0;
    if (!pressed || !editingSprite_ || failed(hypertext_->GetHyperlinkRange(position, start, end))) return kOk;
    // A link in a table nested in a cell has no characters of the text's own: the nested table's anchor stands for
    // it, and the behaviours hear of it once the click has left the nested text.
    const auto* engine = dynamic_cast<const CZunText*>(text_.get());
    if (const std::optional<int64_t> anchor = engine ? engine->EnteredAnchor() : std::nullopt)
      editingSprite_->linkClickedAfterTheClick(linkText, *anchor, *anchor + 1);
    else
      editingSprite_->linkClicked(linkText, start, end);
  }
  return kOk;
}

}  // namespace ruvi
