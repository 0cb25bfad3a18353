#include "3d/worldfile/blocks/texture_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/core.h>

#include "3d/base/blocks/block_types.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/pvrtc.h"
#include "3d/render/textures/texture_manager.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

namespace {

constexpr uint32_t kPalette = uint32_t(QLXPaletteType::Textures);
constexpr uint8_t kDeclarationKind = 7;
// Pixels of red, green, blue and alpha bytes, and of red, green and blue alone.
constexpr uint8_t kRgbFormat = 3;
constexpr uint32_t kRgbaBytes = 4, kRgbBytes = 3;

bool knownKind(uint8_t kind) { return (kind >= 1 && kind <= 5) || kind == kDeclarationKind; }

bool queueDone(QLXRESULT result) { return result == qlx::kLastBlock || result == qlx::kQueueEmpty; }

template <class T>
T attribute(QLXTextureObject& texture, int32_t key) {
  T value{};
  texture.GetAttribute(key, sizeof value, &value);
  return value;
}

// Whether the texture shows the picture that its blocks bring, at that picture's size: a render target, a cube map or
// a PVR texture has a size of its own. Asked of the texture itself, since reading its attributes would decode what
// its source holds so far.
bool showsItsBlocks(QLXTextureObject& texture) {
  const auto* own = dynamic_cast<const CQLXTextureObject*>(&texture);
  return !texture.HasPVRData() && !(own && (own->isRenderTarget() || own->isCube()));
}

// The first image of the texture, as its attribute table.
Ref<QLXAttributes> firstImage(QLXTextureObject& texture) {
  Ref<QLXTextureChild> image;
  texture.GetImageSource(0, &image);
  return qlxQuery<QLXAttributes>(image);
}

// A texture of PVR levels keeps no image that blocks carry: the level it shows goes into the file as the pixels it
// stands for, through an image source of its own, so that the world read back shows the same picture. Its format has
// no alpha, so the texture never makes its model see-through: the picture goes without the alpha that its blocks
// decode to, which would read back as a see-through texture where this one drew opaque. None for any other texture.
// A size that no level has, after scaleUp or halving below the smallest, is named in `leftOut`.
QLXRESULT pvrImageEncoder(QLXTextureObject& texture, const std::string& name, QLXCoreServices& services,
                          Ref<QLXEncoder>* out, std::vector<std::string>& leftOut) {
  const auto* object = dynamic_cast<CQLXTextureObject*>(&texture);
  const PVRTextureInfo* pvr = object ? object->pvr() : nullptr;
  if (!pvr || pvr->levels.empty()) return qlx::kOk;
  const uint32_t shownWidth = attribute<uint32_t>(texture, texture_key::kWidth);
  const uint32_t shownHeight = attribute<uint32_t>(texture, texture_key::kHeight);
  const PVRLevel level = ChoosePVRLevel(*pvr, shownWidth, shownHeight);
  const uint32_t width = level.width, height = level.height;
  const bool twoBits = attribute<uint32_t>(texture, texture_key::kFormat) == kPvrtc2Bits;
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels == 0 || pixels > UINT32_MAX / kRgbaBytes) return qlx::kOutOfRange;
  std::vector<uint8_t> rgba(pixels * kRgbaBytes);
  const uint64_t levelSize = PvrtcLevelSize(width, height, twoBits);
  if (QLXRESULT decoded = DecodePvrtc(pvr->levels[level.index].get(), levelSize, width, height, twoBits, rgba.data());
      qlxFailed(decoded)) {
    return decoded;
  }
  // PVRTC data runs from the picture's top row, a texture image from its bottom one.
  std::vector<uint8_t> rgb(pixels * kRgbBytes);
  for (size_t row = 0; row < height; ++row) {
    const uint8_t* from = rgba.data() + (height - 1 - row) * size_t{width} * kRgbaBytes;
    uint8_t* to = rgb.data() + row * size_t{width} * kRgbBytes;
    for (size_t x = 0; x < width; ++x, from += kRgbaBytes, to += kRgbBytes) std::copy_n(from, kRgbBytes, to);
  }
  if (width != shownWidth || height != shownHeight) {
    leftOut.push_back(fmt::format("the size {} by {} of texture \"{}\" (it comes back {} by {}, as its picture)",
                                  shownWidth, shownHeight, name, width, height));
  }
  const auto source = makeRef<CQLXCompressedTextureSource>();
  QLXRESULT result = source->InitializeDecoder(&services);
  QLXImageDescription description;
  description.name = name;
  description.width = width;
  description.height = height;
  description.byteCount = static_cast<uint32_t>(rgb.size());
  description.format = kRgbFormat;
  if (qlxSucceeded(result)) result = source->SetImageData(&description, rgb.data());
  if (qlxSucceeded(result)) result = source->Encode();
  if (qlxSucceeded(result)) *out = Ref<QLXEncoder>(source.get());
  return result;
}

}  // namespace

QLXRESULT CQLXTextureLoader::QueueBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  uint32_t type = 0;
  block->GetBlockType(&type);
  if (type == block::kTextureOptions) {
    options_.emplace_back(block);
  } else if (type == block::kTextureDeclaration || type == block::kTextureImage) {
    images_.emplace_back(block);
  }
  return qlx::kOk;
}

QLXRESULT CQLXTextureLoader::Process() {
  if (!services()) return qlx::kNotInitialised;
  if (images_.empty() && options_.empty()) return qlx::kOk;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services()->GetSceneGraph(&graph); qlxFailed(found)) return found;
  Ref<QLXNameConverter> names;
  services()->GetLanguageTools(&names);
  // The options of a texture apply to what its image blocks of the call made.
  for (std::deque<Ref<QLXDataBlock>>* queue : {&images_, &options_}) {
    while (!queue->empty()) {
      const Ref<QLXDataBlock> block = queue->front();
      queue->pop_front();
      CQLXBitStream in;
      in.SetNameMap(names.get());
      in.SetDataBlock(block.get());
      if (const QLXRESULT decoded = decode(*block, in, *graph); qlxFailed(decoded)) return decoded;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXTextureLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  return type == block::kTextureOptions ? decodeOptions(in, graph) : decodeImage(block, in, graph);
}

QLXRESULT CQLXTextureLoader::textureNamed(QLXSceneGraph& graph, const std::string& name, Ref<QLXTextureObject>* out) {
  uint32_t id = 0;
  if (const QLXRESULT found = qlxFindOrAdd(graph, kPalette, name, &id); qlxFailed(found)) return found;
  Ref<QLXPalette> textures;
  graph.GetPalette(kPalette, &textures);
  textures->GetResourcePtr(id, out);
  if (*out) return qlx::kOk;
  Ref<QLXTextureObject> texture;
  if (const QLXRESULT made = CQLXTextureManager::Get()->CreateTexture(&texture); qlxFailed(made)) return made;
  texture->SetSceneGraph(&graph);
  const auto stored = static_cast<QLXMarker*>(texture.get());
  if (const QLXRESULT kept = id == 0 ? textures->SetDefaultResourcePtr(stored) : textures->SetResourcePtr(id, stored);
      qlxFailed(kept)) {
    return kept;
  }
  *out = texture;
  return qlx::kOk;
}

QLXRESULT CQLXTextureLoader::decodeImage(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  std::string name;
  uint8_t kind = 0;
  QLXRESULT result = in.ReadString(&name);
  const uint64_t kindAt = in.bitPosition() / 8;
  if (qlxSucceeded(result)) result = in.ReadU8(&kind);
  if (qlxFailed(result)) return result;
  if (!knownKind(kind)) return qlx::kFailed;
  if (qlxFailed(result = mapName(kPalette, &name))) return result;

  // The block goes on under the final name, with the rest of its payload as it came.
  const auto* source = dynamic_cast<CQLXDataBlock*>(&block);
  if (!source || kindAt > source->size()) return qlx::kBadFileData;
  CQLXBitStream renamed;
  result = renamed.WriteString(name);
  Ref<QLXDataBlock> rebuilt;
  if (qlxSucceeded(result)) result = renamed.GetDataBlock(&rebuilt);
  if (qlxFailed(result)) return result;
  // A string is whole bytes, so the rest of the payload follows it as it stands.
  uint32_t nameBytes = 0;
  rebuilt->GetSize(&nameBytes);
  const uint64_t rest = source->size() - kindAt, total = nameBytes + rest;
  if (total > std::numeric_limits<uint32_t>::max()) return qlx::kOutOfMemory;
  if (rest > 0) {
    if (qlxFailed(result = rebuilt->SetSize(uint32_t(total)))) return result;
    uint8_t* bytes = nullptr;
    rebuilt->GetPointer(&bytes);
    std::memcpy(bytes + nameBytes, source->data() + kindAt, rest);
  }
  uint32_t type = 0;
  block.GetBlockType(&type);
  rebuilt->SetBlockType(type);
  rebuilt->SetPriority(block.GetPriority());

  Ref<QLXTextureObject> texture;
  if (qlxFailed(result = textureNamed(graph, name, &texture))) return result;
  const Ref<QLXTextureManager> manager = CQLXTextureManager::Get();
  Ref<QLXDecoder> decoder;
  uint32_t images = 0;
  texture->GetImageSourceCount(&images);
  for (uint32_t i = 0; i < images && !decoder; ++i) {
    Ref<QLXTextureChild> image;
    texture->GetImageSource(i, &image);
    decoder = qlxQuery<QLXDecoder>(image);
  }
  if (!decoder) {
    Ref<QLXTextureSource> made;
    if (qlxFailed(result = manager->CreateImageSourceOfKind(texture.get(), kCompressedSourceKind, &made))) {
      return result;
    }
    decoder = qlxQuery<QLXDecoder>(made);
    if (!decoder) return qlx::kNotSupported;
    if (qlxFailed(result = decoder->InitializeDecoder(services()))) return result;
  }
  // The default texture's picture is set as pixels, so its source takes blocks only once a file brings some.
  result = decoder->PutNextBlock(rebuilt.get());
  if (result == qlx::kNotInitialised && qlxSucceeded(result = decoder->InitializeDecoder(services()))) {
    result = decoder->PutNextBlock(rebuilt.get());
  }
  // A declaration begins a new picture, which a texture already in the world takes at its own size, not at the size
  // the old picture left.
  if (qlxSucceeded(result) && type == block::kTextureDeclaration && showsItsBlocks(*texture)) {
    const uint32_t learn = 0;
    texture->SetAttribute(texture_key::kWidth, 4, &learn);
    texture->SetAttribute(texture_key::kHeight, 4, &learn);
  }
  return result;
}

QLXRESULT CQLXTextureLoader::decodeOptions(CQLXBitStream& in, QLXSceneGraph& graph) {
  std::string name;
  QLXRESULT result = in.ReadString(&name);
  if (qlxSucceeded(result)) result = mapName(kPalette, &name);
  if (qlxFailed(result)) return result;
  // Options may arrive before the texture's images, as in a file that is still arriving: they make the texture.
  Ref<QLXTextureObject> texture;
  if (qlxFailed(result = textureNamed(graph, name, &texture))) return result;
  uint8_t renderFormat = 0, mip = 0, magnify = 0, imageFlag = 0;
  if (qlxSucceeded(result)) result = in.ReadU8(&renderFormat);
  if (qlxSucceeded(result)) texture->SetAttribute(texture_key::kRenderFormat, 1, &renderFormat);
  if (qlxSucceeded(result)) result = in.ReadU8(&mip);
  if (qlxSucceeded(result) && mip <= 2) {
    const uint32_t minMode = mip == 0 ? 0 : 1, mipMode = mip;
    texture->SetAttribute(texture_key::kMinMode, 4, &minMode);
    texture->SetAttribute(texture_key::kMipMode, 4, &mipMode);
  }
  if (qlxSucceeded(result)) result = in.ReadU8(&magnify);
  if (qlxSucceeded(result)) {
    const uint32_t magMode = magnify != 0 ? 1 : 0;
    texture->SetAttribute(texture_key::kMagMode, 4, &magMode);
  }
  if (qlxSucceeded(result)) result = in.ReadU8(&imageFlag);
  if (qlxSucceeded(result) && imageFlag == 0) {
    if (const Ref<QLXAttributes> image = firstImage(*texture)) {
      const uint8_t off = 0;
      image->SetAttribute(source_key::kKeepCompressed, 1, &off);
    }
  }
  return result;
}

QLXRESULT CQLXWriterTexture::Encode(QLXUnknown* object, const std::string& name) {
  const Ref<QLXTextureObject> texture = qlxQuery<QLXTextureObject>(object);
  if (!texture) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  Ref<QLXEncoder> pvr;
  if (const QLXRESULT made = pvrImageEncoder(*texture, name, *services(), &pvr, leftOut_); qlxFailed(made)) return made;
  if (pvr) pending_.push_back({name, pvr});
  const uint8_t kind = attribute<uint8_t>(*texture, texture_key::kSource);
  if (kind == texture_source_kind::kRenderTarget || kind == texture_source_kind::kCubeRenderTarget) {
    leftOut_.push_back("the render target of texture \"" + name + "\"");
  } else if (kind == texture_source_kind::kCubeMap) {
    // Its faces travel as the pictures of one texture, which a reader takes as one.
    leftOut_.push_back("the cube map of texture \"" + name + "\"");
  } else if (kind == texture_source_kind::kCastMember || kind == texture_source_kind::kImageObject) {
    // The picture travels; what it was taken from does not, and the texture reads back as one imported from a file.
    leftOut_.push_back(std::string(kind == texture_source_kind::kCastMember ? "the cast member" : "the image object") +
                       " that texture \"" + name + "\" was made from (it comes back #importedFromFile)");
  }
  uint32_t images = 0;
  // A PVR file whose levels all lay past its end brought no picture, and its image source has none to write.
  if (kind == texture_source_kind::kPvr && !pvr) {
    leftOut_.push_back(fmt::format(
        "the size {} by {} of texture \"{}\" (it comes back 0 by 0, since its PVR file brought no level)",
        attribute<uint32_t>(*texture, texture_key::kWidth), attribute<uint32_t>(*texture, texture_key::kHeight), name));
  } else if (!pvr) {
    texture->GetImageSourceCount(&images);
  }
  // The picture travels at its own size, and a reader gives the texture the size of the picture: one that scaleUp,
  // scaleDown or the largest size a device takes gave another comes back at the picture's.
  if (const auto sized = qlxQuery<CQLXTextureObject>(texture.get()); sized && images > 0) {
    uint32_t width = 0, height = 0, pictureWidth = 0, pictureHeight = 0;
    if (qlxSucceeded(sized->GetOriginalSize(&pictureWidth, &pictureHeight)) && pictureWidth > 0 && pictureHeight > 0) {
      pictureWidth = CQLXCompressedTextureSource::NearestPowerOfTwo(pictureWidth);
      pictureHeight = CQLXCompressedTextureSource::NearestPowerOfTwo(pictureHeight);
      width = attribute<uint32_t>(*texture, texture_key::kWidth);
      height = attribute<uint32_t>(*texture, texture_key::kHeight);
      if (width != pictureWidth || height != pictureHeight) {
        leftOut_.push_back(fmt::format("the size {} by {} of texture \"{}\" (it comes back {} by {}, as its picture)",
                                       width, height, name, pictureWidth, pictureHeight));
      }
    }
  }
  for (uint32_t i = 0; i < images; ++i) {
    Ref<QLXTextureChild> image;
    texture->GetImageSource(i, &image);
    const Ref<QLXEncoder> encoder = qlxQuery<QLXEncoder>(image);
    if (!encoder) continue;
    if (const QLXRESULT prepared = encoder->Encode(); qlxFailed(prepared)) return prepared;
    pending_.push_back({name, encoder});
  }
  return EncodeOptions(*texture, name);
}

QLXRESULT CQLXWriterTexture::EncodeOptions(QLXTextureObject& texture, const std::string& name) {
  if (!services()) return qlx::kNotInitialised;
  const uint32_t mipMode = attribute<uint32_t>(texture, texture_key::kMipMode);
  const uint32_t minMode = attribute<uint32_t>(texture, texture_key::kMinMode);
  const uint8_t mip = mipMode == 2 && minMode == 1 ? 2 : (mipMode != 0 || minMode != 0) ? 1 : 0;
  // The block names a filter only with its mipmaps: a filtered texture without them comes back mipmapped. A render
  // target, filtered so, is left out already.
  const uint8_t kind = attribute<uint8_t>(texture, texture_key::kSource);
  const bool target = kind == texture_source_kind::kRenderTarget || kind == texture_source_kind::kCubeRenderTarget;
  if (minMode == 1 && mipMode == 0 && !target) {
    leftOut_.push_back("the quality #lowFiltered of texture \"" + name + "\" (it comes back #medium)");
  }
  uint8_t imageFlag = 1;
  if (const Ref<QLXAttributes> image = firstImage(texture)) {
    image->GetAttribute(source_key::kKeepCompressed, 1, &imageFlag);
  }
  CQLXBitStream out;
  QLXRESULT result = out.WriteString(name);
  if (qlxSucceeded(result)) result = out.WriteU8(attribute<uint8_t>(texture, texture_key::kRenderFormat));
  if (qlxSucceeded(result)) result = out.WriteU8(mip);
  if (qlxSucceeded(result)) result = out.WriteU8(attribute<uint32_t>(texture, texture_key::kMagMode) == 1 ? 1 : 0);
  if (qlxSucceeded(result)) result = out.WriteU8(imageFlag != 0 ? 1 : 0);
  return qlxFailed(result) ? result : finish(out, block::kTextureOptions, 0);
}

QLXRESULT CQLXWriterTexture::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  *out = nullptr;
  while (!pending_.empty()) {
    if (turn_ >= pending_.size()) turn_ = 0;
    const QLXRESULT taken = pending_[turn_].source->GetNextBlock(out);
    // A source that has handed out its last block, or has none, leaves the turns.
    if (queueDone(taken) || qlxFailed(taken) || !*out) {
      pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(turn_));
      if (qlxFailed(taken) && taken != qlx::kQueueEmpty) return taken;
      if (*out) break;
      continue;
    }
    ++turn_;
    break;
  }
  return pending_.empty() ? qlx::kWriterComplete : qlx::kOk;
}

}  // namespace ruvi
