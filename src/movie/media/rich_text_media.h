// Rich-text members are laid out by the authoring tool. The player shows the image that it rendered, answers its plain
// text, and keeps its document only to write it back.
#pragma once

#include <array>

#include "graphics/pixmap/pixmap.h"
#include "movie/records/member_record.h"

namespace ruvi {

struct StageContext;

struct RichTextData {
  enum Chunk { kDocument, kPlainText, kImage, kChunkCount };

  GfxRect textRect{0, 0, 360, 20};  // of the whole text
  GfxRect boxRect{0, 0, 360, 20};
  uint8_t antialias = 1;
  uint8_t scrolling = 0;  // 1: it has a scroll box
  int32_t scrollTop = 0;
  int32_t lineStep = 12;
  int32_t pageHeight = 20;
  ColorRecord foreColor = kBlackColor;
  ColorRecord backColor = kWhiteColor;

  std::array<Bytes, kChunkCount> chunks;
  int32_t imageWidth = 360;
  int32_t imageHeight = 20;
  int32_t imageDepth = 4;

  // For pix_DrawPixelData.
  ByteSpan image() const { return chunks[kImage]; }
};

// In the stage's pixel format. The member must be loaded.
Ref<Pixmap> mbr_RenderRichTextImage(StageContext& stage, MemberRecord& member);

}  // namespace ruvi
