// The member-level properties of a text member: its box, rendering options and content, and the character and
// paragraph formats of its first character (read) or whole text (set).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/color/color_record.h"
#include "graphics/pixmap/pixmap.h"
#include "graphics/port/port.h"
#include "interfaces/host/graphics_context.h"
#include "interfaces/host/images.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/kit/vocabulary.h"
#include "platform/base/saturating.h"
#include "platform/drawing/draw_context.h"
#include "platform/text/text.h"
#include "registry/streams/mem_stream.h"
#include "text/engine/text_object_ids.h"
#include "text/engine/zun_text.h"
#include "text/member/arg_check.h"
#include "text/member/chunk_ref.h"
#include "text/member/text_asset.h"
#include "text/sprite/text_sprite.h"

namespace ruvi {

namespace {

// A symbol's stored value, by its name.
struct SymbolCode {
  std::string_view name;
  int64_t value;
};

// These codes are what boxType holds, and other code tests them as bare numbers: 0 is the box that
// grows with its text, and anything else is passed to the engine as a fixed box. Rows can be
// added, but renumbering one would change the meaning of those tests.
constexpr SymbolCode kBoxTypes[] = {{"Adjust", 0}, {"Scroll", 1}, {"Fixed", 2}};
constexpr SymbolCode kPreRenders[] = {{"None", 0}, {"CopyInk", 1}, {"OtherInk", 2}};
constexpr SymbolCode kHintings[] = {{"None", 0}, {"Auto", 1}, {"Algorithmic", 2}, {"TvMode", 3}};
// The codes have a gap: 3 to 8 have no row. A script can still store such a number, because
// setAntiAliasType takes integers unchecked; getAntiAliasType then reads it through its fallback
// name.
constexpr SymbolCode kAntiAliasTypes[] = {{"NoneAlias", 0},
                                          {"GrayscaleLargerThanAlias", 1},
                                          {"AutoAlias", 2},
                                          {"SubpixelAllAlias", 9},
                                          {"GrayscaleAllAlias", 10}};
constexpr SymbolCode kAlignments[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}, {"Full", 3}};
// Tab codes start at 1, unlike the other tables, so an unknown or absent tab type defaults to 1
// (Left) and not to 0.
constexpr SymbolCode kTabTypes[] = {{"Left", 1}, {"Center", 2}, {"Right", 3}, {"Decimal", 4}};
// HyperlinkEvent sets the same states by number, 1 on a press and 0 on a release, so these values
// have to stay in step with it.
constexpr SymbolCode kLinkStates[] = {{"Normal", 0}, {"Active", 1}, {"Visited", 2}};
// Kinds of line spacing of a paragraph.
constexpr int32_t kFixedSpacing = 1;
// One engine setting, a kind and a number, stands behind both linespace and fixedLinespace. The
// kind tells which of the two properties the number belongs to.
constexpr int32_t kProportionalSpacing = 2;
// The two mode constants repeat rows of kAntiAliasTypes (GrayscaleAllAlias and
// GrayscaleLargerThanAlias) and must change with them.
constexpr int64_t kGreyAllAlias = 10;
constexpr int64_t kGreyLargerThanAlias = 1;
constexpr int64_t kDefaultAliasThreshold = 14;
// A threshold above this is not clamped to it but stored as 0, see setAntiAliasThreshold.
constexpr int64_t kLargestAliasThreshold = 32000;

// Style bits in list order; the bit 0x4000 has no name.
constexpr SymbolCode kFontStyles[] = {
    {"Bold", 0x1},
    {"Italic", 0x2},
    {"Underline", 0x4},
    {"Outline", 0x8},
    {"Shadow", 0x10},
    {"Condense", 0x20},
    {"Extend", 0x40},
    {"DoubleUnderline", 0x80},
    {"WordUnderline", 0x100},
    {"DottedUnderline", 0x200},
    {"HiddenText", 0x400},
    {"StrikeOut", 0x800},
    {"SuperScript", 0x1000},
    {"SubScript", 0x2000},
    {"AllCaps", 0x8000},
    {"AllLower", 0x10000},
    {"SmallCaps", 0x20000},
    {"Overline", 0x40000},
    {"Boxed", 0x80000},
};

// Finds the row by turning each name into its symbol and comparing symbols, not strings. No match
// gives nullopt, and the caller decides what that means: setBoxType and setHinting refuse it,
// while setPreRender and setAlignment take code 0.
template <size_t N>
std::optional<int64_t> codeOf(const SymbolCode (&codes)[N], Symbol symbol) {
  for (const SymbolCode& code : codes) {
    if (sym_NameStoreFind(code.name) == symbol) return code.value;
  }
  return std::nullopt;
}

// The reverse search, by code. The view returned points into a string literal, so it stays valid
// after the call.
template <size_t N>
std::optional<std::string_view> nameOf(const SymbolCode (&codes)[N], int64_t value) {
  for (const SymbolCode& code : codes) {
    if (code.value == value) return code.name;
  }
  return std::nullopt;
}

// Flags are stored as exactly 0 or 1, since some tests compare with 1 (centerRegPoint == 1,
// saveBitmap == 1): a script's -3 becomes 1.
int64_t bit(int64_t value) { return value != 0 ? 1 : 0; }

}  // namespace

// A short-lived helper built for one property access around the member and its stored props.
// GetProp, SetProp and the two range methods create it, set the range it works on where needed,
// and let a row of kRows or kRangeRows pick the handler. It keeps nothing between accesses;
// lasting state belongs in props or in the asset.
struct TextAssetProperties {
  using Row = NamedProperty<TextAssetProperties>;

  CTextAsset& asset;
  TextMemberProps& props;

  IZunMmUtils& utils() const { return asset.utils(); }

  // tmb_CheckArgs works on an argument list, so the single value is wrapped in an array of one. A
  // value of the wrong type returns before the conversion, which leaves `number` as the caller set
  // it.
  ZunResult integerArg(const ScriptValue& value, int64_t& number) const {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::Integer}); failed(result)) return result;
    return utils().ValueToInteger(value, number);
  }
  ZunResult symbolArg(const ScriptValue& value, Symbol& symbol) const {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::Symbol}); failed(result)) return result;
    return utils().ValueToSymbol(value, symbol);
  }
  ScriptValue symbol(std::string_view name) const { return ModuleServices::symbolValue(name); }

  // A stored code as its symbol. A code outside the table reads as `fallback`, or is refused without one.
  template <size_t N>
  ZunResult codedValue(const SymbolCode (&codes)[N], int64_t code, ScriptValue& value,
                       std::optional<std::string_view> fallback = std::nullopt) const {
    // For example, hinting 7 with the fallback "Auto" reads as #Auto, whereas boxType 7, which has
    // no fallback, gives kErrBadParam and leaves `value` alone.
    const auto name = nameOf(codes, code);
    if (!name && !fallback) return kErrBadParam;
    value = symbol(name ? *name : *fallback);
    return kOk;
  }
  // The code of a symbol argument, none when the table has no row for it.
  template <size_t N>
  ZunResult codedArg(const ScriptValue& value, const SymbolCode (&codes)[N], std::optional<int64_t>& code) const {
    // Two outcomes need telling apart: a value that is not a symbol fails here, but a symbol
    // without a row returns kOk with `code` empty. Callers have to look at `code` as well as at
    // the result.
    Symbol name;
    if (const ZunResult result = symbolArg(value, name); failed(result)) return result;
    code = codeOf(codes, name);
    return kOk;
  }
  // The comma operator stores the value and then yields kOk, a form used throughout these getters.
  ZunResult integer(ScriptValue& value, int64_t number) const { return value = utils().IntegerToValue(number), kOk; }

  // A stored flag or number whose change needs nothing more than the note. One that changes the media reads a
  // stored member's text first: noted as changed, the text would stay the empty one it has until then.
  template <int64_t TextMemberProps::*Field, uint32_t Change, bool Flag>
  ZunResult setStored(const ScriptValue& value) {
    // The order is check, load, store, note. A refused argument costs no load, and a failed load
    // leaves the field as it was.
    int64_t number = 0;
    if (const ZunResult result = integerArg(value, number); failed(result)) return result;
    // Decided at compile time from the Change argument, so a property that touches only the props
    // never forces a stored member to read its text.
    if constexpr ((Change & kTextMediaChanged) != 0) {
      if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    }
    props.*Field = Flag ? bit(number) : number;
    asset.changed(Change);
    return kOk;
  }
  template <int64_t TextMemberProps::*Field>
  ZunResult getStored(ScriptValue& value) {
    return integer(value, props.*Field);
  }

  // The width comes from the stored rect and does not depend on the text, so unlike the height it
  // is read without loading.
  ZunResult getWidth(ScriptValue& value) { return integer(value, props.rectRight - props.rectLeft); }
  ZunResult setWidth(const ScriptValue& value) {
    int64_t width = 0;
    if (const ZunResult result = integerArg(value, width); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    asset.setWidth(width);
    asset.changed(kTextBothChanged);
    return kOk;
  }
  // The height and the rect of a box that grows measure the text, which a stored member has to read first.
  ZunResult getHeight(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    return integer(value, asset.measureHeight(true));
  }
  ZunResult setHeight(const ScriptValue& value) {
    int64_t height = 0;
    if (const ZunResult result = integerArg(value, height); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // A growing box takes its height from the text, so a height given to it is accepted and
    // dropped: the script gets kOk, and nothing is noted as changed.
    if (props.boxType == 0) return kOk;
    // The height is clamped, not refused. With rectTop 10, a height of -5 puts rectBottom at 10,
    // an empty box, and a very large one stops at kTextMaxHeight below the top.
    props.rectBottom = props.rectTop + std::clamp<int64_t>(height, 0, kTextMaxHeight);
    asset.followShrunkText();
    asset.resetMemberState();
    asset.changed(kTextBothChanged);
    return kOk;
  }
  ZunResult getRect(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // A box of type 2 reports its stored bottom; types 0 and 1 report the height of the whole
    // text. A scrolling box stored from 0 to 100 whose text measures 340 therefore reads 340 as
    // its bottom, while pageHeight still reads 100.
    const int64_t bottom = props.boxType == 2 ? props.rectBottom : props.rectTop + asset.measureHeight(true);
    value = utils().RectToValue({static_cast<int32_t>(props.rectLeft), static_cast<int32_t>(props.rectTop),
                                 static_cast<int32_t>(props.rectRight), static_cast<int32_t>(bottom)});
    return kOk;
  }
  ZunResult setRect(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::Rect}); failed(result)) return result;
    GfxRect rect;
    if (const ZunResult result = utils().ValueToRect(value, rect); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // Nothing but the width of the given rect is used. rect(10, 20, 210, 90) sets a width of 200;
    // its position and its height of 70 are ignored, and no error tells the script so.
    asset.setWidth(rect.width());
    asset.changed(kTextBothChanged);
    return kOk;
  }
  // The height of the stored box, without measuring or loading. In a scrolling box it is the
  // visible part, where height gives the whole text.
  ZunResult getPageHeight(ScriptValue& value) { return integer(value, props.rectBottom - props.rectTop); }
  ZunResult getRegPoint(ScriptValue& value) {
    // A centred registration point follows the box.
    if (props.centerRegPoint == 1) {
      // The rect itself is not needed. The call is made to bring regPointH and regPointV up to
      // date before they are read below.
      GfxRect rect;
      (void)asset.GetDefaultRect(rect);
    }
    value = utils().PointToValue({static_cast<int32_t>(props.regPointH), static_cast<int32_t>(props.regPointV)});
    return kOk;
  }
  ZunResult setRegPoint(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::Point}); failed(result)) return result;
    GfxPoint point;
    if (const ZunResult result = utils().ValueToPoint(value, point); failed(result)) return result;
    props.regPointH = point.x;
    props.regPointV = point.y;
    // A point given by hand ends the centring. Were the flag left at 1, the next read would go
    // through GetDefaultRect again instead of simply returning the point set here.
    props.centerRegPoint = 0;
    asset.resetMemberState();
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  // Stores the flag but computes no point; getRegPoint brings the point up to date when it is next
  // read. The plain setStored would not do, because the member's state has to be reset as well.
  ZunResult setCenterRegPoint(const ScriptValue& value) {
    int64_t number = 0;
    if (const ZunResult result = integerArg(value, number); failed(result)) return result;
    props.centerRegPoint = bit(number);
    asset.resetMemberState();
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  ZunResult getBoxType(ScriptValue& value) { return codedValue(kBoxTypes, props.boxType, value); }
  ZunResult setBoxType(const ScriptValue& value) {
    std::optional<int64_t> code;
    if (const ZunResult result = codedArg(value, kBoxTypes, code); failed(result)) return result;
    // An unknown symbol is refused here, before the load and before any state changes, so the
    // member keeps its former type.
    if (!code) return kErrBadParam;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    props.boxType = *code;
    // The engine learns only whether the box is fixed in size. Scroll and Fixed give it the same
    // answer, so the change from Scroll to Fixed just below needs no second call.
    if (IZunText* text = asset.text()) (void)text->SetFixedBox(props.boxType != 0);
    // A member shown in 3D has no scroll bar.
    if (props.boxType == static_cast<int64_t>(TextBoxType::Scroll) && asset.companion_ && asset.companion_->threeD())
      props.boxType = static_cast<int64_t>(TextBoxType::Fixed);
    // A fixed box keeps the rect it has; the others get their height worked out again. The test
    // comes after the 3D replacement, so a Scroll that became Fixed keeps its rect too.
    if (props.boxType != 2) asset.updateHeight(false);
    asset.resetMemberState();
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  ZunResult setScrollTop(const ScriptValue& value) {
    int64_t top = 0;
    if (const ZunResult result = integerArg(value, top); failed(result)) return result;
    // Stored at once, also for a growing box, where nothing scrolls: there the number is kept as
    // given and the engine is not asked.
    props.scrollTop = top;
    if (props.boxType != 0) {
      if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
      if (IZunText* text = asset.text()) {
        // How far the text scrolls is known once all of it is laid out.
        (void)asset.measureHeight(true);
        (void)text->ScrollTo(0, top, false);
        int64_t h = 0, v = 0, maxH = 0, maxV = 0;
        // The position the engine reports replaces the one asked for. If a script sets 5000 and
        // the engine then reports 320, scrollTop reads 320. When the engine cannot report, the
        // number asked for stays.
        if (succeeded(text->GetScrollValues(h, v, maxH, maxV))) props.scrollTop = v;
      }
      asset.notifySprites(kSpriteNoticeScrolled);
    }
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  ZunResult setEditable(const ScriptValue& value) {
    int64_t number = 0;
    if (const ZunResult result = integerArg(value, number); failed(result)) return result;
    props.editable = bit(number);
    // Sprites are told to end editing when the flag is off, even if it was off before. Turning it
    // on sends no notice.
    if (props.editable == 0) asset.notifySprites(kSpriteNoticeEndEdit);
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  // Any smoothing mode reads as 1 here. The property shares its setter with antiAliasType, so
  // setting antiAlias to 1 stores mode 1, which antiAliasType then reads as
  // #GrayscaleLargerThanAlias.
  ZunResult getAntiAlias(ScriptValue& value) { return integer(value, bit(props.antiAliasMode)); }
  ZunResult getAntiAliasType(ScriptValue& value) {
    return codedValue(kAntiAliasTypes, props.antiAliasMode, value, "GrayscaleAllAlias");
  }
  // Two kinds of value are taken. An integer becomes the mode as it is and leaves the threshold
  // alone; a symbol goes through the table and settles the threshold too. A value of another type
  // is not refused: the mode stays, and the notices below still go out.
  ZunResult setAntiAliasType(const ScriptValue& value) {
    const MmValueType kind = utils().ValueType(value);
    if (kind == MmValueType::Integer) {
      (void)utils().ValueToInteger(value, props.antiAliasMode);
    } else if (kind == MmValueType::Symbol) {
      Symbol name;
      (void)utils().ValueToSymbol(value, name);
      // A symbol without a row selects GrayscaleAllAlias, the same mode that getAntiAliasType
      // falls back to.
      props.antiAliasMode = codeOf(kAntiAliasTypes, name).value_or(kGreyAllAlias);
      // The threshold belongs to this one mode. Selecting it with a threshold of 0 gives 14, while
      // a threshold of 20 set earlier stays; selecting any other mode by symbol resets the
      // threshold to 0. To use a threshold of one's own after such a reset, the mode has to be set
      // first.
      if (props.antiAliasMode == kGreyLargerThanAlias) {
        if (props.antiAliasThreshold <= 0) props.antiAliasThreshold = kDefaultAliasThreshold;
      } else {
        props.antiAliasThreshold = 0;
      }
    }
    asset.notifySprites(kSpriteNoticeRedraw);
    (void)asset.applyRenderOptions();
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  ZunResult setAntiAliasThreshold(const ScriptValue& value) {
    int64_t threshold = 0;
    if (const ZunResult result = integerArg(value, threshold); failed(result)) return result;
    // Numbers outside 0 to 32000 become 0 and are not moved to the nearest limit: 40000 is stored
    // as 0, not as 32000.
    props.antiAliasThreshold = threshold < 0 || threshold > kLargestAliasThreshold ? 0 : threshold;
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  // The sprites hear of the flag after it is stored, so they find the new value; a refused
  // argument sends no notice.
  ZunResult setAutoTab(const ScriptValue& value) {
    if (const ZunResult result = setStored<&TextMemberProps::autoTab, kTextPropsChanged, true>(value); failed(result))
      return result;
    asset.notifySprites(kSpriteNoticeAutoTab);
    return kOk;
  }
  // Besides the sprites, getImage looks at this flag: while it is set, the image is made without
  // coverage in its alpha.
  ZunResult setDirectToStage(const ScriptValue& value) {
    if (const ZunResult result = setStored<&TextMemberProps::directToStage, kTextPropsChanged, true>(value);
        failed(result))
      return result;
    asset.notifySprites(kSpriteNoticeDirectToStage);
    return kOk;
  }
  ZunResult setKerningThreshold(const ScriptValue& value) {
    int64_t threshold = 0;
    if (const ZunResult result = integerArg(value, threshold); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // A negative threshold is raised to 0. The engine takes the switch and the threshold in one
    // call, so the stored kerning flag goes along unchanged.
    props.kerningThreshold = std::max<int64_t>(threshold, 0);
    if (IZunText* text = asset.text()) (void)text->SetKerning(props.kerning != 0, props.kerningThreshold);
    asset.changed(kTextBothChanged);
    return kOk;
  }
  ZunResult setUseHypertextStyles(const ScriptValue& value) {
    if (const ZunResult result = setStored<&TextMemberProps::useHypertextStyles, kTextBothChanged, true>(value);
        failed(result))
      return result;
    // setStored has already turned the script's number into 0 or 1, so the engine is given the
    // stored flag and not the raw argument.
    if (IZunTextHypertext* links = asset.hypertext()) (void)links->SetUseHypertextStyles(props.useHypertextStyles);
    return kOk;
  }
  ZunResult getPreRender(ScriptValue& value) { return codedValue(kPreRenders, props.preRender, value); }
  ZunResult setPreRender(const ScriptValue& value) {
    std::optional<int64_t> code;
    if (const ZunResult result = codedArg(value, kPreRenders, code); failed(result)) return result;
    // An unknown symbol counts as None, so it also gives up an image held so far.
    const int64_t wanted = code.value_or(0);
    // With its bitmap saved, the member notes its media as changed: a stored member reads its text first, or the
    // text it saves would be the empty one it has until then.
    if (props.saveBitmap == 1) {
      if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    }
    // The hold is taken and dropped only while the media is loaded. Before that, the wish alone is
    // recorded in preRender.
    if (wanted != props.preRender && asset.mediaLoaded_) {
      // The member's own hold keeps the image while the property asks for it.
      if (wanted != 0 && !asset.imageHoldTaken_) {
        // imageHoldTaken_ keeps the member at one hold however often the property changes. From
        // None to CopyInk takes the hold, from CopyInk to OtherInk finds it taken and adds none,
        // and back to None drops that one.
        asset.imageHoldTaken_ = true;
        asset.addImageHold();
      }
      if (wanted != 0) (void)asset.preRenderCopy(true);
      // The exchange clears the flag and tells whether there was a hold to give back, so a drop is
      // never made without its matching add.
      if (wanted == 0 && std::exchange(asset.imageHoldTaken_, false)) asset.dropImageHold();
    }
    props.preRender = wanted;
    asset.changed(props.saveBitmap == 1 ? kTextBothChanged : kTextPropsChanged);
    return kOk;
  }
  ZunResult setSaveBitmap(const ScriptValue& value) {
    return setStored<&TextMemberProps::saveBitmap, kTextBothChanged, true>(value);
  }
  ZunResult getHinting(ScriptValue& value) { return codedValue(kHintings, props.hinting, value, "Auto"); }
  // Setting is stricter than reading: an unknown symbol is refused and leaves the stored hinting,
  // whereas a stored code without a name reads as #Auto.
  ZunResult setHinting(const ScriptValue& value) {
    std::optional<int64_t> code;
    if (const ZunResult result = codedArg(value, kHintings, code); failed(result)) return result;
    if (!code) return kErrBadParam;
    props.hinting = *code;
    asset.notifySprites(kSpriteNoticeRedraw);
    if (IZunText* text = asset.text()) (void)text->SetHinting(props.hinting);
    asset.changed(kTextPropsChanged);
    return kOk;
  }
  // Wrapping is the document's, which a stored member has to read first.
  ZunResult getWordWrap(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // The engine keeps the opposite flag, so both accessors invert it. When the engine cannot be
    // asked, the false set here makes wordWrap read 1.
    bool noWrap = false;
    if (IZunText* text = asset.text()) (void)text->GetNoWordWrap(noWrap);
    return integer(value, noWrap ? 0 : 1);
  }
  ZunResult setWordWrap(const ScriptValue& value) {
    int64_t number = 0;
    (void)utils().ValueToInteger(value, number);
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    if (IZunText* text = asset.text()) (void)text->SetNoWordWrap(number == 0);
    // Wrapping moves the line breaks and with them the height of a box that follows its text.
    asset.updateHeight(false);
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  // A number that names the member's text object to other modules, through the text manager; never its address.
  ZunResult getTextIntf(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // An id is given for the engine's own text class; with no text, or a text object of another
    // class, the script reads 0.
    auto* text = dynamic_cast<CZunText*>(asset.text());
    return integer(value, text ? tmb_TextObjectId(*text) : 0);
  }
  // Reading clears the flag, so it answers 1 once for each time it was raised: a second read
  // straight after gives 0. Code that merely wants to look must not go through this getter.
  ZunResult getNewContent(ScriptValue& value) { return integer(value, std::exchange(asset.newContent_, false)); }

  ZunResult getText(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // While a sprite edits through an overlay, the overlay holds the current characters, so they
    // are returned in place of the engine's. setText makes the same choice, and the two have to
    // agree.
    if (const CTextSprite* editing = asset.editingSprite(); editing && editing->hasOverlay())
      return value = utils().StringToValue(*editing->overlayText()), kOk;
    IZunText* text = asset.text();
    int64_t length = 0;
    // The length counts bytes, not characters, since it sizes the copy and the string below. An
    // empty text, or one whose length cannot be read, gives an empty string and no error.
    if (!text || failed(text->GetByteLength(length)) || length == 0) return value = ScriptValue(""), kOk;
    Ref<MemHandle> handle;
    if (const ZunResult result = text->CopyText(0, length, handle); failed(result)) return result;
    // The copy ends in a zero byte that is not part of the text.
    const size_t size = handle ? std::min(handle->size(), static_cast<size_t>(length)) : 0;
    // For a text of 5 bytes the handle holds 6, and the minimum taken above drops the last.
    // Without a handle the size is 0 and the pointer null, which makes an empty string.
    value = utils().StringToValue({reinterpret_cast<const char*>(size ? handle->data() : nullptr), size});
    return kOk;
  }
  ZunResult setText(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::String}); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    std::string characters;
    if (const ZunResult result = utils().ValueToString(value, characters); failed(result)) return result;
    // During overlay editing the string goes to the overlay and the method ends: it does not touch
    // the engine's text, update the height or note a media change.
    if (CTextSprite* editing = asset.editingSprite(); editing && editing->hasOverlay()) {
      editing->setOverlayText(characters);
      return kOk;
    }
    IZunText* text = asset.text();
    if (!text) return kErrNotAvailable;
    asset.noteTextReplaced();
    if (const ZunResult result = text->SetText(characters); failed(result)) return result;
    // The new text may need more or less room, so the height is worked out again before the change
    // is noted.
    asset.updateHeight(false);
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  ZunResult getSelection(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // Start and end are handed out as the engine counts them, without the shift to 1-based that
    // rangeValue makes for link ranges. With no text both stay 0, and the list is [0, 0].
    int64_t start = 0, end = 0;
    if (IZunText* text = asset.text()) (void)text->GetSelection(start, end);
    (void)asset.lists().NewList(value);
    (void)asset.lists().Append(value, utils().IntegerToValue(start));
    (void)asset.lists().Append(value, utils().IntegerToValue(end));
    return kOk;
  }
  ZunResult setSelection(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::List}); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    ScriptValue first, second;
    // List positions count from 1. A list with fewer than two entries is refused; entries after
    // the second are ignored.
    if (failed(asset.lists().GetAt(value, 1, first)) || failed(asset.lists().GetAt(value, 2, second)))
      return kErrOutOfRange;
    int64_t start = 0, end = 0;
    (void)utils().ValueToInteger(first, start);
    (void)utils().ValueToInteger(second, end);
    // Negative numbers are raised to 0, so [-3, 5] selects from 0 to 5. The two are passed on in
    // the order given, without sorting.
    if (const ZunResult result = asset.selectFromScript(std::max<int64_t>(start, 0), std::max<int64_t>(end, 0));
        failed(result))
      return result;
    asset.changed(kTextMediaChanged);
    return kOk;
  }

  ZunResult getMissingFonts(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    IZunText* text = asset.text();
    return text ? text->GetMissingFonts(value) : kErrNotAvailable;
  }
  // The laid-out text drawn on its background into a new 32-bit image of the member's size. Smoothed text keeps its
  // coverage in the image's alpha, so that copied onto other artwork the letters lie on it without their box.
  ZunResult getImage(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    // The height has to be current before the box is read below, because the box gives the image
    // its size.
    asset.updateHeight(false);
    IZunText* text = asset.text();
    const auto images = query<IZunMmImage>(asset.callback());
    const auto contexts = query<IZunMmUtils2>(asset.callback());
    if (!text || !images || !contexts) return kErrNotAvailable;
    const SteRect box = asset.box();
    const auto width = static_cast<int32_t>(box.right - box.left);
    const auto height = static_cast<int32_t>(box.bottom - box.top);
    // A box without area has no image to make: the script gets an empty value and kOk, not an
    // error.
    if (width <= 0 || height <= 0) return value = ScriptValue(), kOk;
    constexpr int32_t kImageDepth = 32;
    constexpr int32_t kCoverageDepth = 8;
    // Coverage is kept for smoothed text that is not drawn directly to the stage. The choice
    // decides both the alpha depth of the new image and which of the two drawing paths below fills
    // it.
    const bool coverage = props.antiAliasMode != 0 && props.directToStage == 0;
    ScriptValue image;
    if (const ZunResult result =
            images->NewImage(width, height, kImageDepth, coverage ? kCoverageDepth : 0, nullptr, image);
        failed(result))
      return result;
    MmImageInfo info;
    uint8_t* pixels = nullptr;
    if (const ZunResult result = images->GetImageInfo(image, info); failed(result)) return result;
    if (const ZunResult result = images->LockPixels(image, pixels); failed(result)) return result;
    // White is used when the engine cannot give its background.
    TextRgb back{255, 255, 255};
    (void)text->GetBackColor(back);
    // Packed as 0x00RRGGBB, so {255, 128, 0} becomes 0xFF8000. The top byte stays 0, which the
    // coverage path relies on: a pixel filled with this value is clear in the alpha.
    const uint32_t backRgb = uint32_t{back[0]} << 16 | uint32_t{back[1]} << 8 | back[2];
    // From here to UnlockPixels the image's pixels are locked. Failures are therefore collected in
    // `result` and the method does not return early; an early return added between would leave the
    // image locked.
    ZunResult result = kOk;
    if (coverage) {
      // The member's image drawn over clear pixels: where no letter covers a pixel it takes the background's
      // colour and stays clear. The text is drawn inactive, without its caret or selection.
      asset.addImageHold();
      // The hold taken just before covers the whole copying loop, since the rows are read from the
      // member's own image. It is dropped after the loop also when no copy could be made.
      IZunMmGC* copy = asset.preRenderCopy(true, true);
      const Pixmap* drawn = copy ? copy->GetSurface().port->pixmap() : nullptr;
      if (!drawn) result = kErrOutOfMemory;
      // The loop does not run without a source image, and the smaller of the two heights and
      // widths keeps reads and writes inside both images if their sizes differ.
      for (int32_t y = 0; drawn && y < std::min(height, drawn->height); ++y) {
        // Images can store their rows from the bottom up. With a height of 10, source row 0 then
        // goes to row 9 and source row 9 to row 0.
        const int32_t row = info.topRowFirst ? y : height - 1 - y;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(row) * info.rowBytes);
        const uint32_t* in = drawn->row32(y);
        // The top byte is the coverage. 0x80FF0000 is partly covered and copied whole; 0x00123456
        // is not covered and becomes backRgb, which keeps its alpha at 0.
        for (int32_t x = 0; x < std::min(width, drawn->width); ++x) out[x] = (in[x] >> 24) != 0 ? in[x] : backRgb;
      }
      asset.dropImageHold();
    } else {
      // The drawing context works directly on the locked pixels, so the background and the text
      // land in the new image with no copy afterwards.
      DrawContext context(Surface{pixels, info.rowBytes, info.width, info.height, kImageDepth});
      context.state().fill = Paint::solid(backRgb);
      context.fillShape({ShapeKind::Rectangle, 0, 0, double(width), double(height)});
      Ref<IZunMmGC> target;
      result = contexts->NewGC({.kind = SurfaceKind::Bitmap, .context = &context}, target);
      if (succeeded(result)) result = asset.bindTarget(*target, box);
      if (succeeded(result)) {
        // Drawing may be switched off at the time, so its state is remembered, drawing is switched
        // on for this one call, and the former state is put back.
        bool drawing = false;
        (void)text->GetDrawEnabled(drawing);
        (void)text->SetDrawEnabled(true);
        (void)text->Deactivate(0);
        // The result is kept and not returned, so that the steps after it run on failure as well:
        // they restore the drawing state and detach the engine from `target`, a local that ends
        // with this block.
        result = text->Draw(nullptr, 0);
        (void)text->SetDrawEnabled(drawing);
        (void)text->SetGraphicsContext(nullptr);
      }
    }
    (void)images->UnlockPixels(image);
    // The image reaches `value` only after everything succeeded; on failure the script's value is
    // left as it was.
    if (failed(result)) return result;
    value = std::move(image);
    return kOk;
  }

  ZunResult getPicture(ScriptValue& value) { return asset.makePicture(kPictureDepth, value); }
  ZunResult getAlpha(ScriptValue& value) { return asset.makePicture(kAlphaDepth, value); }
  static constexpr int kPictureDepth = 16;
  static constexpr int kAlphaDepth = 8;

  // A chunk reference over the current selection.
  ZunResult getSelectedText(ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    IZunText* text = asset.text();
    const auto instances = query<IZunMmInstance>(asset.callback());
    if (!text || !instances) return kErrNotAvailable;
    int64_t start = 0, end = 0;
    if (const ZunResult result = text->GetSelection(start, end); failed(result)) return result;
    // A selection can run backwards, with its start behind its end. The chunk wants the lower
    // position first, so a selection from 9 to 4 becomes the span 4 to 9.
    value = instances->InstanceToValue(
        *makeRef<TextMemberChunkRef>(asset, ChunkSpan{{std::min(start, end), std::max(start, end)}}));
    return kOk;
  }

  // Formats of the first character, set over the whole text.
  TextRange whole() const {
    // Ranges count characters, so the character length is used here, where getText uses the byte
    // length. Without a text the range is {0, 0}.
    int64_t length = 0;
    if (IZunText* text = asset.text()) (void)text->GetCharLength(length);
    return {0, length};
  }
  // The range that range properties read, and the one they set (the whole text when absent).
  TextRange getRange = {0, 1};
  // An optional, so that an empty range stays distinct from no range: a chunk of no characters
  // must not fall back to the whole text.
  std::optional<TextRange> setRange;
  TextRange target() const { return setRange ? *setRange : whole(); }

  // The handlers from here on that belong to kRangeRows use asset.text() without a null check.
  // GetProp, SetProp, GetRangeProp and SetRangeProp have tested text_ and loaded the media before
  // they run one; a new caller has to do the same. The `uniform` results are not used, so a mixed
  // range is not marked as such.
  ZunResult getFont(ScriptValue& value) {
    std::string name;
    bool uniform = false;
    if (const ZunResult result = asset.text()->GetFont(&getRange, name, uniform); failed(result)) return result;
    return value = utils().StringToValue(name), kOk;
  }
  ZunResult setFont(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::String}); failed(result)) return result;
    std::string name;
    (void)utils().ValueToString(value, name);
    constexpr size_t kLongestFontName = 63;
    // Cut at a character, so that a long name beyond ASCII stays text.
    return rangeChanged(asset.text()->SetFont(ptr(target()), txt_Truncate(name, kLongestFontName)));
  }
  ZunResult getFontSize(ScriptValue& value) {
    int64_t size = 0;
    bool uniform = false;
    if (const ZunResult result = asset.text()->GetFontSize(&getRange, size, uniform); failed(result)) return result;
    return integer(value, size);
  }
  ZunResult setFontSize(const ScriptValue& value) {
    int64_t size = 0;
    if (const ZunResult result = integerArg(value, size); failed(result)) return result;
    return rangeChanged(asset.text()->SetFontSize(ptr(target()), size));
  }
  ZunResult getFontStyle(ScriptValue& value) {
    // Each bit set adds its name in table order, so 0x5 reads as [#Bold, #Underline]. A style of 0
    // reads as [#Plain] and not as an empty list.
    uint32_t bits = 0, uniform = 0;
    if (const ZunResult result = asset.text()->GetStyle(&getRange, bits, uniform); failed(result)) return result;
    (void)asset.lists().NewList(value);
    for (const SymbolCode& style : kFontStyles) {
      if (bits & style.value) (void)asset.lists().Append(value, symbol(style.name));
    }
    if (bits == 0) (void)asset.lists().Append(value, symbol("Plain"));
    return kOk;
  }
  ZunResult setFontStyle(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::List}); failed(result)) return result;
    uint32_t wanted = 0;
    bool plain = false;
    const int32_t count = asset.lists().Count(value);
    for (int32_t i = 1; i <= count; ++i) {
      ScriptValue entry;
      Symbol name;
      // An entry that cannot be read or is no symbol is passed over, and below an unknown name
      // adds no bit. Neither makes the whole list fail.
      if (failed(asset.lists().GetAt(value, i, entry)) || failed(utils().ValueToSymbol(entry, name))) continue;
      if (name == sym_NameStoreFind("Plain")) plain = true;
      wanted |= static_cast<uint32_t>(codeOf(kFontStyles, name).value_or(0));
    }
    // Plain wins wherever it stands in the list: [#Bold, #Plain] clears the styles. An empty list
    // does the same, since it leaves `wanted` at 0.
    if (plain) wanted = 0;
    const TextRange range = target();
    uint32_t current = 0, same = 0;
    (void)asset.text()->GetStyle(&range, current, same);
    // SetStyle toggles the faces it is given that are uniform over the range, and turns off those it is not given:
    // change exactly the named faces, except those already on throughout.
    uint32_t named = 0;
    // Gives 0xFBFFF, every bit of the table. The nameless 0x4000 is left out, so setting a style
    // does not ask the engine to change it.
    for (const SymbolCode& style : kFontStyles) named |= static_cast<uint32_t>(style.value);
    // Say the range is bold throughout and [#Bold, #Italic] is set: wanted is 0x3, current &
    // wanted & same is 0x1, and the mask 0xFBFFE leaves bold alone while italic is switched on.
    // Without that exception, bold would be toggled off. Where bold covers a part only, `same`
    // lacks its bit, bold stays in the mask and is set over the whole range.
    return rangeChanged(asset.text()->SetStyle(&range, wanted, named & ~(current & wanted & same)));
  }
  ZunResult getColor(ScriptValue& value) {
    TextRgb rgb{};
    bool uniform = false;
    if (const ZunResult result = asset.text()->GetColor(&getRange, rgb, uniform); failed(result)) return result;
    const auto colors = query<IZunMmColor>(asset.callback());
    if (!colors) return kErrNotAvailable;
    value = colors->ColorToValue(ColorRecord::fromRgb(rgb[0], rgb[1], rgb[2]));
    return kOk;
  }
  ZunResult setColor(const ScriptValue& value) {
    const auto colors = query<IZunMmColor>(asset.callback());
    if (!colors) return kErrNotAvailable;
    ColorRecord color;
    if (const ZunResult result = colors->ValueToColor(value, color); failed(result)) return result;
    TextRgb rgb{color.red, color.green, color.blue};
    // For a colour that is not RGB, the red field carries the palette index, which has to be
    // looked up before the text can use it.
    if (color.kind != ColorKind::Rgb) {
      RgbTriple triple;
      if (const ZunResult result = colors->IndexToRGB(color.red, triple); failed(result)) return result;
      rgb = {triple.red, triple.green, triple.blue};
    }
    // The 3D model comes first: if it refuses the colour, the method ends here and the text keeps
    // its old one, so the two do not drift apart.
    if (const ZunResult result = colourIn3d(rgb); failed(result)) return result;
    return rangeChanged(asset.text()->SetColor(ptr(target()), rgb));
  }
  // In the 3D display mode the text's 3D model takes a colour given to the text, or to a chunk of it, first; not the
  // colour that the 3D member's own colour gives the text back.
  ZunResult colourIn3d(const TextRgb& rgb) {
    IZunMmXAsset* shown = asset.companion_ && asset.companion_->threeD() ? asset.companion_->hiddenAsset() : nullptr;
    // Outside the 3D display there is nothing to do and the answer is kOk, so callers need no test
    // of their own. While keepCompanionColour_ is set, the colour comes from the 3D member, and
    // sending it back would only return it to its source.
    if (!shown || asset.keepCompanionColour_) return kOk;
    const auto colors = query<IZunMmColor>(asset.callback());
    if (!colors) return kErrNotAvailable;
    return shown->SetProp(sym_NameStoreFind("diffuseColor"),
                          colors->ColorToValue(ColorRecord::fromRgb(rgb[0], rgb[1], rgb[2])));
  }
  ZunResult getAlignment(ScriptValue& value) {
    int32_t alignment = 0;
    bool uniform = false;
    if (const ZunResult result = asset.paragraph_->GetAlignment(&getRange, alignment, uniform); failed(result))
      return result;
    return codedValue(kAlignments, alignment, value, "Left");
  }
  ZunResult setAlignment(const ScriptValue& value) {
    std::optional<int64_t> code;
    if (const ZunResult result = codedArg(value, kAlignments, code); failed(result)) return result;
    // A symbol that is no alignment is not refused but sets code 0, left.
    const auto alignment = static_cast<int32_t>(code.value_or(0));
    return rangeChanged(asset.paragraph_->SetAlignment(ptr(target()), alignment));
  }

  // The text in a format of the engine's export.
  ZunResult exportText(TextExportFormat format, ScriptValue& value) {
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    IZunText* text = asset.text();
    if (!text) return kErrNotAvailable;
    const auto stream = makeRef<CMemStream>();
    ZunResult result = stream->Open(StreamMode::Write, StreamSettings::Random);
    if (succeeded(result)) result = text->Export(*stream, format, 0);
    // The stream is closed whether or not the export worked, and the outcome is kept apart so that
    // an export error is reported ahead of a closing error. The bytes are read after both have
    // succeeded.
    const ZunResult closed = stream->Close();
    if (failed(result) || failed(result = closed)) return result;
    const Bytes& bytes = stream->handle()->bytes();
    value = utils().StringToValue({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return kOk;
  }
  ZunResult importText(const ScriptValue& value, TextUnmarkedSource unmarked, std::string_view property) {
    std::string source;
    // No check of the argument's type comes first; whatever converts to a string is taken as
    // source.
    if (const ZunResult result = utils().ValueToString(value, source); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    const auto stream = makeRef<CMemStream>(ByteSpan(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
    IZunText* text = asset.text();
    if (!text) return kErrNotAvailable;
    ZunResult result = stream->Open(StreamMode::Read, StreamSettings::Random);
    if (succeeded(result)) result = text->Import(*stream, unmarked);
    (void)stream->Close();
    // Noted before the result is examined, so an import that failed counts as a replacement of the
    // text too.
    asset.noteTextReplaced();
    if (failed(result)) {
      // As the import of a file says, where the code alone would tell a script nothing.
      if (result == kErrUnknownFormat) {
        asset.noteFailedImport(property, fmt::format("The {} given did not import: it is damaged, cut short or of "
                                                     "another kind than its member reads",
                                                     property));
      }
      return result;
    }
    asset.nameUnnamedFonts();
    asset.updateHeight(false);
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  ZunResult getHtml(ScriptValue& value) { return exportText(TextExportFormat::Html, value); }
  // The html and rtf setters share importText. They differ in how a source without recognised
  // marks is taken, and in the name a failure message carries.
  ZunResult setHtml(const ScriptValue& value) { return importText(value, TextUnmarkedSource::HtmlWhenTagged, "html"); }
  ZunResult setRtf(const ScriptValue& value) { return importText(value, TextUnmarkedSource::Plain, "rtf"); }
  ZunResult getRtf(ScriptValue& value) { return exportText(TextExportFormat::Rtf, value); }

  Ref<IZunMmColor> colors() const { return query<IZunMmColor>(asset.callback()); }
  ZunResult backColor(TextRgb& rgb) {
    // Loads by itself, because the background belongs to the text: both background getters can
    // call it on a member not read yet.
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    IZunText* text = asset.text();
    return text ? text->GetBackColor(rgb) : kErrNotAvailable;
  }
  // The last step of both background setters. It does not load, so its callers have to do that
  // first; otherwise the colour would be set on a text not read yet.
  ZunResult setBack(const TextRgb& rgb) {
    IZunText* text = asset.text();
    if (!text) return kErrNotAvailable;
    if (const ZunResult result = text->SetBackColor(rgb); failed(result)) return result;
    asset.changed(kTextMediaChanged);
    return kOk;
  }
  ZunResult getBackColor(ScriptValue& value) {
    TextRgb rgb{};
    const auto palette = colors();
    if (!palette) return kErrNotAvailable;
    if (const ZunResult result = backColor(rgb); failed(result)) return result;
    uint8_t index = 0;
    // A palette index is one byte, so it cannot tell all RGB colours apart. bgColor returns the
    // full colour, and a script that reads backColor and sets it again may end with a different
    // one.
    if (const ZunResult result = palette->RGBToIndex({rgb[0], rgb[1], rgb[2]}, index); failed(result)) return result;
    return integer(value, index);
  }
  ZunResult setBackColor(const ScriptValue& value) {
    int64_t index = 0;
    if (const ZunResult result = integerArg(value, index); failed(result)) return result;
    const auto palette = colors();
    if (!palette) return kErrNotAvailable;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    RgbTriple rgb;
    if (const ZunResult result = palette->IndexToRGB(static_cast<int32_t>(index), rgb); failed(result)) return result;
    return setBack({rgb.red, rgb.green, rgb.blue});
  }
  ZunResult getBgColor(ScriptValue& value) {
    TextRgb rgb{};
    const auto palette = colors();
    if (!palette) return kErrNotAvailable;
    if (const ZunResult result = backColor(rgb); failed(result)) return result;
    value = palette->ColorToValue(ColorRecord::fromRgb(rgb[0], rgb[1], rgb[2]));
    return kOk;
  }
  // A colour value as RGB, a palette colour through the palette.
  ZunResult rgbOf(const ScriptValue& value, TextRgb& rgb) {
    const auto palette = colors();
    if (!palette) return kErrNotAvailable;
    ColorRecord color;
    if (const ZunResult result = palette->ValueToColor(value, color); failed(result)) return result;
    rgb = {color.red, color.green, color.blue};
    // An RGB colour is complete at this point. For the other kinds, the value just copied from red
    // is an index, and the lookup below replaces all three parts.
    if (color.kind == ColorKind::Rgb) return kOk;
    RgbTriple triple;
    if (const ZunResult result = palette->IndexToRGB(color.red, triple); failed(result)) return result;
    rgb = {triple.red, triple.green, triple.blue};
    return kOk;
  }
  ZunResult setBgColor(const ScriptValue& value) {
    TextRgb rgb{};
    if (const ZunResult result = rgbOf(value, rgb); failed(result)) return result;
    if (const ZunResult result = asset.ensureLoaded(); failed(result)) return result;
    return setBack(rgb);
  }

  // 16.16 fixed point as scripts see it: an integer when whole.
  ScriptValue fixedValue(int64_t fixed) const {
    // Whole numbers come back as integers, others as floats: 0x20000 reads as 2, 0x18000 as 1.5
    // and -0x8000 as -0.5.
    return fixed % 0x10000 == 0 ? utils().IntegerToValue(fixed / 0x10000)
                                : utils().FloatToValue(double(fixed) / 0x10000);
  }
  // A number that 16.16 cannot hold stops at its limits, and NaN is 0, as the integer properties take them.
  ZunResult fixedArg(const ScriptValue& value, int64_t& fixed) const {
    const MmValueType kind = utils().ValueType(value);
    double number = 0;
    if (kind == MmValueType::Integer) {
      int64_t whole = 0;
      (void)utils().ValueToInteger(value, whole);
      number = static_cast<double>(whole);
    } else if (kind == MmValueType::Float) {
      (void)utils().ValueToFloat(value, number);
    } else {
      return kErrTypeMismatch;
    }
    // 1.5 becomes 98304, which is 0x18000. 40000 would need 2621440000, more than 32 bits hold,
    // and stops at the upper limit. Anything finer than 1/65536 is cut off, not rounded.
    fixed = truncateToInt32(number * 0x10000);
    return kOk;
  }
  ZunResult getForeColor(ScriptValue& value) {
    TextRgb rgb{};
    bool uniform = false;
    if (const ZunResult result = asset.text()->GetColor(&getRange, rgb, uniform); failed(result)) return result;
    const auto palette = colors();
    uint8_t index = 0;
    // A missing palette and a failed lookup give the same error, unlike getBackColor, which passes
    // on the palette's own.
    if (!palette || failed(palette->RGBToIndex({rgb[0], rgb[1], rgb[2]}, index))) return kErrNotAvailable;
    return integer(value, index);
  }
  ZunResult setForeColor(const ScriptValue& value) {
    int64_t index = 0;
    if (const ZunResult result = integerArg(value, index); failed(result)) return result;
    const auto palette = colors();
    RgbTriple rgb;
    if (!palette || failed(palette->IndexToRGB(static_cast<int32_t>(index), rgb))) return kErrNotAvailable;
    // As in setColor, the 3D model takes the colour before the text does, and its refusal leaves
    // the text unchanged.
    if (const ZunResult result = colourIn3d({rgb.red, rgb.green, rgb.blue}); failed(result)) return result;
    return rangeChanged(asset.text()->SetColor(ptr(target()), {rgb.red, rgb.green, rgb.blue}));
  }
  ZunResult getCharSpacing(ScriptValue& value) {
    int64_t spacing = 0;
    bool uniform = false;
    if (const ZunResult result = asset.text()->GetCharSpacing(&getRange, spacing, uniform); failed(result))
      return result;
    return value = fixedValue(spacing), kOk;
  }
  ZunResult setCharSpacing(const ScriptValue& value) {
    int64_t fixed = 0;
    if (const ZunResult result = fixedArg(value, fixed); failed(result)) return result;
    return rangeChanged(asset.text()->SetCharSpacing(ptr(target()), fixed));
  }
  ZunResult getLinespace(ScriptValue& value) {
    int32_t kind = 0;
    int64_t spacing = 0;
    bool uniform = false;
    if (const ZunResult result = asset.paragraph_->GetLineSpacing(&getRange, kind, spacing, uniform); failed(result))
      return result;
    // A paragraph whose spacing is of the other kind reads 0. Setting linespace to 1.5 makes
    // fixedLinespace read 0, and setting fixedLinespace to 18 makes linespace read 0, because each
    // setter replaces the kind.
    return value = kind == kProportionalSpacing ? fixedValue(spacing) : ScriptValue(0), kOk;
  }
  ZunResult setLinespace(const ScriptValue& value) {
    int64_t fixed = 0;
    if (const ZunResult result = fixedArg(value, fixed); failed(result)) return result;
    return rangeChanged(asset.paragraph_->SetLineSpacing(ptr(target()), kProportionalSpacing, fixed));
  }
  ZunResult getFixedLinespace(ScriptValue& value) {
    int32_t kind = 0;
    int64_t spacing = 0;
    bool uniform = false;
    if (const ZunResult result = asset.paragraph_->GetLineSpacing(&getRange, kind, spacing, uniform); failed(result))
      return result;
    // A negative fixed spacing reads as 0, as does one of the proportional kind.
    return integer(value, kind == kFixedSpacing && spacing >= 0 ? spacing : 0);
  }
  ZunResult setFixedLinespace(const ScriptValue& value) {
    int64_t spacing = 0;
    if (const ZunResult result = integerArg(value, spacing); failed(result)) return result;
    return rangeChanged(asset.paragraph_->SetLineSpacing(ptr(target()), kFixedSpacing, spacing));
  }

  // Indents: mask 1 left, 2 right, 4 first line. Spacing: mask 1 top, 2 bottom.
  template <uint32_t Mask>
  ZunResult getIndent(ScriptValue& value) {
    int64_t left = 0, right = 0, first = 0;
    uint32_t uniform = 0;
    if (const ZunResult result = asset.paragraph_->GetIndents(&getRange, left, right, first, uniform); failed(result))
      return result;
    // The engine returns the three indents together and the template's mask picks one; a mask
    // other than 1 or 2 means the first line.
    return integer(value, Mask == 1 ? left : Mask == 2 ? right : first);
  }
  template <uint32_t Mask>
  ZunResult setIndent(const ScriptValue& value) {
    int64_t indent = 0;
    if (const ZunResult result = integerArg(value, indent); failed(result)) return result;
    // The same number goes into all three places, and Mask tells the engine which one to take. The
    // other two indents are meant to stay as they are.
    return rangeChanged(asset.paragraph_->SetIndents(ptr(target()), indent, indent, indent, Mask));
  }
  template <uint32_t Mask>
  ZunResult getSpacing(ScriptValue& value) {
    int64_t top = 0, bottom = 0;
    uint32_t uniform = 0;
    if (const ZunResult result = asset.paragraph_->GetSpacing(&getRange, top, bottom, uniform); failed(result))
      return result;
    return integer(value, Mask == 1 ? top : bottom);
  }
  template <uint32_t Mask>
  ZunResult setSpacing(const ScriptValue& value) {
    int64_t spacing = 0;
    if (const ZunResult result = integerArg(value, spacing); failed(result)) return result;
    return rangeChanged(asset.paragraph_->SetSpacing(ptr(target()), spacing, spacing, Mask));
  }

  ZunResult getTabs(ScriptValue& value) {
    int64_t count = 0;
    if (const ZunResult result = asset.paragraph_->GetTabCount(&getRange, count); failed(result)) return result;
    (void)asset.lists().NewList(value);
    // Tabs are numbered from 1. One that cannot be read is passed over, so the list can be shorter
    // than tabCount.
    for (int64_t i = 1; i <= count; ++i) {
      int32_t type = 0;
      int64_t position = 0;
      bool uniform = false;
      if (failed(asset.paragraph_->GetTab(&getRange, i, type, position, uniform))) continue;
      ScriptValue tab;
      (void)asset.lists().NewPropList(tab);
      (void)asset.lists().AddProp(tab, symbol("Type"), symbol(nameOf(kTabTypes, type).value_or("Left")));
      (void)asset.lists().AddProp(tab, symbol("Position"), utils().IntegerToValue(position));
      (void)asset.lists().Append(value, tab);
    }
    return kOk;
  }
  ZunResult setTabs(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::List}); failed(result)) return result;
    // Kept in a local for the whole method, because the range is used for counting, reading,
    // removing and adding.
    const TextRange range = target();
    const int32_t count = asset.lists().Count(value);
    struct Tab {
      int32_t type;
      int64_t position;
    };
    // The whole list is read into this vector before a tab is touched, so a bad entry anywhere in
    // it returns with the paragraph's tabs as they were.
    std::vector<Tab> tabs;
    for (int32_t i = 1; i <= count; ++i) {
      ScriptValue entry, type, position;
      if (failed(asset.lists().GetAt(value, i, entry))) return kErrOutOfRange;
      const int32_t fields = asset.lists().Count(entry);
      // An entry has a Position and may have a Type. More than two fields, or none, is refused, as
      // is a list without a Position.
      if (fields < 1 || fields > 2) return kErrOutOfRange;
      if (failed(asset.lists().GetProp(entry, symbol("Position"), position))) return kErrOutOfRange;
      // Left at 0 until the position is read. An absent type, one that is no symbol, or one
      // without a row leaves the tab a left tab.
      Tab tab{1, 0};
      if (failed(utils().ValueToInteger(position, tab.position))) return kErrIntegerExpected;
      Symbol kind;
      if (succeeded(asset.lists().GetProp(entry, symbol("Type"), type)) && succeeded(utils().ValueToSymbol(type, kind)))
        tab.type = static_cast<int32_t>(codeOf(kTabTypes, kind).value_or(1));
      tabs.push_back(tab);
    }
    int64_t existing = 0;
    (void)asset.paragraph_->GetTabCount(&range, existing);
    // Removal runs from the last tab down, so that the numbers of those still to go do not shift.
    // With three tabs it takes 3, 2, 1; counting up, the removal of the first would make the old
    // second the new first, and it would be missed.
    for (int64_t i = existing; i >= 1; --i) {
      int32_t type = 0;
      int64_t position = 0;
      bool uniform = false;
      if (succeeded(asset.paragraph_->GetTab(&range, i, type, position, uniform)))
        (void)asset.paragraph_->RemoveTab(&range, position);
    }
    for (const Tab& tab : tabs) {
      if (const ZunResult result = asset.paragraph_->AddTab(&range, tab.type, tab.position); failed(result))
        return result;
    }
    // Nothing can have failed by now; the call is made for noting the change and working out the
    // height. An empty list gets here too and just clears the tabs.
    return rangeChanged(kOk);
  }
  ZunResult getTabCount(ScriptValue& value) {
    int64_t count = 0;
    if (const ZunResult result = asset.paragraph_->GetTabCount(&getRange, count); failed(result)) return result;
    return integer(value, count);
  }

  // [first, last] of a range: 1-based, last inclusive; an empty range keeps its start.
  ScriptValue rangeValue(int64_t start, int64_t end) const {
    // Start 4 and end 9 give [5, 9], the fifth to the ninth character. The empty range 4 to 4
    // gives [4, 4], where adding one would put the start behind the end.
    ScriptValue value;
    (void)asset.lists().NewList(value);
    (void)asset.lists().Append(value, utils().IntegerToValue(start == end ? start : start + 1));
    (void)asset.lists().Append(value, utils().IntegerToValue(end));
    return value;
  }
  ZunResult getHyperlink(ScriptValue& value) {
    bool found = false;
    std::string link;
    if (const ZunResult result = asset.hypertext_->GetHyperlink(getRange.start, found, link); failed(result))
      return result;
    // A place without a link reads as an empty string, not as an error. The setter takes the same
    // string as the order to remove links, so the value can be written back.
    return value = utils().StringToValue(found ? link : std::string()), kOk;
  }
  ZunResult setHyperlink(const ScriptValue& value) {
    const ScriptValue args[] = {value};
    if (const ZunResult result = tmb_CheckArgs(utils(), args, {MmValueType::String}); failed(result)) return result;
    std::string link;
    (void)utils().ValueToString(value, link);
    const TextRange range = target();
    if (link.empty()) return rangeChanged(removeHyperlinks(range));
    if (const ZunResult result = asset.hypertext_->SetHyperlink(&range, link); failed(result)) return result;
    asset.notifySprites(kSpriteNoticeRedraw);
    return rangeChanged(kOk);
  }
  // Every link that the range holds or touches goes, whole; an empty range takes the link at its place.
  ZunResult removeHyperlinks(const TextRange& range) {
    // The loop tests its condition at the end, which is what lets an empty range look at its one
    // position.
    int64_t position = range.start;
    do {
      int64_t start = 0, end = 0;
      bool found = false;
      std::string link;
      if (succeeded(asset.hypertext_->GetHyperlink(position, found, link)) && found &&
          succeeded(asset.hypertext_->GetHyperlinkRange(position, start, end))) {
        if (const ZunResult result = asset.hypertext_->RemoveHyperlink(position); failed(result)) return result;
        // Continues behind the removed link. With the range {3, 12} and a link from 1 to 6, the
        // call at 3 takes the whole link and the search goes on at 6. The maximum guarantees a
        // step forward even if the reported end does not lie beyond the position.
        position = std::max(end, position + 1);
      } else {
        ++position;
      }
    } while (position < range.end);
    return kOk;
  }
  ZunResult getHyperlinks(ScriptValue& value) {
    (void)asset.lists().NewList(value);
    for (int64_t position = getRange.start; position < getRange.end;) {
      bool found = false;
      std::string link;
      int64_t start = 0, end = 0;
      // A link that began before the range is listed in full: with the range {3, 12}, a link from
      // 1 to 6 appears as [2, 6]. The test for end > position keeps the loop moving, since the
      // position then jumps to `end`.
      if (succeeded(asset.hypertext_->GetHyperlink(position, found, link)) && found &&
          succeeded(asset.hypertext_->GetHyperlinkRange(position, start, end)) && end > position) {
        ScriptValue pair;
        (void)asset.lists().NewList(pair);
        (void)asset.lists().Append(pair, utils().IntegerToValue(start + 1));
        (void)asset.lists().Append(pair, utils().IntegerToValue(end));
        (void)asset.lists().Append(value, pair);
        // The character at the end is the first after the link, where another link may begin.
        position = end;
      } else {
        ++position;
      }
    }
    return kOk;
  }
  ZunResult getHyperlinkRange(ScriptValue& value) {
    int64_t start = 0, end = 0;
    if (const ZunResult result = asset.hypertext_->GetHyperlinkRange(getRange.start, start, end); failed(result))
      return result;
    return value = rangeValue(start, end), kOk;
  }
  ZunResult getHyperlinkState(ScriptValue& value) {
    int32_t state = 0;
    if (const ZunResult result = asset.hypertext_->GetHyperlinkState(getRange.start, state); failed(result))
      return result;
    return codedValue(kLinkStates, state, value, "Normal");
  }
  ZunResult setHyperlinkState(const ScriptValue& value) {
    std::optional<int64_t> code;
    if (const ZunResult result = codedArg(value, kLinkStates, code); failed(result)) return result;
    // An unknown symbol sets the Normal state and is not refused.
    const auto state = static_cast<int32_t>(code.value_or(0));
    // The state is set at one position, the start of the range. For the member as a whole that is
    // position 0, so links further on are not addressed; a chunk that starts in them is needed for
    // that.
    return rangeChanged(asset.hypertext_->SetHyperlinkState(target().start, state));
  }

  // The engine wants a pointer, but target() returns a temporary. The copy in range_ gives it an
  // address that lasts as long as this object. There is one such slot, so a pointer obtained here
  // is good until the next call.
  const TextRange* ptr(const TextRange& range) {
    range_ = range;
    return &range_;
  }
  // The common end of the range setters. A failure passes straight through, with no change noted
  // and no height update, so a setter can hand it the engine's result directly.
  ZunResult rangeChanged(ZunResult result) {
    if (failed(result)) return result;
    asset.changed(kTextMediaChanged);
    asset.updateHeight(false);
    return kOk;
  }
  TextRange range_;

  // Rows that need the text engine come after kFirstEngineRow.
  static constexpr Row kRows[] = {
      {"width", &TextAssetProperties::getWidth, &TextAssetProperties::setWidth},
      {"height", &TextAssetProperties::getHeight, &TextAssetProperties::setHeight},
      {"rect", &TextAssetProperties::getRect, &TextAssetProperties::setRect},
      {"pageHeight", &TextAssetProperties::getPageHeight, nullptr},
      {"regPoint", &TextAssetProperties::getRegPoint, &TextAssetProperties::setRegPoint},
      {"centerRegPoint", &TextAssetProperties::getStored<&TextMemberProps::centerRegPoint>,
       &TextAssetProperties::setCenterRegPoint},
      {"editable", &TextAssetProperties::getStored<&TextMemberProps::editable>, &TextAssetProperties::setEditable},
      {"boxType", &TextAssetProperties::getBoxType, &TextAssetProperties::setBoxType},
      {"scrollTop", &TextAssetProperties::getStored<&TextMemberProps::scrollTop>, &TextAssetProperties::setScrollTop},
      {"antiAlias", &TextAssetProperties::getAntiAlias, &TextAssetProperties::setAntiAliasType},
      {"antiAliasType", &TextAssetProperties::getAntiAliasType, &TextAssetProperties::setAntiAliasType},
      {"antiAliasThreshold", &TextAssetProperties::getStored<&TextMemberProps::antiAliasThreshold>,
       &TextAssetProperties::setAntiAliasThreshold},
      {"autoTab", &TextAssetProperties::getStored<&TextMemberProps::autoTab>, &TextAssetProperties::setAutoTab},
      {"directToStage", &TextAssetProperties::getStored<&TextMemberProps::directToStage>,
       &TextAssetProperties::setDirectToStage},
      {"kerning", &TextAssetProperties::getStored<&TextMemberProps::kerning>,
       &TextAssetProperties::setStored<&TextMemberProps::kerning, kTextBothChanged, true>},
      {"kerningThreshold", &TextAssetProperties::getStored<&TextMemberProps::kerningThreshold>,
       &TextAssetProperties::setKerningThreshold},
      {"useHypertextStyles", &TextAssetProperties::getStored<&TextMemberProps::useHypertextStyles>,
       &TextAssetProperties::setUseHypertextStyles},
      {"preRender", &TextAssetProperties::getPreRender, &TextAssetProperties::setPreRender},
      {"saveBitmap", &TextAssetProperties::getStored<&TextMemberProps::saveBitmap>,
       &TextAssetProperties::setSaveBitmap},
      {"hinting", &TextAssetProperties::getHinting, &TextAssetProperties::setHinting},
      {"newContent", &TextAssetProperties::getNewContent, nullptr},
      {"wordWrap", &TextAssetProperties::getWordWrap, &TextAssetProperties::setWordWrap},
      {"text", &TextAssetProperties::getText, &TextAssetProperties::setText},
      {"selection", &TextAssetProperties::getSelection, &TextAssetProperties::setSelection},
      {"missingFonts", &TextAssetProperties::getMissingFonts, nullptr},
      {"textIntf", &TextAssetProperties::getTextIntf, nullptr},
      {"image", &TextAssetProperties::getImage, nullptr},
      {"picture", &TextAssetProperties::getPicture, nullptr},
      {"alpha", &TextAssetProperties::getAlpha, nullptr},
      {"selectedText", &TextAssetProperties::getSelectedText, nullptr},
      {"html", &TextAssetProperties::getHtml, &TextAssetProperties::setHtml},
      {"rtf", &TextAssetProperties::getRtf, &TextAssetProperties::setRtf},
      {"backColor", &TextAssetProperties::getBackColor, &TextAssetProperties::setBackColor},
      {"bgColor", &TextAssetProperties::getBgColor, &TextAssetProperties::setBgColor},
  };
  // The properties that a chunk reference can reach through GetRangeProp and SetRangeProp; those
  // in kRows belong to the member alone. Getters read getRange and setters write to target().
  // Moving a row between the tables therefore changes both who can use it and whether the media is
  // loaded before its handler runs.
  static constexpr Row kRangeRows[] = {
      {"font", &TextAssetProperties::getFont, &TextAssetProperties::setFont},
      {"fontSize", &TextAssetProperties::getFontSize, &TextAssetProperties::setFontSize},
      {"fontStyle", &TextAssetProperties::getFontStyle, &TextAssetProperties::setFontStyle},
      {"color", &TextAssetProperties::getColor, &TextAssetProperties::setColor},
      {"alignment", &TextAssetProperties::getAlignment, &TextAssetProperties::setAlignment},
      {"foreColor", &TextAssetProperties::getForeColor, &TextAssetProperties::setForeColor},
      {"charSpacing", &TextAssetProperties::getCharSpacing, &TextAssetProperties::setCharSpacing},
      {"linespace", &TextAssetProperties::getLinespace, &TextAssetProperties::setLinespace},
      {"fixedLinespace", &TextAssetProperties::getFixedLinespace, &TextAssetProperties::setFixedLinespace},
      {"firstIndent", &TextAssetProperties::getIndent<4>, &TextAssetProperties::setIndent<4>},
      {"leftIndent", &TextAssetProperties::getIndent<1>, &TextAssetProperties::setIndent<1>},
      {"rightIndent", &TextAssetProperties::getIndent<2>, &TextAssetProperties::setIndent<2>},
      {"topSpacing", &TextAssetProperties::getSpacing<1>, &TextAssetProperties::setSpacing<1>},
      {"bottomSpacing", &TextAssetProperties::getSpacing<2>, &TextAssetProperties::setSpacing<2>},
      {"tabs", &TextAssetProperties::getTabs, &TextAssetProperties::setTabs},
      {"tabCount", &TextAssetProperties::getTabCount, nullptr},
      {"hyperlink", &TextAssetProperties::getHyperlink, &TextAssetProperties::setHyperlink},
      {"hyperlinks", &TextAssetProperties::getHyperlinks, nullptr},
      {"hyperlinkRange", &TextAssetProperties::getHyperlinkRange, nullptr},
      {"hyperlinkState", &TextAssetProperties::getHyperlinkState, &TextAssetProperties::setHyperlinkState},
  };
};

ZunResult CTextAsset::GetRangeProp(const TextRange& range, Symbol name, ScriptValue& value) {
  settleEdits();
  // The name is looked up before loading, so a property that does not exist is refused without
  // reading the media. A member without a text object refuses all names the same way.
  if (!text_ || !findNamed<TextAssetProperties::kRangeRows>(name)) return kErrNoSuchProperty;
  if (const ZunResult result = ensureLoaded(); failed(result)) return result;
  TextAssetProperties properties{*this, props_};
  properties.getRange = range;
  return getNamed<TextAssetProperties::kRangeRows>(properties, name, value);
}

ZunResult CTextAsset::SetRangeProp(const TextRange& range, Symbol name, const ScriptValue& value) {
  settleEdits();
  if (!text_ || !findNamed<TextAssetProperties::kRangeRows>(name)) return kErrNoSuchProperty;
  if (const ZunResult result = ensureLoaded(); failed(result)) return result;
  TextAssetProperties properties{*this, props_};
  // Makes target() return the given range in place of the whole text; the setters themselves do
  // not know which of the two they work on.
  properties.setRange = range;
  return setNamed<TextAssetProperties::kRangeRows>(properties, name, value);
}

// True while the member is to be shown in 3D but its 3D asset does not exist yet. CallFunction
// asks the same question to choose between "not ready" and the load's own error.
bool CTextAsset::threeDToCome() const {
  return companion_ && !companion_->hiddenAsset() &&
         companion_->record().displayMode == static_cast<int64_t>(TextDisplayMode::ThreeD);
}

// Tries to load the media when a name may belong to a 3D member still to come. True means that it
// is still not there, and the callers then turn "no such property" into "media not ready", so a
// script can tell a wrong name from one asked too early.
bool CTextAsset::loadForThreeD(Symbol name) {
  // mediaReady is left out, so that asking whether the media is ready does not itself set off the
  // load.
  if (mediaLoaded_ || loadingForThreeD_ || !threeDToCome() || name == sym_NameStoreFind("mediaReady")) return false;
  // Loading may lead back into GetProp or SetProp on this member; the flag makes such an inner
  // call return at once and not start a second load.
  loadingForThreeD_ = true;
  const ZunResult loaded = ensureLoaded();
  loadingForThreeD_ = false;
  // A load that reports success may still leave the media unloaded, so both are tested.
  return failed(loaded) || !mediaLoaded_;
}

// Names are searched in order: the member's own rows, the range rows, then the companion. A name
// present in an earlier place hides the same name in a later one.
ZunResult CTextAsset::GetProp(Symbol name, ScriptValue& value) {
  settleEdits();
  TextAssetProperties properties{*this, props_};
  // kErrNoSuchProperty is the sign to go on searching; any other result, a failure included, is
  // final. A handler in kRows must therefore not return that code for a reason of its own.
  if (const ZunResult result = getNamed<TextAssetProperties::kRows>(properties, name, value);
      result != kErrNoSuchProperty)
    return result;
  if (!text_ || !findNamed<TextAssetProperties::kRangeRows>(name)) {
    // Done before the companion is asked, since a successful load may have brought the 3D asset
    // that knows the name.
    const bool notCome = loadForThreeD(name);
    const ZunResult result = companion_ ? companion_->getProp(name, value) : kErrNoSuchProperty;
    return notCome && result == kErrNoSuchProperty ? kErrMediaNotReady : result;
  }
  if (const ZunResult result = ensureLoaded(); failed(result)) return result;
  // The member's hyperlinks are those of its whole text; other formats are those of its first character.
  if (name == sym_NameStoreFind("hyperlinks")) properties.getRange = properties.whole();
  return getNamed<TextAssetProperties::kRangeRows>(properties, name, value);
}

// Follows the same search as GetProp. setRange is left unset, so a format given to the member
// applies to its whole text, although GetProp reads it from the first character.
ZunResult CTextAsset::SetProp(Symbol name, const ScriptValue& value) {
  settleEdits();
  TextAssetProperties properties{*this, props_};
  if (const ZunResult result = setNamed<TextAssetProperties::kRows>(properties, name, value);
      result != kErrNoSuchProperty)
    return result;
  if (!text_ || !findNamed<TextAssetProperties::kRangeRows>(name)) {
    const bool notCome = loadForThreeD(name);
    const ZunResult result = companion_ ? companion_->setProp(name, value) : kErrNoSuchProperty;
    return notCome && result == kErrNoSuchProperty ? kErrMediaNotReady : result;
  }
  // The range setters use the engine without loading it themselves, so a format must not be set
  // before the stored text has been read.
  if (const ZunResult result = ensureLoaded(); failed(result)) return result;
  return setNamed<TextAssetProperties::kRangeRows>(properties, name, value);
}

}  // namespace ruvi
