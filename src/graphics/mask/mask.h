// Masks are 1-bit pixmaps whose set pixels are opaque. This makes them from images, and answers the pixel-accurate
// sprite tests on them. Every test is false for a null mask or a deeper pixmap.
#pragma once

#include <optional>

#include "graphics/geometry/quad.h"
#include "graphics/port/port.h"

namespace ruvi {

enum class MaskKind {
  Copy = 0,   // The pixels as they are, at their own depth (1, 2, 4, 8 or 32).
  Keyed = 1,  // Set where a pixel differs from the key.
  Matte = 3,  // Clear only where key pixels reach the image's border.
};

// Pixels whose alpha is below the threshold count as the key.
Ref<Pixmap> pix_NewMaskFromPort(const GfxPort& port, MaskKind kind, std::optional<ColorRecord> key = {},
                                int alphaThreshold = 0);

bool pix_MaskPixel(const Pixmap* mask, int x, int y);
// The rectangle is cut to the mask first; an empty cut gives false.
bool pix_MaskAnyInRect(const Pixmap* mask, const GfxRect& rect);
bool pix_MaskAllInRect(const Pixmap* mask, const GfxRect& rect);

// Two masks, each drawn from its source rectangle into its destination rectangle. "Within": all of B lies on A.
bool pix_MasksIntersect(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                        const GfxRect& dstB);
bool pix_MaskWithin(const Pixmap* a, const Pixmap* b, const GfxRect& srcA, const GfxRect& srcB, const GfxRect& dstA,
                    const GfxRect& dstB);

// How a mask is drawn onto its quadrilateral: through the resampler, or, where the quadrilateral is an upright
// rectangle, by a scaled copy of the whole mask into it, each pixel showing the first mask pixel of the group that it
// stands for.
enum class MaskDrawing { Mapped, Upright };

// Masks drawn onto quadrilaterals.
bool pix_MasksIntersectMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB,
                              MaskDrawing drawA = MaskDrawing::Mapped, MaskDrawing drawB = MaskDrawing::Mapped);
bool pix_MaskWithinMapped(const Pixmap* a, const Pixmap* b, const GfxQuad& quadA, const GfxQuad& quadB,
                          MaskDrawing drawA = MaskDrawing::Mapped, MaskDrawing drawB = MaskDrawing::Mapped);
bool pix_MaskPixelMapped(const Pixmap* mask, const GfxQuad& quad, int x, int y);
bool pix_MaskAnyInQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area,
                       MaskDrawing drawing = MaskDrawing::Mapped);
bool pix_MaskCoversQuad(const Pixmap* mask, const GfxQuad& maskQuad, const GfxQuad& area,
                        MaskDrawing drawing = MaskDrawing::Mapped);

}  // namespace ruvi
