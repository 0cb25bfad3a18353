// Graphics contexts, and copies between them.

#include "graphics/port/port_draw_context.h"
#include "graphics/port/window_port.h"
#include "host/graphics/draw_targets.h"
#include "host/support/host_classes.h"
#include "interfaces/host/results.h"
#include "platform/window/window.h"
#include "registry/module.h"

namespace ruvi {
namespace {

// Modules count blend towards transparency, from 0 for opaque to 255 for invisible, which is the
// reverse of blendLevel.
constexpr int kTransparentBlend = 255;

// By the numbers of the score. Any other is Copy.
constexpr std::pair<int32_t, Ink> kInks[] = {
    {1, Ink::Transparent},    {2, Ink::Reverse},    {3, Ink::Ghost},        {4, Ink::NotCopy},
    {5, Ink::NotTransparent}, {6, Ink::NotReverse}, {7, Ink::NotGhost},     {32, Ink::Blend},
    {33, Ink::AddPin},        {34, Ink::Add},       {35, Ink::SubtractPin}, {36, Ink::BackgroundTransparent},
    {37, Ink::Lightest},      {38, Ink::Subtract},  {39, Ink::Darkest},     {40, Ink::Lighten},
    {41, Ink::Darken},
};

ColorRecord colorOf(const InkColor& color) {
  if (const auto* rgb = std::get_if<RgbTriple>(&color)) return ColorRecord::fromRgb(rgb->red, rgb->green, rgb->blue);
  return ColorRecord::fromIndex(std::get<uint8_t>(color));
}

// Translates a module's ink, blend and colours into the options that the copy routines take. The
// order matters: the ink is looked up first, the blend may then change it, and the final ink
// decides where the colours go.
CopyOptions optionsFor(const BlitInk& given) {
  CopyOptions options;
  InkParams& params = options.ink;
  for (const auto& [code, ink] : kInks) {
    if (code == given.code) params.ink = ink;
  }
  // Multiplied before dividing, to keep precision in whole numbers. A blend of 0 gives
  // kOpaqueBlend, 255 gives 0, and 51 gives 204/255, four fifths of kOpaqueBlend, rounded down.
  if (given.useBlend) params.blendLevel = (kTransparentBlend - given.blend) * kOpaqueBlend / kTransparentBlend;
  // Copy and BackgroundTransparent are swapped for their blending forms when the level is below
  // opaque. Code 36 with a blend of 128 thus becomes BlendBackgroundTransparent, while code 37
  // stays Lightest and just carries the level.
  if (params.blendLevel != kOpaqueBlend) {
    if (params.ink == Ink::Copy) params.ink = Ink::Blend;
    if (params.ink == Ink::BackgroundTransparent) params.ink = Ink::BlendBackgroundTransparent;
  }
  params.keyColor = colorOf(given.backColor);
  // Lighten and Darken, codes 40 and 41, take the two colours as tint and offset. The copy's own
  // fore and back colours then keep their defaults.
  if (params.ink == Ink::Lighten || params.ink == Ink::Darken) {
    params.tintColor = colorOf(given.backColor);
    params.offsetColor = colorOf(given.foreColor);
  } else {
    options.colors = {colorOf(given.foreColor), colorOf(given.backColor)};
  }
  return options;
}

GfxQuad widened(const BlitQuad& quad) {
  GfxQuad wide;
  std::ranges::transform(quad, wide.begin(), [](BlitPoint p) { return GfxPointD{p.x, p.y}; });
  return wide;
}

PortDrawContext bareContextOf(const DrawTarget& target) {
  // The port's own context goes before the one in the target, which is used for a surface that has
  // no port.
  return {PortDrawContext::Kind::Bare, nullptr, target.port ? &target.port->context() : target.context};
}

// The pixels of a module's own surface stay where they are for the whole copy, so a port over them needs no owner.
struct BorrowedPixels final : RefCounted {};

// A port over a module's own pixels, so that a copy from or into them takes the ink, the blend, the colours and the
// quad as a copy between ports does; null where they are not 32-bit rows one after another, which a pixmap cannot
// lie over.
Ref<GfxPort> portOver(const DrawContext* context) {
  constexpr int kDepth = 32;
  constexpr ptrdiff_t kPixelBytes = 4;
  const Surface surface = context ? context->surface() : Surface{};
  // The stride must match the width exactly: 100 pixels need 400 bytes. Rows with padding, or
  // stored bottom up with a negative stride, are refused, and so is a surface with alpha.
  if (surface.depth != kDepth || surface.hasAlpha || surface.stride != surface.width * kPixelBytes) return nullptr;
  Ref<Pixmap> pixels =
      pix_NewPixmapOver(kFormatRgb32, surface.width, surface.height, surface.topRow, makeRef<BorrowedPixels>());
  return pixels ? makeRef<GfxPort>(std::move(pixels)) : nullptr;
}

bool copyBetween(const DrawTarget& source, const DrawTarget& target, const GfxRect& from, const GfxRect& to,
                 const GfxQuad* quad, const CopyOptions& options) {
  // These references own the temporary ports that the raw pointers below may point to, so they
  // have to last until the copy is done.
  const Ref<GfxPort> ownSource = source.port ? nullptr : portOver(source.context);
  const Ref<GfxPort> ownTarget = target.port ? nullptr : portOver(target.context);
  GfxPort* const sourcePort = source.port ? source.port : ownSource.get();
  GfxPort* const targetPort = target.port ? target.port : ownTarget.get();
  // One side without a port is enough to send both through the context copy, with the same quad
  // and options.
  if (!sourcePort || !targetPort) {
    return gfx_CopyBetweenDrawContexts(bareContextOf(source), bareContextOf(target), nullptr, from, to, quad, options);
  }
  // The clip is narrowed on the next line, so the port's state is put under this scope first;
  // otherwise later drawing into the port would stay confined to this rectangle.
  const PortStateScope state(*targetPort);
  // A false answer means that there is nothing to draw, which counts as a finished copy and not as
  // an error.
  if (!gfx_ClipPortToRect(*targetPort, to)) return true;
  return quad ? gfx_CopyBitsToQuad(*targetPort, *quad, *sourcePort, from, options)
              : gfx_CopyBits(*targetPort, to, *sourcePort, from, options);
}

// Wraps one DrawTarget. IZunMmGCRef is how a context reaches the target of another, as
// BlitWithMask does for its source and mask. An object made through createGraphicsContext has a
// default target until SetDrawTarget gives it one.
class GraphicsContextObject final : public HostComponent<IZunMmGC, IZunMmGC2, IZunMmGCRef> {
 public:
  ZunResult GetBounds(GfxRect& bounds) override {
    // A view reports the bounds recorded when its target was made; a bitmap is measured from its
    // surface at each call and starts at 0, 0. Other kinds have no bounds to give.
    if (target_.kind == SurfaceKind::View) return bounds = target_.viewBounds, kOk;
    if (target_.kind != SurfaceKind::Bitmap || !target_.context) return kErrBadSurface;
    bounds = {0, 0, target_.context->surface().width, target_.context->surface().height};
    return kOk;
  }
  DrawTarget GetSurface() override { return target_; }
  ZunResult SetSurface(const DrawTarget& surface) override {
    if (!(target_.flags & kTargetIsReplaceable)) return kErrSurfaceFixed;
    target_ = surface;
    // The new surface brings its own flags, so the mark is set again; without it this replacement
    // could be the last.
    target_.flags = kTargetIsReplaceable;
    return kOk;
  }

  ZunResult Blit(const GfxRect& destination, IZunMmGC& source, const GfxRect& sourceRect, const BlitInk& ink) override {
    return BlitWithMask(destination, source, sourceRect, ink, nullptr, nullptr);
  }
  ZunResult BlitWithMask(const GfxRect& destination, IZunMmGC& source, const GfxRect& sourceRect, const BlitInk& ink,
                         const BlitQuad* quad, IZunMmGC* mask) override {
    // A source that does not offer IZunMmGCRef has no target to read from, so the copy is refused
    // before anything is drawn.
    const auto from = query<IZunMmGCRef>(source);
    if (!from) return kErrNoInterface;
    CopyOptions options = optionsFor(ink);
    // A mask counts only if it is a context with a port behind it. Otherwise the copy goes ahead
    // unmasked, without an error.
    if (const auto through = query<IZunMmGCRef>(mask); through && through->GetDrawTarget().port) {
      options.mask = through->GetDrawTarget().port->pixmap();
    }
    const GfxQuad corners = quad ? widened(*quad) : GfxQuad();
    auto* window = static_cast<Window*>(target_.view);
    // The window's picture may still be read by the screen, or have moved.
    if (ui_IsLiveWindow(window)) win_GetDrawPort(*window);
    if (!copyBetween(from->GetDrawTarget(), target_, sourceRect, destination, quad ? &corners : nullptr, options))
      return kErrInternal;
    // The destination is passed on as the changed area; a copy between ports was clipped to this
    // same rectangle.
    if (ui_IsLiveWindow(window)) win_ReleaseDrawPort(*window, destination);
    return kOk;
  }

  const DrawTarget& GetDrawTarget() override { return target_; }
  void SetDrawTarget(const DrawTarget& target) override { target_ = target; }
  // Resetting the target also drops its owner reference, so the port can go while the context
  // object lives on.
  void ReleaseDrawTarget() override { target_ = {}; }

 private:
  DrawTarget target_;
};

}  // namespace

ZunResult createGraphicsContext(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<GraphicsContextObject>(callback, object);
}

Ref<IZunMmGC> host_NewGraphicsContext(const DrawTarget& target) {
  const auto context = makeRef<GraphicsContextObject>();
  context->SetDrawTarget(target);
  return context;
}

}  // namespace ruvi
