// A recording layer with a chosen size limit, and an image source that hands out a map of the size asked for
// (its own size when none is asked), without fitting it to the layer.
#pragma once

#include <gtest/gtest.h>

#include "3d/render/recording/recording_layer.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi {

class PlainSource final : public QLXTextureChild, public QLXTextureMapSrc {
 public:
  PlainSource(uint32_t width, uint32_t height, uint32_t format) : width_(width), height_(height), format_(format) {
    map_->Allocate(width, height, format);
    uint8_t* pixels = nullptr;
    uint32_t size = 0;
    map_->GetPixels(&pixels);
    map_->GetSize(&size);
    for (uint32_t i = 0; i < size; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  }
  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2*) override {
    ++fetches;
    const uint32_t w = *width ? *width : width_, h = *height ? *height : height_;
    if (!map_->IsSame(w, h, format_)) map_->Resize(w, h, format_);
    *width = w;
    *height = h;
    *format = format_;
    if (map) *map = map_;
    return qlx::kOk;
  }
  int32_t IsImageChanged(QLXRenderLayer2*) override { return 0; }

  Ref<QLXTextureMap> map_ = CQLXTextureMap::Create();
  int fetches = 0;

 private:
  uint32_t width_, height_, format_;
};

inline Ref<CQLXRecordingRenderLayer> recordingLayer(int32_t maxTextureSize = 2048) {
  CQLXRecordingRenderLayer::Options options;
  options.limits.maxTextureSize = maxTextureSize;
  auto layer = CQLXRecordingRenderLayer::Create(options);
  QLXRenderLayerInit init;
  EXPECT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  layer->clearCalls();
  return layer;
}

template <class T>
QLXRESULT setWord(QLXAttributes& object, int32_t key, T value) {
  return object.SetAttribute(key, sizeof(T), &value);
}
template <class T>
T getWord(QLXAttributes& object, int32_t key) {
  T value{};
  EXPECT_EQ(object.GetAttribute(key, sizeof(T), &value), qlx::kOk) << "key " << key;
  return value;
}

}  // namespace ruvi
