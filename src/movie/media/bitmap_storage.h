// How a bitmap member is stored (docs/movie-format.md), and where its pixels come from.
#pragma once

#include "graphics/codecs/image_io.h"
#include "movie/member/media_message.h"

namespace ruvi {

// An image that has a mask becomes one with alpha.
void takeDecodedImage(MemberRecord& member, const DecodedImage& image);

bool readBitmapTypeData(MediaMessage& message);
bool writeBitmapTypeData(MediaMessage& message);
bool readBitmapChunk(MediaMessage& message);
bool writeBitmapChunk(MediaMessage& message);
// From the linked file, the bitmap bits or the shared media data. Without any of them the image is empty.
bool loadBitmap(StageContext* stage, MemberRecord& member);

}  // namespace ruvi
