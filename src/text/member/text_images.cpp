// The pre-rendered image of a text member and the pictures that scripts ask of it. The member's sprites copy the
// image to the stage with their inks, so that drawing an unchanged sprite lays nothing out; every change marks it
// stale and the next draw renders it again.
#include <algorithm>
#include <cmath>

#include "graphics/codecs/dib.h"
#include "graphics/pixmap/pixmap.h"
#include "graphics/port/port.h"
#include "interfaces/host/rich_values.h"
#include "platform/drawing/draw_context.h"
#include "platform/window/display.h"
#include "text/member/text_asset.h"

namespace ruvi {

namespace {

// Draw flags of IZunText::Draw: the background is filled, or left clear.
constexpr int32_t kDrawFilled = 0;
constexpr int32_t kDrawClear = 1;

int32_t scaled(int64_t length) { return static_cast<int32_t>(std::trunc(double(length) * ui_GetScreenScale())); }

void fillWith(GfxPort& port, const TextRgb& rgb, int32_t width, int32_t height) {
  DrawContext& context = port.context();
  context.saveState();
  context.state().fill = Paint::solid(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
  context.fillShape({ShapeKind::Rectangle, 0, 0, double(width), double(height)});
  context.restoreState();
}

// A port of its own over a new pixmap, as a graphics context that keeps the port alive. Drawing leaves the colours
// of a pixmap with alpha multiplied by it.
Ref<IZunMmGC> newImage(IZunMmUtils& utils, PixelFormat format, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const Ref<Pixmap> pixmap = pix_NewPixmap(format, nullptr, width, height);
  if (pixmap) pixmap->premultiplied = pixmap->hasAlpha();
  const Ref<GfxPort> port = pixmap ? gfx_NewPort() : nullptr;
  if (!port || !gfx_SetPortPixmap(*port, pixmap)) return nullptr;
  Ref<IZunMmGC> context;
  if (failed(utils.NewGC({.kind = SurfaceKind::Port, .port = port.get(), .owner = port}, context))) return nullptr;
  return context;
}

}  // namespace

void CTextAsset::dropImageHold() {
  if (imageHolds_ > 0 && --imageHolds_ == 0) freeImages();
}

void CTextAsset::freeImages() {
  // The engine draws into the image while it is bound there; it must not keep a freed one.
  if (text_ && copyImage_) (void)text_->SetGraphicsContext(nullptr);
  copyImage_ = nullptr;
  copyWidth_ = copyHeight_ = 0;
}

// Images that existed are made again at the member's present size.
void CTextAsset::rebuildImages() {
  const bool hadCopy = copyImage_ != nullptr;
  freeImages();
  markDirty(kAllImagesStale);
  if (hadCopy) (void)preRenderCopy(selectionInactive_, copyHasAlpha_);
}

IZunMmGC* CTextAsset::preRenderCopy(bool inactive, bool withAlpha) {
  settleEdits();
  if (!text_) return nullptr;
  updateHeight(false);
  const SteRect box = this->box();
  const int32_t width = scaled(box.right - box.left);
  const int32_t height = scaled(box.bottom - box.top);
  if (copyImage_ && (width != copyWidth_ || height != copyHeight_ || withAlpha != copyHasAlpha_)) freeImages();
  if (!copyImage_) {
    copyImage_ = newImage(utils(), withAlpha ? kFormatArgb32 : kFormatRgb32, width, height);
    if (!copyImage_) return nullptr;
    copyWidth_ = width;
    copyHeight_ = height;
    copyHasAlpha_ = withAlpha;
    dirtyImages_ |= kCopyImageStale;
  }
  if (dirtyImages_ != 0 || selectionInactive_ != inactive) {
    dirtyImages_ |= kCopyImageStale;
    renderImages(inactive);
  }
  return copyImage_.get();
}

void CTextAsset::renderImages(bool inactive) {
  if (copyImage_ && text_ && (dirtyImages_ & kCopyImageStale)) {
    GfxPort& port = *copyImage_->GetSurface().port;
    if (copyHasAlpha_) {
      // Clear, so that the edges of the letters keep their coverage and show what lies beneath.
      if (Pixmap* pixels = port.pixmap()) {
        std::fill_n(pixels->base, pixels->byteSize(), uint8_t{0});
        pixels->premultiplied = true;
      }
    } else {
      TextRgb back{255, 255, 255};
      (void)text_->GetBackColor(back);
      fillWith(port, back, copyWidth_, copyHeight_);
    }
    if (succeeded(bindTarget(*copyImage_, box()))) {
      bool drawing = false;
      (void)text_->GetDrawEnabled(drawing);
      (void)text_->SetDrawEnabled(true);
      (void)(inactive ? text_->Deactivate(0) : text_->Activate(0));
      (void)text_->Draw(nullptr, copyHasAlpha_ ? kDrawClear : kDrawFilled);
      (void)text_->SetDrawEnabled(drawing);
    }
    // The drawn colours are divided by their alpha again: inks such as reverse work on a colour, and only the
    // letters' own colour gives the right one; the blitter then lays the result over the stage by its coverage.
    if (Pixmap* pixels = port.pixmap(); pixels && copyHasAlpha_) pix_Unpremultiply(*pixels);
  }
  dirtyImages_ = 0;
  selectionInactive_ = inactive;
}

// This platform has no pictures of its own, so a picture is a BMP file, as a bitmap's is.
ZunResult CTextAsset::makePicture(int depth, ScriptValue& value) {
  settleEdits();
  if (const ZunResult result = ensureLoaded(); failed(result)) return result;
  if (!text_) return kErrNotAvailable;
  const int32_t width = static_cast<int32_t>(props_.rectRight - props_.rectLeft);
  const auto height = static_cast<int32_t>(measureHeight(true));
  const PixelFormat format{depth, 0};
  const Ref<IZunMmGC> image = newImage(utils(), format, width, height);
  if (!image) return kErrOutOfMemory;
  GfxPort& port = *image->GetSurface().port;
  TextRgb back{255, 255, 255};
  // The alpha picture is the text's coverage: dark text on white.
  if (depth != 8) (void)text_->GetBackColor(back);
  fillWith(port, back, width, height);
  SteRect rect = box();
  rect.bottom = rect.top + height;
  if (succeeded(bindTarget(*image, rect))) {
    bool drawing = false;
    (void)text_->GetDrawEnabled(drawing);
    (void)text_->SetDrawEnabled(true);
    (void)text_->Deactivate(0);
    (void)text_->Draw(nullptr, kDrawFilled);
    (void)text_->SetDrawEnabled(drawing);
  }
  (void)text_->SetGraphicsContext(copyImage_.get());
  const Pixmap* pixmap = port.pixmap();
  // The alpha picture's pixels are levels of grey, from black at 0 to white.
  Ref<ColorTable> levels = pixmap ? pixmap->colorTable : nullptr;
  if (pixmap && pixmap->isIndexed() && !levels && (levels = clr_NewGreyRamp(1 << pixmap->depth))) {
    clr_ReverseEntries(*levels);
  }
  Bytes file = pixmap ? img_WriteDib(*pixmap, levels.get()) : Bytes{};
  if (file.empty()) return kErrOutOfMemory;
  const auto pictures = query<IZunMmMediaValue>(callback());
  if (!pictures) return kErrNotAvailable;
  return pictures->PictureToValue(makeRef<MemHandle>(std::move(file)), value);
}

}  // namespace ruvi
