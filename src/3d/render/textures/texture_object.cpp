/*
 * Implements a texture that takes its image from attached sources or PVR levels and keeps one
 * uploaded copy for each render layer. Bind lets the upload code refresh the layer's copy, then
 * selects it by the id recorded for that layer. Attribute writes and PVR loads that alter the
 * image set changed_ and drop the copies, which makes later binds upload again. The list of copies
 * also decides whether the texture is on the shared resident list, from which the residency pass
 * reads its use counters. The source kind has to be set early, since it opens the cube slots, the
 * render target calls and PVR loading.
 */
#include "3d/render/textures/texture_object.h"

#include <cstring>
#include <utility>

#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/pvrtc.h"
#include "3d/render/textures/texture_residency.h"
#include "3d/render/textures/texture_upload.h"

namespace ruvi {

namespace {

constexpr uint32_t kTexturePriority = 1024;

// Each row needs a matching bind in the constructor, with the same key and a field of the type
// given here.
constexpr QLXAttributeRow kRows[] = {
    {"width", texture_key::kWidth, 4, AttributeType::Word},
    {"height", texture_key::kHeight, 4, AttributeType::Word},
    {"animated", texture_key::kAnimated, 1, AttributeType::Bool},
    {"format", texture_key::kFormat, 4, AttributeType::Word},
    {"magmode", texture_key::kMagMode, 4, AttributeType::Word},
    {"minmode", texture_key::kMinMode, 4, AttributeType::Word},
    {"mipmode", texture_key::kMipMode, 4, AttributeType::Word},
    {"zunsource", texture_key::kSource, 1, AttributeType::Byte},
    {"memberID", texture_key::kMemberId, 16, AttributeType::Text},
    {"renderformat", texture_key::kRenderFormat, 1, AttributeType::Byte},
    {"keepDecompressed", texture_key::kKeepDecompressed, 1, AttributeType::Bool},
    {"RTFlags", texture_key::kRenderTargetFlags, 4, AttributeType::Word},
    {"cubeEdge", texture_key::kCubeEdge, 4, AttributeType::Word},
};

}  // namespace

// The table is given the addresses of the fields, so fields that other methods change directly,
// such as width_ in fetchSize, are also what the attributes show. AddHolder is paired with
// DropHolder in the destructor; ResidencyPass sizes its pending lists by that count.
CQLXTextureObject::CQLXTextureObject() {
  texture_residency::AddHolder();
  CQLXMarker::SetPriority(kTexturePriority, false, false);
  table_.Init(kRows, static_cast<uint32_t>(std::size(kRows)));
  table_.BindValue(texture_key::kWidth, &width_);
  table_.BindValue(texture_key::kHeight, &height_);
  table_.BindValue(texture_key::kAnimated, &animated_);
  table_.BindValue(texture_key::kFormat, &format_);
  table_.BindValue(texture_key::kMagMode, &magMode_);
  table_.BindValue(texture_key::kMinMode, &minMode_);
  table_.BindValue(texture_key::kMipMode, &mipMode_);
  table_.BindValue(texture_key::kSource, &sourceKind_);
  table_.BindText(texture_key::kMemberId, &memberId_);
  table_.BindValue(texture_key::kRenderFormat, &renderFormat_);
  table_.BindValue(texture_key::kKeepDecompressed, &keepDecompressed_);
  table_.BindValue(texture_key::kRenderTargetFlags, &rtFlagsRow_);
  table_.BindValue(texture_key::kCubeEdge, &cubeEdge_);
}

CQLXTextureObject::~CQLXTextureObject() {
  RemoveAllImageSources();
  // Releases the uploaded copies and takes the object off the resident list, which would otherwise
  // keep a pointer to a destroyed texture.
  dropCopies();
  table_.DestroyTable();
  texture_residency::DropHolder();
}

// Clears all six slots even for a flat texture. Uploaded copies are left alone.
QLXRESULT CQLXTextureObject::RemoveAllImageSources() {
  for (auto& source : sources_) source.reset();
  for (auto& source : mapSources_) source.reset();
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetMinImageSourceCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = 1;
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetMaxImageSourceCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = sourceSlots();
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetImageSourceCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  uint32_t count = 0;
  for (uint32_t slot = 0; slot < sourceSlots(); ++slot) count += sources_[slot] ? 1 : 0;
  *out = count;
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::SetImageSource(uint32_t index, QLXTextureChild* source) {
  if (index >= sourceSlots()) return qlx::kTextureSourceIndex;
  if (!source) return qlx::kTextureNoSource;
  // A filled slot is refused rather than replaced; RemoveAllImageSources has to empty it first.
  if (sources_[index]) return qlx::kTextureSourceTaken;
  sources_[index] = Ref<QLXTextureChild>(source);
  // The same source seen through its pixel interface, kept at the same index so that GetImage and
  // IsImageChanged need no query of their own.
  mapSources_[index] = qlxQuery<QLXTextureMapSrc>(source);
  return mapSources_[index] ? qlx::kOk : qlx::kNotSupported;
}

QLXRESULT CQLXTextureObject::GetImageSource(uint32_t index, Ref<QLXTextureChild>* out) {
  if (index >= sourceSlots()) return qlx::kTextureSourceIndex;
  if (!out) return qlx::kTextureSourceOutMissing;
  if (!sources_[index]) return qlx::kTextureSourceEmpty;
  *out = sources_[index];
  return qlx::kOk;
}

// Asks the first source by attribute name, because its key numbers are its own. Both sides must be
// non-zero; otherwise the answer is false and the caller's variables stay untouched.
bool CQLXTextureObject::sourceSize(uint32_t& width, uint32_t& height) {
  static constexpr const char* kNames[] = {"originalwidth", "originalheight"};
  uint32_t size[2] = {0, 0};
  if (const auto source = qlxQuery<QLXAttributes>(sources_[0])) {
    int32_t keys[2] = {0, 0};
    if (qlxSucceeded(source->FindAttributeKeys(kNames, 2, keys))) {
      for (int i = 0; i < 2; ++i) {
        if (qlxFailed(source->GetAttribute(keys[i], sizeof size[i], &size[i]))) size[i] = 0;
      }
    }
  }
  if (size[0] == 0 || size[1] == 0) return false;
  width = size[0];
  height = size[1];
  return true;
}

QLXRESULT CQLXTextureObject::GetOriginalSize(uint32_t* width, uint32_t* height) {
  if (!width || !height) return qlx::kNullPointer;
  // A source read from a world file learns its size as it decodes, which drawing would do only later: it decodes now,
  // and the texture takes its own size from it as reading its width would.
  if (sourceSize(*width, *height) || (qlxSucceeded(fetchSize()) && sourceSize(*width, *height))) return qlx::kOk;
  // Reached when the source knows no size even after decoding, as for a render target: the
  // texture's own size is then the answer, if it has one.
  if (width_ == 0 || height_ == 0) return qlx::kTextureMissing;
  *width = width_;
  *height = height_;
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::fetchSize() {
  // One non-zero side is enough to count as a size, so values set through attributes or read from
  // a PVR file are not overwritten by decoding.
  if (width_ != 0 || height_ != 0) return qlx::kOk;
  // Passes the fields themselves, so the current format goes in as a wish and the image's size and
  // format come back into them. No map and no layer are given, as only these numbers are wanted.
  const QLXRESULT result = GetImage(&width_, &height_, &format_, nullptr, nullptr);
  // A source given its pixels directly decodes nothing: its size is the one that it was given.
  if (qlxSucceeded(result) && (width_ == 0 || height_ == 0) && !sourceSize(width_, height_)) width_ = height_ = 0;
  // An upload makes each side the power of two nearest the image's, as a texture made from an image object reads.
  width_ = CQLXCompressedTextureSource::NearestPowerOfTwo(width_);
  height_ = CQLXCompressedTextureSource::NearestPowerOfTwo(height_);
  return result;
}

QLXRESULT CQLXTextureObject::GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                                      QLXRenderLayer2* layer) {
  // A render target has no source to decode: this succeeds without writing width, height, format
  // or map, so callers must not take success to mean that they were filled.
  if (rtFlags_) {
    changed_ = false;
    return qlx::kOk;
  }
  if (!mapSources_[0]) return qlx::kTextureNoSource;
  const QLXRESULT result = mapSources_[0]->GetImage(width, height, format, map, layer);
  if (qlxSucceeded(result)) changed_ = false;
  return result;
}

bool CQLXTextureObject::resident(QLXRenderLayer2* layer) const {
  // Without a layer the question becomes whether a copy is recorded in any layer at all.
  if (!layer) return !copies_.empty();
  const uint32_t id = idIn(layer);
  bool exists = false;
  // A recorded id is not enough: the layer must confirm that it still has the texture. Id 0 stands
  // for no copy, and then the layer isn't asked.
  return id != 0 && qlxSucceeded(layer->IsTexture(id, &exists)) && exists;
}

uint32_t CQLXTextureObject::idIn(QLXRenderLayer2* layer) const {
  const uint64_t serial = texture_residency::LayerSerial(layer);
  for (const LayerCopy& copy : copies_) {
    if (copy.layer == serial) return copy.id;
  }
  return 0;
}

void CQLXTextureObject::setIdIn(QLXRenderLayer2* layer, uint32_t id) {
  const uint64_t serial = texture_residency::LayerSerial(layer);
  // The old record goes before the new one is added, so a layer has at most one, and the newest
  // copy is last in the list, where GetTextureId looks for it.
  std::erase_if(copies_, [&](const LayerCopy& copy) { return copy.layer == serial; });
  if (id != 0) copies_.push_back({serial, id});
  // Keeps the resident list in step: a texture is on it while it has a copy in some layer.
  if (copies_.empty()) {
    texture_residency::Remove(this);
  } else {
    texture_residency::Add(this);
  }
}

void CQLXTextureObject::dropCopyIn(QLXRenderLayer2* layer) {
  // The id is read before setIdIn erases the record, as it is needed for the delete.
  const uint32_t id = idIn(layer);
  if (id == 0) return;
  layer->DeleteTexture(id);
  setIdIn(layer, 0);
}

// The list is emptied by the exchange before the first release, so code that runs during a release
// already finds no copies here.
void CQLXTextureObject::dropCopies() {
  // Each copy goes from its own layer; one whose layer has gone went with it.
  for (const LayerCopy& copy : std::exchange(copies_, {})) texture_residency::ReleaseCopy(copy.layer, copy.id);
  texture_residency::Remove(this);
}

// Only the record is erased: the layer is gone, so there is nothing to delete in it. The resident
// list is not touched here; a false result tells the caller that no copy remains.
bool CQLXTextureObject::ForgetLayerCopy(uint64_t layerSerial) {
  std::erase_if(copies_, [&](const LayerCopy& copy) { return copy.layer == layerSerial; });
  return !copies_.empty();
}

int32_t CQLXTextureObject::IsImageChanged(QLXRenderLayer2* layer) {
  // A missing copy outweighs everything else. After that an animated texture leaves the decision
  // to its source, and a still one goes by changed_.
  if (!resident(layer)) return 1;
  if (animated_ && mapSources_[0]) return mapSources_[0]->IsImageChanged(layer);
  return changed_ ? 1 : 0;
}

QLXRESULT CQLXTextureObject::Bind(QLXRenderLayer2* layer, uint32_t unit) {
  if (layer) {
    // The upload's own failure shows as a texture that is not resident.
    if (cube_) {
      TextureUpload::Cube(*this, *layer);
    } else {
      TextureUpload::Flat(*this, *layer);
    }
  }
  // Counted before the checks below, so a bind that then fails counts as a use too. The first
  // counter is the one from which ResidencyPass works out the priority.
  AddUseCounters(1, 1, 1);
  // Units run from 0 to 7. The upload has been tried by now, so a refused unit can still leave a
  // fresh copy in the layer.
  if (unit > 7) return qlx::kOutOfRange;
  if (!layer) return qlx::kNullPointer;
  if (!resident(layer)) return qlx::kTextureNotResident;
  layer->Enable(QLXFeature::TextureUnit, unit);
  // The id is looked up only now because the upload may have just created it.
  return layer->SetActiveTexture(unit, idIn(layer));
}

QLXRESULT CQLXTextureObject::Purge(QLXRenderLayer2* layer) {
  if (resident(layer)) dropCopyIn(layer);
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetAttribute(int32_t key, uint32_t size, void* buffer) {
  // The size and format come from the image when nothing set them; a texture without one still has its options.
  const bool fromImage = key == texture_key::kWidth || key == texture_key::kHeight || key == texture_key::kFormat;
  // Tried for every key, but a failure matters only for width, height and format; "magmode", for
  // instance, is still answered from the table.
  if (const QLXRESULT result = fetchSize(); qlxFailed(result) && fromImage) return result;
  if (key == texture_key::kRenderTargetFlags) {
    if (!rtFlags_) return qlx::kNotSupported;
    // A size below 4 falls through to the table, which has a row for this key as well.
    if (size >= 4) {
      if (!buffer) return qlx::kNullPointer;
      std::memcpy(buffer, &*rtFlags_, 4);
      return qlx::kOk;
    }
  }
  return table_.GetAttribute(key, size, buffer);
}

QLXRESULT CQLXTextureObject::SetAttribute(int32_t key, uint32_t size, const void* value) {
  if (!value) return qlx::kNullPointer;
  // These switches come before the table write and change what other calls accept: cube_ raises
  // the slots from 1 to 6, so sources 1 to 5 can be attached only afterwards; rtFlags_ having a
  // value is what marks a render target; and LoadPVR needs the pvr_ made here. Writing the PVR
  // kind again replaces any levels already loaded.
  if (key == texture_key::kSource && size >= 1) {
    switch (*static_cast<const uint8_t*>(value)) {
      case texture_source_kind::kRenderTarget: rtFlags_ = 1; break;
      case texture_source_kind::kCubeRenderTarget:
        rtFlags_ = 5;
        cube_ = true;
        break;
      case texture_source_kind::kCubeMap: cube_ = true; break;
      case texture_source_kind::kPvr: pvr_ = std::make_unique<PVRTextureInfo>(); break;
      default: break;
    }
  }
  if (key == texture_key::kRenderTargetFlags) {
    // The flags can be written only once the source kind has made this a render target. They go to
    // rtFlags_ and not to the table, and no copy is dropped.
    if (!rtFlags_ || size < 4) return qlx::kNotSupported;
    std::memcpy(&*rtFlags_, value, 4);
    return qlx::kOk;
  }
  bool filterChanged = false;
  if ((key == texture_key::kMagMode || key == texture_key::kMinMode || key == texture_key::kMipMode) && size == 4) {
    uint32_t old = 0, next = 0;
    // The old mode has to be read before the table is written, or there would be nothing to
    // compare with.
    table_.GetAttribute(key, 4, &old);
    std::memcpy(&next, value, 4);
    filterChanged = old != next;
  }
  const QLXRESULT result = table_.SetAttribute(key, size, value);
  const bool imageKey = key == texture_key::kWidth || key == texture_key::kHeight || key == texture_key::kFormat ||
                        key == texture_key::kRenderFormat;
  // Writing "magmode" 1 over 1 keeps the copies, and 2 over 1 drops them. Width, height, format
  // and render format drop them on each successful write, even of an equal value.
  if (qlxSucceeded(result) && (imageKey || filterChanged)) {
    changed_ = true;
    dropCopies();
  }
  return result;
}

QLXRESULT CQLXTextureObject::BindRenderTarget(QLXRenderLayer2* layer) {
  if (!rtFlags_) return qlx::kTextureNotRenderTarget;
  if (!layer) return qlx::kNullPointer;
  // Unlike Bind, this returns the upload's failure, as there would be no target to draw into.
  if (const QLXRESULT result = TextureUpload::Flat(*this, *layer); qlxFailed(result)) return result;
  return layer->SetRenderTarget(idIn(layer));
}

QLXRESULT CQLXTextureObject::ReadRenderTargetPixels(QLXRenderLayer2* layer, void* buffer, uint32_t size) {
  if (!rtFlags_) return qlx::kTextureNotRenderTarget;
  if (!layer) return qlx::kNotInitialised;
  // Reads without uploading first: the id is that of the copy the layer already has, or 0 when
  // there is none.
  return layer->ReadRenderTarget(idIn(layer), buffer, size);
}

QLXRESULT CQLXTextureObject::ReadCubeRenderTargetPixels(QLXRenderLayer2* layer, uint32_t face, void* buffer,
                                                        uint32_t size) {
  // Both conditions are needed: a plain cube map has cube_ but no rtFlags_, and a flat render
  // target the reverse.
  if (!rtFlags_ || !cube_) return qlx::kTextureNotRenderTarget;
  if (!layer) return qlx::kNotInitialised;
  return layer->ReadRenderTargetFace(idIn(layer), face, buffer, size);
}

QLXRESULT CQLXTextureObject::BindCubeRenderTarget(QLXRenderLayer2* layer, uint32_t face) {
  if (!rtFlags_ || !cube_) return qlx::kTextureNotRenderTarget;
  if (!layer) return qlx::kNullPointer;
  if (const QLXRESULT result = TextureUpload::Cube(*this, *layer); qlxFailed(result)) return result;
  return layer->SetRenderTargetFace(idIn(layer), face);
}

QLXRESULT CQLXTextureObject::LoadPVR(uint32_t flags, uint32_t length, const void* file) {
  if (!pvr_) return qlx::kNullPointer;
  const auto* bytes = static_cast<const uint8_t*>(file);
  const std::optional<PVRHeader> header = ReadPVRHeader(bytes, length);
  // A file that is turned down here or by the next two checks still gives kOk, so the result
  // doesn't show whether levels were loaded. All three come before the first change, which leaves
  // earlier data intact.
  if (flags != 0 || !header || header->tag != kPvrTag) return qlx::kOk;
  const uint8_t format = header->format();
  if (format != kPvrtc2Bits && format != kPvrtc4Bits) return qlx::kOk;
  if (!header->sidesArePowersOfTwo()) return qlx::kOk;

  pvr_->resetImageData();
  format_ = format;
  width_ = header->width;
  height_ = header->height;
  changed_ = true;
  dropCopies();
  pvr_->hasAlpha = header->alphaMask != 0;
  // The header counts the levels below the full-size one, so 3 means 4 in all. UINT32_MAX is kept
  // as it is, since adding 1 would wrap to 0 and no level would be read.
  pvr_->levelCount = header->mipmapCount == UINT32_MAX ? UINT32_MAX : header->mipmapCount + 1;
  pvr_->header.assign(bytes, bytes + kPvrHeaderSize);

  // The levels that both the header's length and the bytes given hold; a level that would run past them is left.
  const uint64_t span = std::min<uint64_t>(header->dataLength, length - kPvrHeaderSize);
  uint64_t offset = 0;
  uint32_t width = header->width, height = header->height;
  // Ends at the announced number of levels or at the end of the data, whichever comes first, so
  // fewer levels than levelCount may be held.
  while (pvr_->levels.size() < pvr_->levelCount && offset < span) {
    const uint64_t size = PvrtcLevelSize(width, height, format == kPvrtc2Bits);
    if (offset + size > span) break;
    auto level = std::make_unique<uint8_t[]>(size);
    std::memcpy(level.get(), bytes + kPvrHeaderSize + offset, size);
    // The list borrows the pointer and levels owns the bytes. Moving the owner into the vector, or
    // the vector growing, doesn't move the bytes, so the borrowed pointers stay good while levels
    // keeps its entries.
    pvr_->levelList.push_back(level.get());
    pvr_->levels.push_back(std::move(level));
    offset += size;
    // Sides stop at 1 instead of reaching 0: 16 by 4 is followed by 8 by 2, 4 by 1, 2 by 1 and 1
    // by 1.
    width = width <= 3 ? 1 : width / 2;
    height = height <= 3 ? 1 : height / 2;
  }
  // The null entry marks the end of the list, also when no level was read.
  pvr_->levelList.push_back(nullptr);
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::GetUseCounters(uint32_t* a, uint32_t* b, uint32_t* c) {
  // All three pointers are required; if one is null, none is written.
  if (!a || !b || !c) return qlx::kNullPointer;
  *a = counters_[0];
  *b = counters_[1];
  *c = counters_[2];
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::SetUseCounters(uint32_t a, uint32_t b, uint32_t c) {
  counters_ = {a, b, c};
  return qlx::kOk;
}

QLXRESULT CQLXTextureObject::AddUseCounters(uint32_t a, uint32_t b, uint32_t c) {
  counters_[0] += a;
  counters_[1] += b;
  counters_[2] += c;
  return qlx::kOk;
}

// Sends nothing to a layer, but queues the value for whoever reads the pending lists. Both lists
// grow together, so an index pairs an id with its priority. The id is that of the copy made last,
// so copies in other layers are not queued.
QLXRESULT CQLXTextureObject::SetResidencyPriority(float priority) {
  auto& pending = texture_residency::Pending();
  pending.ids.push_back(GetTextureId());
  pending.priorities.push_back(priority);
  return qlx::kOk;
}

}  // namespace ruvi
