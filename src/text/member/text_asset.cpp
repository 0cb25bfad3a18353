#include "text/member/text_asset.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include "container/file_access.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/text_services.h"
#include "platform/base/byte_reader.h"
#include "platform/base/four_cc.h"
#include "platform/fonts/platform_font.h"
#include "registry/files/file_object.h"
#include "registry/streams/mem_stream.h"
#include "registry/streams/whole_stream.h"
#include "text/sprite/text_sprite.h"

namespace ruvi {

namespace {

// Stored media may begin with a header of this length whose first four bytes are this tag.
constexpr uint32_t kMediaHeaderTag = fourCC("TXhd");
constexpr size_t kMediaHeaderSize = 16;
// Anti-aliasing threshold handed to the engine while anti-aliasing is off.
constexpr int64_t kNoAntiAliasThreshold = 3000;
// A position past the end of any text.
constexpr int64_t kPastTheEnd = 0x7FFFFFF;
// How much shorter than the stage an imported text's scrolling box is.
constexpr int64_t kStageMargin = 50;
// Only the family of the font matters here.
constexpr double kNewTextFontSize = 12;
// In the data of notice 1003: the change needs the images drawn again.
constexpr uintptr_t kChangeMarksImagesStale = 0x10;

struct DrawingOff {
  explicit DrawingOff(IZunText& text) : text_(text) {
    (void)text_.GetDrawEnabled(was_);
    (void)text_.SetDrawEnabled(false);
  }
  ~DrawingOff() { (void)text_.SetDrawEnabled(was_); }
  DrawingOff(const DrawingOff&) = delete;
  DrawingOff& operator=(const DrawingOff&) = delete;

 private:
  IZunText& text_;
  bool was_ = false;
};

}  // namespace

ZunResult CTextAsset::SetCallback(IZunMmAssetCallback* callback) {
  if (const ZunResult result = DefaultAsset::SetCallback(callback); failed(result)) return result;
  if (const ZunResult result = createEngine(); failed(result)) {
    companion_.reset();
    text_ = nullptr;
    paragraph_ = nullptr;
    hypertext_ = nullptr;
    lineNumbers_ = nullptr;
    return result;
  }
  return kOk;
}

ZunResult CTextAsset::createEngine() {
  const auto services = query<IZunVtTextServices>(callback());
  Ref<IZunUnknown> found;
  if (!services || failed(services->GetTextManager(found))) return kErrNotAvailable;
  const auto manager = query<IZunTextManager>(found);
  if (!manager) return kErrNotAvailable;
  if (const ZunResult result = manager->CreateText(kTextMemberCreationFlags, text_); failed(result)) return result;
  if (!text_) return kErrNotAvailable;
  const SteRect rect = box();
  (void)text_->SetViewFlag(false);
  (void)text_->SetRects(&rect, &rect);
  (void)text_->SetFixedBox(false);
  (void)text_->SetDrawEnabled(false);
  (void)applyRenderOptions();
  paragraph_ = query<IZunTextParagraph>(text_);
  hypertext_ = query<IZunTextHypertext>(text_);
  lineNumbers_ = query<IZunTextLineNumUtils>(text_);
  if (!paragraph_ || !hypertext_ || !lineNumbers_) return kErrNotAvailable;
  (void)hypertext_->SetHyperlinkCallback(this);
  companion_ = std::make_unique<TextBuddy>(callback(), *this);
  return kOk;
}

ZunResult CTextAsset::applyRenderOptions() {
  if (!text_) return kErrNotAvailable;
  (void)text_->SetAntiAlias(props_.antiAliasMode,
                            props_.antiAliasMode != 0 ? props_.antiAliasThreshold : kNoAntiAliasThreshold);
  (void)text_->SetKerning(props_.kerning != 0, props_.kerningThreshold);
  return text_->SetHinting(props_.hinting);
}

ZunResult CTextAsset::bindTarget(IZunMmGC& target, const SteRect& rect) {
  settleEdits();
  if (!text_) return kErrNotAvailable;
  if (const ZunResult result = text_->SetGraphicsContext(&target); failed(result)) return result;
  (void)text_->SetRects(&rect, &rect);
  return applyRenderOptions();
}

ZunResult CTextAsset::ensureLoaded() { return mediaLoaded_ ? kOk : ensureMedia(); }

Ref<IZunMmPropertyReference> CTextAsset::companionReference() const {
  IZunMmXAsset* shown = companion_ ? companion_->hiddenAsset() : nullptr;
  return shown ? query<IZunMmPropertyReference>(shown) : nullptr;
}

ZunResult CTextAsset::selectFromScript(int64_t start, int64_t end) {
  if (!text_) return kErrNotAvailable;
  bool drawing = false;
  (void)text_->GetDrawEnabled(drawing);
  (void)text_->SetDrawEnabled(true);
  // A caret makes its offset the anchor; the range then keeps it.
  ZunResult result = text_->SetSelection(std::min(start, end), std::min(start, end));
  if (succeeded(result)) result = text_->SetSelection(start, end);
  (void)text_->SetDrawEnabled(drawing);
  return result;
}

void CTextAsset::resetMemberState() const {
  if (member()) (void)member()->ResetMemberState();
}

void CTextAsset::notifySprites(int32_t code, void* data) const {
  if (member()) (void)member()->NotifySprites(code, data);
}

void CTextAsset::changed(uint32_t what) {
  markDirty(kAllImagesStale);
  noteChange(what);
  cachedMediaSize_ = -1;
}

int64_t CTextAsset::measureHeight(bool always) {
  if ((props_.boxType != 0 && !always) || !text_) return props_.rectBottom - props_.rectTop;
  const SteRect rect = box();
  (void)text_->SetRects(&rect, &rect);
  // Measured as drawn: kerning, anti-aliasing and hinting set since the last drawing move the letters.
  (void)applyRenderOptions();
  int64_t start = 0;
  int64_t end = 0;
  (void)text_->GetSelectionBytes(start, end);
  SteRect first;
  SteRect last;
  // Unscrolled, so that the text's top is the box's. The first character stands below that top when its paragraph
  // has room above it or it lies in a table's cell, and the height still takes that room in, or the box would cut
  // off as much of the last line.
  const bool measured =
      succeeded(text_->CharPosToLoc(0, 1, 1, first)) && succeeded(text_->CharPosToLoc(kPastTheEnd, 1, 1, last));
  // A box around the last paragraph ends below its last line, by its bottom line and the room inside it.
  int64_t boxBottom = 0;
  if (measured && succeeded(text_->GetBoxBottom(boxBottom))) last.bottom = std::max(last.bottom, boxBottom);
  (void)text_->SetSelectionBytes(start, end);
  return measured ? std::clamp<int64_t>(last.bottom - std::min(first.top, rect.top), 0, kTextMaxHeight)
                  : props_.rectBottom - props_.rectTop;
}

void CTextAsset::noteChunkEdit(bool inserted) {
  editScrolls_ = editScrolls_ || inserted;
  // A scrolling or fixed box shows where each edit scrolled it, and where the next one scrolls to depends on that:
  // it scrolls after every edit.
  if (props_.boxType != 0) {
    editPending_ = true;
    settleEdits();
    return;
  }
  if (std::exchange(editPending_, true)) return;
  // The host keeps the member's rectangle until told to ask again, and asking brings the height up to date.
  resetMemberState();
}

void CTextAsset::settleEdits() {
  if (!std::exchange(editPending_, false)) return;
  // A box that grows to its text does so before the view follows the insertion, so that it never scrolls.
  updateHeight(false);
  if (text_ && std::exchange(editScrolls_, false)) {
    (void)text_->ScrollToSelection();
    int64_t h = 0, v = 0, maxH = 0, maxV = 0;
    if (succeeded(text_->GetScrollValues(h, v, maxH, maxV))) props_.scrollTop = v;
  }
}

void CTextAsset::updateHeight(bool always) {
  const int64_t height = measureHeight(always);
  if (props_.boxType != 0) return followShrunkText();
  if (props_.rectBottom - props_.rectTop == height || !text_) return;
  props_.rectBottom = props_.rectTop + height;
  const SteRect rect = box();
  (void)text_->SetRects(&rect, &rect);
  resetMemberState();
}

// Text that an edit, a format or a width made shorter can leave a scrolling box beyond its end; the engine then
// shows the text's end, and the box's scrollTop must say so, as it says where a scroll stopped.
void CTextAsset::followShrunkText() {
  if (!text_ || props_.scrollTop <= 0) return;
  // How far the text scrolls is known once all of it is laid out.
  (void)measureHeight(true);
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  if (succeeded(text_->GetScrollValues(h, v, maxH, maxV))) props_.scrollTop = v;
}

void CTextAsset::setWidth(int64_t width) {
  props_.rectRight = props_.rectLeft + std::clamp(width, kTextMinWidth, kTextMaxWidth);
  if (text_) {
    const SteRect rect = box();
    (void)text_->SetRects(&rect, &rect);
  }
  props_.rectBottom = props_.rectTop + measureHeight(false);
  if (props_.boxType != 0) followShrunkText();
  resetMemberState();
}

ZunResult CTextAsset::Notify(int32_t code, void* data) {
  settleEdits();
  switch (code) {
    case kNoticeRectChanged:
      if (data) {
        const auto& rect = *static_cast<const GfxRect*>(data);
        props_.rectRight = std::clamp<int64_t>(int64_t{rect.right} - rect.left, kTextMinWidth, kTextMaxWidth);
        props_.rectBottom = std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, kTextMaxHeight);
        resetMemberState();
      }
      break;
    case kNoticeTextEdited:
      markDirty(kAllImagesStale);
      noteChange(kTextMediaChanged);
      cachedMediaSize_ = -1;
      break;
    case kNoticeSprites:
    case kNoticeSpritesFromCompanion: notifySprites(code, data); break;
    case kNoticeRenderImages:
      if (data) markDirty(kCompanionImageStale);
      if (copyImage_) (void)preRenderCopy(true, copyHasAlpha_);
      break;
    case kNoticeChanged:
      if (reinterpret_cast<uintptr_t>(data) & kChangeMarksImagesStale) markDirty(kAllImagesStale);
      noteChange(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
      cachedMediaSize_ = -1;
      break;
    case kNoticeKeepCompanionColour:
      if (data) keepCompanionColour_ = *static_cast<const int32_t*>(data) != 0;
      break;
    case kNoticeGetBoxType:
      if (data) {
        auto* words = static_cast<int64_t*>(data);
        words[0] = props_.boxType;
        words[1] = scrollBarWidth_;
      }
      break;
    case kNoticeSetBoxType:
      if (data) {
        const auto* words = static_cast<const int64_t*>(data);
        props_.boxType = words[0];
        scrollBarWidth_ = words[1];
        if (text_) (void)text_->SetFixedBox(props_.boxType != 0);
        if (props_.boxType == 0) updateHeight(false);
        resetMemberState();
      }
      break;
    default: break;
  }
  return kOk;
}

ZunResult CTextAsset::GetDefaultRect(GfxRect& rect) {
  settleEdits();
  SteRect box = this->box();
  if (props_.boxType == static_cast<int64_t>(TextBoxType::Scroll)) box.right += scrollBarWidth_;
  if (props_.centerRegPoint == 1) {
    props_.regPointV = (box.bottom - box.top) / 2;
    props_.regPointH = (box.right - box.left) / 2;
  }
  rect = {static_cast<int32_t>(box.left - props_.regPointH), static_cast<int32_t>(box.top - props_.regPointV),
          static_cast<int32_t>(box.right - props_.regPointH), static_cast<int32_t>(box.bottom - props_.regPointV)};
  return kOk;
}

// Text in no named font is drawn in the system's own; imported text may be so.
std::string CTextAsset::takeFailedImport(std::string_view name) {
  if (failedImport_.property != name) return {};
  failedImport_.property.clear();
  return std::exchange(failedImport_.words, {});
}

void CTextAsset::nameUnnamedFonts() {
  const auto shown = PlatformFont::any(kNewTextFontSize);
  if (text_ && shown) (void)text_->SubstituteFont("", shown->family());
}

ZunResult CTextAsset::InitNewMedia(uint32_t) {
  // A new text is drawn in the system's own font when it names none; it names that font, so that the member's
  // font property reads what is shown. Its text takes a record of that name, and the default record stays unnamed:
  // named too, it would be a second record of one font, the one that text copied and pasted back (as an undo does)
  // is matched to, where the page export writes no face.
  std::string font;
  bool uniform = false;
  if (text_ && succeeded(text_->GetFont(nullptr, font, uniform)) && font.empty()) {
    if (const auto shown = PlatformFont::any(kNewTextFontSize)) (void)text_->SetFont(nullptr, shown->family());
  }
  newContent_ = true;
  mediaLoaded_ = true;
  return kOk;
}

ZunResult CTextAsset::StreamOutMedia(IZunStream& stream) {
  settleEdits();
  if (!text_) return kErrNotAvailable;
  const auto memory = makeRef<CMemStream>();
  ZunResult result = memory->Open(StreamMode::Write, StreamSettings::Random);
  if (succeeded(result)) result = storing([&] { return text_->StreamOutNative(*memory); });
  const ZunResult closed = memory->Close();
  if (succeeded(result)) result = closed;
  if (failed(result)) return result;
  return writeWholeStream(stream, memory->handle()->bytes());
}

ZunResult CTextAsset::StreamInMedia(IZunStream* stream) {
  settleEdits();
  if (!stream) return kErrBadParam;
  if (!text_) return kOk;
  Bytes bytes;
  if (const ZunResult result = readWholeStream(*stream, bytes); failed(result)) return result;
  ByteSpan document = bytes;
  if (ByteReader(bytes).u32() == kMediaHeaderTag && bytes.size() >= kMediaHeaderSize)
    document = document.subspan(kMediaHeaderSize);

  const DrawingOff drawing(*text_);
  bool held = false;
  (void)text_->GetHoldFlag(held);
  (void)text_->SetHoldFlag(false);
  const auto memory = makeRef<CMemStream>(document);
  ZunResult result = memory->Open(StreamMode::Read, StreamSettings::Random);
  if (succeeded(result)) result = text_->StreamInNative(*memory);
  (void)memory->Close();
  noteTextReplaced();
  (void)text_->SetHoldFlag(held);
  mediaLoaded_ = true;
  cachedMediaSize_ = -1;
  if (failed(result)) return result;

  SteRect view;
  SteRect page;
  if (succeeded(text_->GetRects(view, page))) {
    // The stored document's page has grown to its text, and so may its view: a scrolling or fixed box keeps the
    // height that its properties were saved with.
    const int64_t kept = props_.rectBottom - props_.rectTop;
    props_.rectRight = std::clamp(page.right - page.left, kTextMinWidth, kTextMaxWidth);
    props_.rectBottom = std::clamp<int64_t>(props_.boxType != 0 ? kept : page.bottom - page.top, 0, kTextMaxHeight);
    props_.rectTop = props_.rectLeft = 0;
  }
  const SteRect rect = box();
  (void)text_->SetRects(&rect, &rect);
  int64_t start = 0;
  int64_t end = 0;
  int64_t length = 0;
  if (succeeded(text_->GetSelectionBytes(start, end)) && start != end && succeeded(text_->GetByteLength(length)))
    (void)text_->SetSelectionBytes(length, length);
  int64_t h = 0;
  int64_t v = 0;
  int64_t maxH = 0;
  int64_t maxV = 0;
  if (succeeded(text_->GetScrollValues(h, v, maxH, maxV))) props_.scrollTop = v;
  (void)text_->ScrollTo(0, props_.boxType != 0 ? props_.scrollTop : 0, false);
  rebuildImages();
  newContent_ = false;
  if (props_.preRender != 0 && !imageHoldTaken_) {
    imageHoldTaken_ = true;
    addImageHold();
    (void)preRenderCopy(true);
  }
  return companion_ ? companion_->afterMediaLoaded() : kOk;
}

ZunResult CTextAsset::FreeMedia() {
  settleEdits();
  if (text_) {
    const DrawingOff drawing(*text_);
    (void)text_->SetText("");
    noteTextReplaced();
  }
  if (std::exchange(imageHoldTaken_, false)) dropImageHold();
  freeImages();
  mediaLoaded_ = false;
  return kOk;
}

ZunResult CTextAsset::GetMediaSize(int64_t& size) {
  settleEdits();
  if (cachedMediaSize_ != -1) return size = cachedMediaSize_, kOk;
  size = 0;
  if (text_) {
    if (const ZunResult result = text_->GetStreamOutSize(size); failed(result)) return result;
  }
  constexpr int64_t kCopyImagePixelSize = 4;
  size += int64_t{copyWidth_} * copyHeight_ * kCopyImagePixelSize;
  cachedMediaSize_ = size;
  return kOk;
}

ZunResult CTextAsset::GetStreamOutMediaSize(int64_t& size) {
  settleEdits();
  if (props_.saveBitmap == 1) return size = kUnknownMediaSize, kOk;
  if (!text_) return size = 0, kOk;
  const SteRect rect = box();
  (void)text_->SetRects(&rect, &rect);
  return storing([&] { return text_->GetStreamOutSize(size); });
}

ZunResult CTextAsset::storing(const std::function<ZunResult()>& write) {
  return editingSprite_ ? editingSprite_->withoutComposition(write) : write();
}

ZunResult CTextAsset::GetPropsSize(int64_t& size) {
  size = static_cast<int64_t>(sizeof(*this)) + TextBuddy::kPropsSize;
  return kOk;
}

Bytes CTextAsset::saveProps() {
  settleEdits();
  Bytes bytes = txt_WriteProps(props_);
  const Bytes companion = txt_WriteBuddyRecord(companion_ ? companion_->recordToStore() : TextBuddyRecord{});
  bytes.insert(bytes.end(), companion.begin(), companion.end());
  return bytes;
}

ZunResult CTextAsset::loadProps(ByteSpan bytes) {
  const size_t read = txt_ReadProps(bytes, bytes.size(), props_);
  TextBuddyRecord record;
  if (companion_ && txt_ReadBuddyRecord(bytes.subspan(read), record)) companion_->setRecord(record);
  if (hypertext_) (void)hypertext_->SetUseHypertextStyles(props_.useHypertextStyles != 0);
  if (text_) {
    const SteRect rect = box();
    (void)text_->SetRects(&rect, &rect);
    (void)text_->SetFixedBox(props_.boxType != 0);
  }
  return kOk;
}

ZunResult CTextAsset::GetStreamOutPropsSize(int64_t& size) {
  size = static_cast<int64_t>(kTextPropsSize + kBuddyRecordSize);
  return kOk;
}

ZunResult CTextAsset::Close() {
  editPending_ = editScrolls_ = false;
  freeImages();
  if (companion_) companion_->reset();
  if (hypertext_) (void)hypertext_->SetHyperlinkCallback(nullptr);
  text_ = nullptr;
  paragraph_ = nullptr;
  hypertext_ = nullptr;
  lineNumbers_ = nullptr;
  return kOk;
}

ZunResult CTextAsset::NewSpriteActor(Ref<IZunUnknown>& actor) {
  settleEdits();
  if (!text_ || !companion_) return actor = nullptr, kOk;
  actor = companion_->makeOuterActor();
  return kOk;
}

// A file from the network is read once it has all arrived, while the player waits as it does for a linked member's
// media; a transfer that fails, cut short or reset, fails the import with its own error.
ZunResult CTextAsset::awaitArrival(IZunStream& stream) {
  const auto arriving = query<IZunStream2>(Ref<IZunStream>(&stream));
  if (!arriving) return kOk;
  bool arrived = false;
  const auto check = [&] { return strm_ReadAheadStatus(*arriving, arrived); };
  ZunResult result = check();
  if (failed(result) || arrived) return result;
  const auto idle = query<IZunVtIdle>(callback());
  ZunResult waited = kErrDataNotAvailable;
  if (idle && idle->BeginWait(nullptr, nullptr)) {
    while (succeeded(result = check()) && !arrived && idle->StepWait()) {
    }
    waited = idle->EndWait(kOk);
  }
  // The transfer may have ended with the wait.
  if (succeeded(result) && !arrived) result = check();
  if (failed(result) || arrived) return result;
  return failed(waited) ? waited : kErrDataNotAvailable;
}

namespace {

// A file named as a page is read as one when it holds tags, also where no tag says it is a page, as converters write a
// page's body alone.
TextUnmarkedSource unmarkedSourceOf(std::string extension) {
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "htm" || extension == "html" ? TextUnmarkedSource::HtmlWhenTagged : TextUnmarkedSource::Plain;
}

}  // namespace

ZunResult CTextAsset::ImportFromStream(IZunStream& stream) { return importFrom(stream, TextUnmarkedSource::Plain); }

ZunResult CTextAsset::ImportFromNamedStream(IZunStream& stream, std::string_view extension) {
  return importFrom(stream, unmarkedSourceOf(std::string(extension)));
}

ZunResult CTextAsset::importFrom(IZunStream& stream, TextUnmarkedSource unmarked) {
  settleEdits();
  if (!text_) return kErrNotAvailable;
  {
    const DrawingOff drawing(*text_);
    if (const ZunResult opened = stream.Open(StreamMode::Read, StreamSettings::Random); failed(opened)) return opened;
    if (const ZunResult arrived = awaitArrival(stream); failed(arrived)) {
      (void)stream.Close();
      return arrived;
    }
    const ZunResult result = text_->Import(stream, unmarked);
    (void)stream.Close();
    noteTextReplaced();
    if (failed(result)) return result;
  }
  nameUnnamedFonts();
  // The member takes the box that the imported text fills.
  SteRect view;
  SteRect page;
  if (succeeded(text_->GetRects(view, page))) {
    props_.rectRight = std::clamp(page.right - page.left, kTextMinWidth, kTextMaxWidth);
    props_.rectBottom = std::clamp<int64_t>(page.bottom - page.top, 0, kTextMaxHeight);
    props_.rectTop = props_.rectLeft = 0;
  }
  mediaLoaded_ = true;
  updateHeight(false);
  // A text taller than the stage scrolls in a box a little shorter than the stage.
  Ref<IZunVtMovie> movie;
  Ref<IZunMmGC> stage;
  GfxRect bounds;
  const auto player = query<IZunVtPlayer>(callback());
  if (player && succeeded(player->GetActiveMovie(movie)) && movie && succeeded(movie->GetStageGC(stage)) && stage &&
      succeeded(stage->GetBounds(bounds)) && bounds.height() < props_.rectBottom - props_.rectTop) {
    props_.rectBottom = props_.rectTop + std::max<int64_t>(bounds.height() - kStageMargin, 0);
    props_.boxType = static_cast<int64_t>(TextBoxType::Scroll);
    (void)text_->SetFixedBox(true);
    const SteRect rect = box();
    (void)text_->SetRects(&rect, &rect);
  }
  rebuildImages();
  resetMemberState();
  newContent_ = false;
  changed(kTextBothChanged);
  return kOk;
}

ZunResult CTextAsset::ImportFromFile(IZunPathName& path) {
  Ref<IZunStream2> stream;
  if (const ZunResult result = newStreamForPath(callback(), path, stream); failed(result)) return result;
  return stream ? importFrom(*stream, unmarkedSourceOf(path.GetExtension())) : kErrNotAvailable;
}

}  // namespace ruvi
