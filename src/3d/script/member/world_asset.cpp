#include "3d/script/member/world_asset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include <fmt/core.h>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/views/view.h"
#include "3d/script/actor/world_actor.h"
#include "3d/script/cameras/camera_wrapper.h"
#include "3d/script/module/bump_map.h"
#include "3d/script/nodes/node_wrapper.h"
#include "3d/script/properties/property_values.h"
#include "3d/script/renderer/renderer_services.h"
#include "3d/script/shaders/shader_wrappers.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/post_effect_value.h"
#include "3d/script/values/transform_value.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/member_methods.h"
#include "3d/script/world/member_property_rows.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_files.h"
#include "3d/worldfile/manager/load_manager.h"
#include "interfaces/host/images.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/module/transfers.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/base/scoped_value.h"
#include "platform/files/files.h"
#include "platform/files/path_ref.h"
#include "platform/text/text.h"
#include "registry/files/file_object.h"
#include "registry/files/path_name.h"
#include "registry/streams/mem_stream.h"
#include "registry/streams/whole_stream.h"

namespace ruvi {
namespace {

uint32_t readBigEndian(ByteSpan bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void appendBigEndian(Bytes& out, uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(value >> shift));
}

int64_t nextSerial() {
  static int64_t members = 0;
  return ++members;
}

// The rest of a chained access into the vector that places or turns the member's default camera:
// member.cameraPosition.x. A component set becomes a set of the whole vector, which moves the camera, and is refused
// as that set would be.
class CameraVectorPart final : public ModuleObject<DefaultValue> {
 public:
  CameraVectorPart(IZunCallback& callback, CZun3dAsset& owner, Symbol property)
      : ModuleObject(callback), owner_(&owner), property_(property) {}

  ZunResult GetProp(const ScriptValue&, Symbol component, ValueSpan indexes, ScriptValue& out) override {
    MmVector vector{};
    if (const ZunResult result = read(indexes, vector); failed(result)) return result;
    return GetVectorComponent(component, vector, out);
  }
  ZunResult SetProp(Symbol component, ValueSpan indexes, const ScriptValue& value) override {
    MmVector vector{};
    if (const ZunResult result = read(indexes, vector); failed(result)) return result;
    if (const ZunResult result = SetVectorComponent(component, value, vector); failed(result)) return result;
    return write(vector);
  }
  // member.cameraPosition[1] = 5: the component at that place, set as by its name.
  ZunResult SetItem(ValueSpan indexes, const ScriptValue& value) {
    static constexpr Symbol kComponents[] = {sym::x, sym::y, sym::z};
    int32_t component = 0;
    if (const ZunResult result = VectorComponentIndex(indexes, component); failed(result)) return result;
    return SetProp(kComponents[component], {}, value);
  }
  // A vector's method runs on the vector, and what it leaves is set again (normalize changes it in place).
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    MmVector vector{};
    if (const ZunResult result = read({}, vector); failed(result)) return result;
    const MmVector before = vector;
    if (const ZunResult result = CallVectorMethod(callback(), call, vector); failed(result)) return result;
    return vector == before ? kOk : write(vector);
  }
  // The part stands for the vector: it says what the vector says.
  ZunResult StringRep(ScriptValue& text) override {
    ScriptValue value;
    std::string words;
    if (const ZunResult result = owner_->GetProp(property_, value); failed(result)) return result;
    if (const ZunResult result = utils().ValueToString(value, words); failed(result)) return result;
    text = ScriptValue(words);
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    ilk = sym_NameStoreFind("vector");
    return kOk;
  }

 private:
  ZunResult read(ValueSpan indexes, MmVector& vector) {
    if (!indexes.empty()) return kErrAccessNotSupported;
    const auto vectors = query<IZunMmVectorServices>(callback());
    ScriptValue value;
    if (!vectors) return kErrFailed;
    if (const ZunResult result = owner_->GetProp(property_, value); failed(result)) return result;
    return vectors->ValueToVector(value, vector);
  }
  ZunResult write(const MmVector& vector) {
    const auto vectors = query<IZunMmVectorServices>(callback());
    ScriptValue value;
    if (!vectors) return kErrFailed;
    if (const ZunResult result = vectors->VectorToValue(vector, value); failed(result)) return result;
    return owner_->SetProp(property_, value);
  }

  Ref<CZun3dAsset> owner_;
  Symbol property_;
};

}  // namespace

std::optional<ByteSpan> worldFileOfChunk(ByteSpan chunk) {
  if (chunk.size() < 4) return chunk;
  const uint32_t tag = readBigEndian(chunk, 0);
  if (tag == kLinkedChunkTag) return ByteSpan();
  return WorldFileWithin(chunk);
}

CZun3dAsset::CZun3dAsset(IZunCallback& callback)
    : ModuleObject(callback),
      hold_(callback),
      serial_(nextSerial()),
      properties_(std::make_unique<CZun3dMemberProperties>(callback, [this] { return ScriptWorld(); })) {
  listenToPlayer();
  properties_->setImageMaker(
      [this](int32_t width, int32_t height, ScriptValue& out) { return worldImage(width, height, out); });
  properties_->setLinks({
      .file = [this] { return linkRecord(); },
      .mediaChanged = [this] { noteChange(kAssetMediaChanged); },
      .load = [this](const PathRef& path) { return loadLinkedFile(path); },
      // The player asks for the sprite's rectangle again once the member's media has been read; a notice sent while
      // it reads would have the player draw the sprite, and so read the media, from inside that read.
      .rectChanged =
          [this](bool regPointMoved) {
            if (member() && !(regPointMoved ? announcing_ : streamingIn_)) (void)member()->ResetMemberState();
          },
      .keepWorld = [this](bool on) { keepingWorld_ = on; },
  });
}

Ref<IZunMmAssetFile> CZun3dAsset::linkRecord() const { return member() ? query<IZunMmAssetFile>(*member()) : nullptr; }

bool CZun3dAsset::linked() const {
  const Ref<IZunMmAssetFile> file = linkRecord();
  return file && file->IsMediaLinked();
}

// The world of a linked member comes from its file: a local one is read whole and must load whole before the world
// is emptied; a network one streams in as it arrives.
ZunResult CZun3dAsset::loadLinkedFile(const PathRef& path) {
  if (!World()) return kErrNoWorld;
  if (path.isUrl()) {
    Ref<IZunStream2> stream;
    if (const ZunResult result = newStreamForPath(callback(), *newPathName(path), stream); failed(result)) {
      return result;
    }
    return stream ? readWorld(*stream, true) : kErrFileNotFound;
  }
  std::optional<Bytes> bytes = file_ReadAll(path);
  if (!bytes) return kErrFileNotFound;
  // A file stored behind the media header is tried as the load will read it, without the header.
  const std::optional<ByteSpan> within = WorldFileWithin(*bytes);
  if (!within) return kErrUnknownFormat;
  const auto file = makeRef<CQLXDataBlock>();
  // An empty file has no bytes to copy: it stays an empty block, which the check takes for no world file.
  if (within->size() > UINT32_MAX ||
      (!within->empty() && qlxFailed(file->Write(within->data(), 0, uint32_t(within->size()))))) {
    return kErrOutOfMemory;
  }
  // The script that named the file is told why it did not load.
  if (const ZunResult whole = CZun3dWorld::check(*file); failed(whole)) return whole;
  const auto stream = makeRef<CMemStream>(makeRef<MemHandle>(std::move(*bytes)));
  const ZunResult read = readWorld(*stream, true);
  // The world is read whole: its sprites take its new "DefaultView" up at once, as after a reset.
  if (!failed(read)) {
    for (CZun3dActor* actor : actors_) actor->worldRenewed();
  }
  return read;
}

// The world is emptied and read again from `stream`; with `takeSettings` the member then takes the settings of the
// world that it read.
ZunResult CZun3dAsset::readWorld(IZunStream& stream, bool takeSettings) {
  CZun3dWorldEngine* world = World();
  if (!world) return kErrNoWorld;
  // What the player does while the world reads (drawing the member's sprites, say) finds the read under way.
  if (streamingIn_) return kOk;
  const ScopedValue reading(streamingIn_, true);
  scriptsChangedWorld_ = false;
  untouchedDigest_.reset();
  // A world that a script's loadFile gave reads as never loaded, and is emptied as well.
  if (world->LoadState() != loadstate::kNothing || scriptLoaded_) {
    if (scriptWorld_) scriptWorld_->end();
    world->Clear();
    properties_->worldEmptied();
  }
  startLoad(takeSettings);
  if (const QLXRESULT loaded = world->LoadFromStream(&stream); qlxFailed(loaded)) {
    loadPending_ = false;
    return LoadAnswer(loaded);
  }
  return kOk;
}

// The world's content comes from this load now, whatever a script's loadFile put there before.
void CZun3dAsset::startLoad(bool linking) {
  scriptLoaded_ = false;
  loadStarted_ = loadPending_ = true;
  firstStateSeen_ = finalStateSeen_ = false;
  playListsPending_ = true;
  revertPending_ = linking;
}

namespace {

// Why a linked file did not load, as far as its stream says.
std::string_view loadFailureText(ZunResult failure) {
  const std::string_view transfer = transferFailureText(failure);
  return transfer.empty() ? "it is cut short or damaged, or it did not arrive" : transfer;
}

}  // namespace

void CZun3dAsset::loadStateReached(int32_t state) {
  // The players of the member's world, once it is loaded, keep what they queue now for a restart of the
  // simulation; what other members' worlds merge into it later changes nothing there.
  if ((state == loadstate::kComplete || state == loadstate::kFailed) && std::exchange(playListsPending_, false)) {
    CZun3dWorld* world = state == loadstate::kComplete ? ScriptWorld() : nullptr;
    if (world) world->capturePlayLists();
  }
  // A load that failed holds nothing back any more; one of the linked file says which file it was.
  if (state == loadstate::kFailed) {
    loadPending_ = false;
    const ZunResult failure = world_ ? world_->StreamFailure() : kOk;
    loadError_ = failure == kErrOutOfMemory              ? "memory"
                 : !transferFailureText(failure).empty() ? "network"
                                                         : "fileFormat";
  }
  if (state == loadstate::kFailed && !linkedFile_.empty()) {
    logLine("The linked world file {} did not load: {}",
            path_ToShownText(path_FromText(std::exchange(linkedFile_, {}))),
            loadFailureText(world_ ? world_->StreamFailure() : kOk));
  }
  if (state == loadstate::kComplete) linkedFile_.clear();
  if (!loadStarted_ || scriptLoaded_ || (state != loadstate::kFirstGroup && state != loadstate::kComplete)) return;
  if (!std::exchange(firstStateSeen_, true)) {
    // The settings that the member gives its world now were the member's before: the player has its rectangle.
    announcing_ = true;
    properties_->worldRead();
    if (std::exchange(revertPending_, false)) {
      properties_->revertToWorldDefaults();
    } else {
      properties_->announce();
    }
    announcing_ = false;
    if (!preloads()) loadCameFarEnough();
  }
  if (state == loadstate::kComplete && !std::exchange(finalStateSeen_, true) && preloads()) loadCameFarEnough();
}

void CZun3dAsset::loadCameFarEnough() {
  loadPending_ = false;
  if (world_ && actorCount() > 0 && moviePlaying()) world_->SetClockRunning(true);
}

bool CZun3dAsset::preloads() const { return properties_->preloads(); }

// The frame is read back from a render texture, since there is no other target off the screen.
ZunResult CZun3dAsset::worldImage(int32_t width, int32_t height, ScriptValue& out) {
  CZun3dWorldEngine* world = World();
  const Ref<CQLXView> shown = world ? world->DefaultView() : nullptr;
  const auto images = query<IZunMmImage>(callback());
  if (!shown || !images || width <= 0 || height <= 0) return kErrNotAvailable;
  // The camera is the one that the member's sprites show: the picture leaves it the rectangle it had.
  struct KeptSize {
    CQLXView& view;
    const CQLXView::SizeState state = view.sizeState();
    ~KeptSize() { view.restoreSizeState(state); }
  } kept{*shown};
  const Ref<CQLXView> view = world->ViewOfSize(width, height);
  if (!view) return kErrNotAvailable;
  // Textures that set no format of their own are drawn in the renderer services' texture format, as on a sprite's
  // device; a renderer made for another one is made anew, so that the textures it holds are sent again in this one.
  const uint32_t chosen = rendererSettings().textureRenderFormat;
  const uint32_t format = chosen < kTextureRenderFormatCount ? chosen : kDefaultTextureRenderFormat;
  if (imageRenderer_ && imageRenderer_->DefaultTextureFormat() != format) imageRenderer_.reset();
  if (!imageRenderer_) {
    imageRenderer_ = std::make_unique<CZun3dWorldRenderer>();
    imageRenderer_->SetDefaultTextureFormat(format);
  }
  if (qlxFailed(imageRenderer_->Render(*view, width, height))) return kErrNotAvailable;
  const int32_t shownWidth = imageRenderer_->width(), shownHeight = imageRenderer_->height();
  if (const ZunResult result = images->NewImage(shownWidth, shownHeight, 32, 8, nullptr, out); failed(result)) {
    return result;
  }
  MmImageInfo info;
  uint8_t* pixels = nullptr;
  if (failed(images->GetImageInfo(out, info)) || info.depth != 32 || failed(images->LockPixels(out, pixels)) ||
      !pixels) {
    return kErrNotAvailable;
  }
  const std::vector<uint32_t>& frame = imageRenderer_->pixels();
  for (int32_t row = 0; row < shownHeight && row < info.height; ++row) {
    const int32_t to = info.topRowFirst ? row : info.height - 1 - row;
    std::memcpy(pixels + static_cast<size_t>(to) * info.rowBytes, frame.data() + static_cast<size_t>(row) * shownWidth,
                static_cast<size_t>(std::min(shownWidth, info.width)) * 4);
  }
  return images->UnlockPixels(out);
}

CZun3dAsset::~CZun3dAsset() {
  stopListening();
  if (scriptWorld_) scriptWorld_->end();
}

ZunResult CZun3dAsset::SetCallback(IZunMmAssetCallback* callback) {
  const ZunResult result = DefaultAsset::SetCallback(callback);
  properties_->preloadUnlessLinked();
  // Heard again for the member it now is.
  stopListening();
  listenToPlayer();
  return result;
}

ZunResult CZun3dAsset::Close() {
  stopListening();
  return kOk;
}

ZunResult CZun3dAsset::InitFromDict(RegistryDict& registration) {
  variant_ = registration.getOr(k3dAssetTypeKey, int64_t{0}) != 0 ? 1 : 0;
  return kOk;
}

CZun3dWorldEngine* CZun3dAsset::World() {
  if (world_) return world_.get();
  // Each step of a load gives the player time for its sound.
  auto world = makeRef<CZun3dWorldEngine>([] { return time_Milliseconds(); },
                                          [this] {
                                            if (const Ref<IZunVtIdle> idle = query<IZunVtIdle>(callback()))
                                              idle->Idle();
                                          });
  if (qlxFailed(world->Initialize())) return nullptr;
  world->SetLoadStateObserver([this](int32_t state) { loadStateReached(state); });
  // What scripts changed in a world still arriving is told from what the load brings by a digest taken before it
  // brings more; the next script to reach the world takes the digest again.
  world->SetLoadStepObserver([this] {
    if (untouchedDigest_) changedSinceUntouched(), untouchedDigest_.reset();
  });
  world_ = world;
  return world_.get();
}

CZun3dWorld* CZun3dAsset::ScriptWorld() {
  CZun3dWorldEngine* world = World();
  if (!world) return nullptr;
  // A world cleared has services of its own; wrappers of the old one are dead.
  if (!scriptWorld_ || scriptWorld_->services() != world->services()) {
    if (scriptWorld_) scriptWorld_->end();
    InstallShaderWrappers();
    InstallNodeWrappers();
    RegisterCameraWrapper();
    scriptWorld_ = std::make_unique<CZun3dWorld>(callback(), *world->services());
    scriptWorld_->setRenewal([this](bool reload, const CZun3dWorld::Fill& fill, QLXCoreServices*& out) {
      const QLXRESULT result = world_ ? world_->Clear(reload, fill) : qlx::kNotInitialised;
      out = world_ ? world_->services() : nullptr;
      return result;
    });
    // An emptied world, or one that a file replaced, starts again from the member's default properties, as a world
    // just read: it holds no light that the member made, and its first shader's texture is the one #Default gives.
    scriptWorld_->setResetObserver([this] {
      properties_->worldEmptied();
      properties_->reset();
      properties_->worldRead();
      for (CZun3dActor* actor : actors_) actor->worldRenewed();
    });
    scriptWorld_->setLoadState([this] { return loadState(); });
    scriptWorld_->setLoadFigures([this] {
      CZun3dWorld::LoadFigures figures;
      if (world_) {
        world_->GetBytesLoaded(&figures.received);
        world_->GetTotalBytes(&figures.expected);
        world_->GetLoadProgress(&figures.percent);
      }
      figures.state = shownLoadState();
      return figures;
    });
    scriptWorld_->setNestedLoad([this](bool begins) {
      if (world_) begins ? world_->PushLoadStatus() : world_->PopLoadStatus();
      for (CZun3dActor* actor : actors_) begins ? actor->keepCameras() : actor->putBackCameras();
    });
    scriptWorld_->setReadWhole([this](uint64_t bytes) {
      if (world_) world_->NoteReadWhole(uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)));
    });
  }
  return scriptWorld_.get();
}

ZunResult CZun3dAsset::SetProp(Symbol property, const ScriptValue& value) {
  // What the member's settings do to its world the movie keeps, as it keeps the settings: a save takes back what the
  // colours and the camera's place give the world before it digests it, which costs nothing here. The few settings
  // that make or delete objects, or reach every model, have the world digested before and again after, when they
  // change.
  const bool beyond = untouchedDigest_ && properties_->changesWorldBeyondRows(property, value);
  const bool changedBefore = beyond && changedSinceUntouched();
  const ZunResult result = properties_->set(property, value);
  if (beyond && !changedBefore) untouchedDigest_.reset();
  if (failed(result)) {
    failedSet_ = {property, describeSetFailure(property, value, result)};
    return result;
  }
  isEmpty_ = false;
  noteChange(kAssetPropsChanged);
  for (CZun3dActor* actor : actors_) actor->copyMemberRow(property);
  return result;
}

Bytes CZun3dAsset::saveProps() { return savePropsCutting(nullptr); }

Bytes CZun3dAsset::savePropsCutting(std::vector<std::string>* cutSymbols) {
  // A save of the whole world keeps the member's settings as the world has them.
  if (scriptWorld_ && scriptWorld_->saveMode() == 4) ReadWorldDefaults();
  return properties_->save(cutSymbols);
}

// A symbol's name in the member's settings, its userData, is kept to the whole characters within the 255 bytes that
// the movie's settings hold for a name: the save tells of each it cuts, and of the bytes it keeps.
void CZun3dAsset::tellOfCutSymbols(const std::vector<std::string>& cut) {
  constexpr size_t kShown = 40;
  for (const std::string& name : cut) {
    logLine(
        "Saving {}: the symbol #{}... in its userData is cut to its first {} bytes of {}, the whole characters within "
        "the {} bytes of the longest name the movie keeps",
        describeMember(), txt_Truncate(name, kShown), txt_Truncate(name, property_values::kLongestSymbol).size(),
        name.size(), property_values::kLongestSymbol);
  }
}

// The movie's save of a linked member's whole world writes the world to the member's file as well; a file that the
// disk will not store fails the movie's save, which writes both files or neither. A world that cannot be written as
// a world file, or whose file is on a server, leaves its file as it was and the movie is saved without it. A save
// writes every member's settings, its media only when the member said that it changed, so this is where the save tells
// of what it leaves out.
ZunResult CZun3dAsset::StreamOutProps(IZunStream& stream) {
  const bool whole = scriptWorld_ && scriptWorld_->saveMode() == 4;
  std::vector<std::string> cut;
  const Bytes properties = savePropsCutting(&cut);
  tellOfCutSymbols(cut);
  if (whole) {
    const ZunResult result = saveLinkedWorld();
    if (failed(result) && scriptWorld_->saveFailure() == CZun3dWorld::SaveFailure::NotStored) return result;
  } else if (savesMarkedOnly()) {
    logLine(
        "Saving {}: its FileSaveMode is #saveMarked, so the movie keeps of its world only the objects marked for "
        "saving "
        "since that was set; the rest of the world is not saved",
        describeMember());
  } else if (!savesSceneOrPalettes()) {
    tellOfUnsavedChanges();
  }
  return writeWholeStream(stream, properties);
}

// A save of the marked objects writes only those into the movie, in place of the world that the member read; the
// movie keeps no world of a linked member.
bool CZun3dAsset::savesMarkedOnly() const {
  constexpr int32_t kSaveMarked = 1;
  return scriptWorld_ && scriptWorld_->saveMode() == kSaveMarked && !linked();
}

// A save of the scene or of the palettes writes the world as scripts left it into the movie, which keeps no world of a
// linked member.
bool CZun3dAsset::savesSceneOrPalettes() const {
  constexpr int32_t kSaveScene = 2, kSavePalettes = 3;
  const int32_t mode = scriptWorld_ ? scriptWorld_->saveMode() : 0;
  return (mode == kSaveScene || mode == kSavePalettes) && !linked();
}

// What scripts did to the world is lost unless they asked for the whole world to be saved, or for its scene or its
// palettes: the movie keeps the media, or the link to the file, that the member read.
void CZun3dAsset::tellOfUnsavedChanges() {
  if (!changedSinceUntouched()) return;
  logLine(
      "Saving {}: what scripts changed in its world is not saved, since no saveWorld() asked for the whole world; "
      "the movie keeps the world as the member read it",
      describeMember());
}

// A linked member keeps no world in the movie: a save of its whole world goes to its file, and once that is written
// the member saves as loaded again.
ZunResult CZun3dAsset::saveLinkedWorld() {
  if (!scriptWorld_ || !linked()) return kOk;
  ScriptValue name;
  if (failed(properties_->get(symbolFor("pathName"), name)) || !name.isString() || name.text().empty()) return kOk;
  // A file on a server is read and never written: the movie is saved without the world, as it is without one that
  // cannot be written as a world file.
  if (path_FromText(name.text()).isUrl()) {
    logLine(
        "Saving the world of {} to its file \"{}\": it is not saved, since the file is on a server, which the player "
        "does not write to; the movie keeps the link to it",
        describeMember(), name.text());
    return kOk;
  }
  if (const ZunResult result = scriptWorld_->saveToFile(name.text()); failed(result)) {
    const CZun3dWorld::SaveFailure failure = scriptWorld_->saveFailure();
    logLine("Saving the world of {} to its file \"{}\": it is not saved, since {}{}", describeMember(), name.text(),
            CZun3dWorld::describe(failure),
            failure == CZun3dWorld::SaveFailure::NotStored ? "" : "; the file keeps the world as it was");
    return result;
  }
  ReportLeftOut(scriptWorld_->leftOut(), name.text());
  // Until the file is in its place, a failed save of the movie leaves the world to be saved whole again.
  file_WhenSaved([this] {
    if (scriptWorld_) scriptWorld_->putSaveMode(0);
  });
  return kOk;
}

ZunResult CZun3dAsset::loadProps(ByteSpan bytes) {
  if (bytes.empty()) return kOk;
  // A member read from a movie has its world in the movie, or in its file, until the media is read.
  isEmpty_ = false;
  mediaUnread_ = true;
  return properties_->load(bytes);
}

ZunResult CZun3dAsset::CallFunction(ZunMmCallInfo& call) {
  // The member's own methods; numbers stand for the member and its callback, never their addresses.
  if (call.method == symbolFor("showProps")) return properties_->print(), kOk;
  if (call.method == symbolFor("isEmpty")) return call.result = int64_t{isEmpty_}, kOk;
  if (call.method == symbolFor("revertToWorldDefaults")) return properties_->revertToWorldDefaults();
  if (call.method == symbolFor("addEdActorCount")) return ++editorActorCount_, kOk;
  if (call.method == symbolFor("subEdActorCount")) return --editorActorCount_, kOk;
  // These, and every method of the member's table that succeeds, make the member no longer empty.
  if (call.method == symbolFor("getZunInterface")) return isEmpty_ = false, call.result = serial_ * 2, kOk;
  if (call.method == symbolFor("getAssetCallback")) return isEmpty_ = false, call.result = serial_ * 2 + 1, kOk;
  // The world that a method works on is the one of the member's media, which the movie may not have read yet; the
  // methods of the world's own table wait until it has loaded far enough.
  const bool ownMethod = LookupMethodIndex(Kind3d::CastMember, call.method) != kNoSuchName;
  const bool replacesWorld = call.method == symbolFor("loadFile");
  // A world whose load failed is there to answer the others, empty; one whose media could not be had otherwise is not.
  if (const ZunResult result = ownMethod ? ensureWorldReady(replacesWorld) : readMediaOnce();
      failed(result) && (ownMethod || loadState() != loadstate::kFailed)) {
    return ownMethod ? result : kErrWorldNotReady;
  }
  // The error of a load is known once the member has tried to read its media.
  if (call.method == symbolFor("getError")) {
    call.result = loadError_.empty() ? ScriptValue(int64_t{0}) : ScriptValue(symbolFor(loadError_));
    return kOk;
  }
  if (call.method == symbolFor("clearError")) return loadError_ = {}, isEmpty_ = false, kOk;
  rememberUntouchedWorld();
  CZun3dWorld* world = ScriptWorld();
  const ZunResult result = !world                 ? kErrNoWorld
                           : savesToOwnFile(call) ? saveToOwnFile(*world, call)
                                                  : CallWorldMethod(*world, call);
  if (failed(result) && call.failure.empty()) call.failure = describeFailure(call, result, world);
  // What scripts did to the world exists only here now: the movie keeps it rather than reading the media again.
  if (!failed(result)) noteChange(kAssetMediaChanged);
  if (!failed(result) && call.method == symbolFor("loadFile")) scriptLoaded_ = true;
  if (!failed(result) && call.method == symbolFor("camera")) cameraReached(call.result);
  if (!failed(result) && changesWorld(call.method)) scriptsChangedWorld_ = true;
  constexpr std::string_view kFilling[] = {"clearError", "stream", "saveWorld", "savew3d"};
  const bool filling =
      ownMethod || std::ranges::any_of(kFilling, [&](std::string_view name) { return symbolFor(name) == call.method; });
  if (!failed(result) && filling) isEmpty_ = false;
  return result;
}

namespace {

// The kind of object that a method of the member makes or copies, in words: newModelResource makes a "model
// resource", cloneMotionFromCastmember copies a "motion".
// The palettes that the member's methods make objects in, by the kind of object that each makes.
constexpr std::pair<std::string_view, Family3d> kMadeFamilies[] = {
    {"model", Family3d::Models},
    {"group", Family3d::Groups},
    {"light", Family3d::Lights},
    {"camera", Family3d::Cameras},
    {"model resource", Family3d::ModelResources},
    {"mesh", Family3d::ModelResources},
    {"particle", Family3d::ModelResources},
    {"physics mesh", Family3d::ModelResources},
    {"shader", Family3d::Shaders},
    {"texture", Family3d::Textures},
    {"motion", Family3d::Motions},
};

std::string kindMadeBy(std::string_view method) {
  for (const std::string_view prefix : {"new", "clone"}) {
    if (method.starts_with(prefix)) method.remove_prefix(prefix.size());
  }
  if (const size_t from = method.find("FromCastmember"); from != std::string_view::npos)
    method = method.substr(0, from);
  std::string words;
  for (const char c : method) {
    if (std::isupper(static_cast<unsigned char>(c)) && !words.empty()) words += ' ';
    words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return words;
}

// Why a world file that a script named did not load; empty where the failure was not the file's.
std::string readFailureText(std::string_view file, ZunResult result) {
  constexpr ZunResult kNotAboutTheFile[] = {kErrStringExpected, kErrOutOfMemory, kErrArguments1, kErrArguments2,
                                            kErrArguments3,     kErrArguments4,  kErrArguments5};
  if (file.empty() || std::ranges::find(kNotAboutTheFile, result) != std::end(kNotAboutTheFile)) return {};
  if (result == kErrFileNotFound) return fmt::format("The world file \"{}\" was not found", file);
  // The world's own state refuses a load before the file is opened, and says so itself.
  if (result == kErr3dNotSupported) {
    return fmt::format("The world file \"{}\" is of a format version that is not read", file);
  }
  // Whatever else stopped the load, the file's blocks held it.
  return fmt::format("The file \"{}\" is no world file, or it is damaged", file);
}

}  // namespace

// What a script is told when one of the member's methods fails, in the member's own words: the file that could not be
// read or written, the name that the world already holds, or a kind of shader that it does not make.
std::string CZun3dAsset::describeFailure(const ZunMmCallInfo& call, ZunResult result, CZun3dWorld* world) {
  const std::string_view method = sym_GetName(call.method);
  const auto text = [&](size_t n) {
    return call.args.size() > n + 1 && call.args[n + 1].isString() ? std::string(call.args[n + 1].text()) : "";
  };
  // A name that can be no file's: none, or a folder's.
  if ((method == "savew3d" || method == "loadFile") && result == kErrBadParam && call.args.size() > 1 &&
      call.args[1].isString()) {
    const std::string file = text(0);
    if (file.empty()) return fmt::format("{} takes the name of a world file, and \"\" names none", method);
    if (world && ScriptNamesFolder(world->callback(), file, method == "loadFile")) {
      return method == "savew3d" ? fmt::format("The world could not be saved to \"{}\", since that is a folder", file)
                                 : fmt::format("\"{}\" is a folder, not a world file", file);
    }
  }
  if (method == "savew3d" && !text(0).empty() && !readFailureText(text(0), result).empty()) {
    const std::string file = text(0);
    const auto why = world ? world->saveFailure() : CZun3dWorld::SaveFailure::None;
    if (why == CZun3dWorld::SaveFailure::None)
      return fmt::format("The world could not be saved to the file \"{}\"", file);
    return fmt::format("The world could not be saved to the file \"{}\", since {}", file, CZun3dWorld::describe(why));
  }
  if (method == "loadFile") return readFailureText(text(0), result);
  if (result == kErr3dNameTaken && !text(0).empty()) {
    // The name may be held by an object of another kind that shares the palette: a group's name by a model.
    const std::string made = kindMadeBy(method);
    for (const auto& [word, family] : kMadeFamilies) {
      if (word != made || !world) continue;
      if (std::string holder = world->holderWord(family, text(0)); !holder.empty())
        return NameTakenText(holder, text(0));
    }
    return NameTakenText(made, text(0));
  }
  // The world finds no shader of a kind that it does not make.
  if (method == "newShader" && result == kErr3dNotFound && call.args.size() > 2 && call.args[2].isSymbol()) {
    return fmt::format("#{} is not a kind of shader", sym_GetName(call.args[2].symbol()));
  }
  // Nor a light, whose name may be refused as well.
  if (call.args.size() > 2 && call.args[2].isSymbol() && (result == kErrBadParam || result == kErr3dNotFound)) {
    const Symbol kind = call.args[2].symbol();
    if (const int32_t light = LookupConstant(kind);
        method == "newLight" && (light < constant3d::kAmbient || light > constant3d::kSpot)) {
      return fmt::format("#{} is not a kind of light", sym_GetName(kind));
    }
  }
  return {};
}

// A member names its world's file by the path properties, which read the file at once.
std::string CZun3dAsset::describeSetFailure(Symbol property, const ScriptValue& value, ZunResult result) {
  const bool namesFile =
      property == symbolFor("pathName") || property == symbolFor("URL") || property == symbolFor("fileName");
  if (namesFile && value.isString()) return readFailureText(value.text(), result);
  if (property == sym_NameStoreFind("FileSaveMode") && value.isSymbol() && result == kErrOutOfRange) {
    return fmt::format("#{} is not a save mode", sym_GetName(value.symbol()));
  }
  if (property == sym_NameStoreFind("PrimitiveOrientation") && value.isSymbol() && result == kErrBadParam) {
    return fmt::format("#{} is not an orientation of primitives", sym_GetName(value.symbol()));
  }
  // A property that takes one of a few symbols names them.
  if (value.isSymbol() && result == kErrOutOfRange) {
    for (const PropertyRow& row : MemberPropertyRows()) {
      if (row.kind != PropertyKind::Enumeration || sym_NameStoreFind(row.name) != property) continue;
      std::string names;
      for (const std::string_view name : row.enumeration)
        names += fmt::format("{}#{}", names.empty() ? "" : ", ", name);
      return fmt::format("#{} is not a value of {}, which takes {}", sym_GetName(value.symbol()), row.name, names);
    }
  }
  // Any other value out of range, a place of the default camera that is not finite among them.
  if (result == kErrOutOfRange) {
    return fmt::format("The 3D member refuses {} for its {}", ValueWords(value), sym_GetName(property));
  }
  return {};
}

std::string CZun3dAsset::FailureText(ZunResult, Symbol name) {
  if (name != failedSet_.property) return {};
  failedSet_.property = kNoSymbol;
  return std::exchange(failedSet_.words, {});
}

bool CZun3dAsset::authoring() {
  if (!authoring_) {
    const auto info = query<IZunAppInfo>(callback());
    std::string mode;
    authoring_ = info && !failed(info->GetInfo(AppInfo::RunMode, mode)) && mode == "Author";
  }
  return *authoring_;
}

namespace {

// The digest of the whole world with each model that only its motions moved where it stood before they moved it, and
// each player's play list with the motions that ended by themselves still on it, and skinned meshes at rest: a place
// or a pose that a playing motion gave, or the end of a motion, is no change of a script's, and the movie's world
// plays its motions again.
ZunResult digestBesideMotions(CZun3dWorld& world, uint64_t& out) {
  // The engine cleans a node's local matrix, a scale within a hair of 1 made 1, when it first takes the node's place
  // in the world: the digest takes every place first, so that the cleaning, done before a draw or after it, is no
  // change of a script's.
  for (const Family3d family : {Family3d::Groups, Family3d::Models, Family3d::Lights, Family3d::Cameras}) {
    const int32_t nodes = world.count(family);
    for (int32_t at = 0; at < nodes; ++at) {
      Ref<QLXMarker> marker;
      const QLXSGMatrix* place = nullptr;
      if (failed(world.byIndex(family, at, marker))) continue;
      if (const Ref<QLXNode> node = qlxQuery<QLXNode>(marker)) (void)node->GetWorldMatrixPtr(&place);
    }
  }
  std::vector<std::pair<QLXSGMatrix*, QLXSGMatrix>> moved;
  std::vector<std::pair<Ref<CQLXSkeletonModifierParam>, size_t>> ended;
  std::vector<std::pair<CQLXSkeletonModifier*, CQLXSkeletonModifier::SkinnedPose>> skinned;
  const int32_t count = world.count(Family3d::Models);
  for (int32_t at = 0; at < count; ++at) {
    Ref<QLXMarker> model;
    if (failed(world.byIndex(Family3d::Models, at, model))) continue;
    const Ref<QLXNode> node = qlxQuery<QLXNode>(model);
    if (!node) continue;
    for (Ref<QLXModifierParam> param = node->GetModifierParams(); param; param = param->GetNext()) {
      if (auto player = qlxQuery<CQLXSkeletonModifierParam>(param.get())) {
        CQLXSkeletonModifier* modifier = player->GetModifier();
        // A resource's meshes are skinned once for all the models that share it.
        if (modifier && std::ranges::find(skinned, modifier, &decltype(skinned)::value_type::first) == skinned.end()) {
          if (CQLXSkeletonModifier::SkinnedPose pose; modifier->restPose(pose)) {
            skinned.emplace_back(modifier, std::move(pose));
          }
        }
        if (const size_t back = player->putOwnEndsBack()) ended.emplace_back(std::move(player), back);
      }
    }
    CQLXNode* own = node->nodeState();
    const QLXSGMatrix* before = own ? own->placeBeforeMotion() : nullptr;
    QLXSGMatrix* local = nullptr;
    if (!before || qlxFailed(node->GetLocalMatrixPtr(&local)) || !local) continue;
    // The writer reads local matrices only; each goes back before anything else reads the world.
    moved.emplace_back(local, *local);
    *local = *before;
  }
  const ZunResult result = world.wholeDigest(out);
  for (const auto& [local, now] : moved) *local = now;
  for (const auto& [player, back] : ended) player->takeOwnEndsOff(back);
  for (const auto& [modifier, pose] : skinned) modifier->putBackPose(pose);
  return result;
}

}  // namespace

void CZun3dAsset::rememberUntouchedWorld() {
  if (untouchedDigest_ || scriptsChangedWorld_ || loadState() == loadstate::kFailed) return;
  // A played movie spares a world that streams in a digest at each step of its load, and waits for the whole world.
  if (!authoring() && loadState() != loadstate::kComplete) return;
  CZun3dWorld* world = ScriptWorld();
  uint64_t digest = 0;
  if (!world || failed(digestBesideMotions(*world, digest))) return;
  untouchedDigest_ = digest;
  untouchedRows_ = properties_->save();
  untouchedViewports_.clear();
  for (int32_t at = 0;; ++at) {
    Ref<QLXMarker> camera;
    if (failed(world->byIndex(Family3d::Cameras, at, camera))) break;
    std::pair<float, float> size;
    if (const auto view = qlxQuery<QLXView>(camera);
        view && !qlxFailed(view->GetViewportSizeF(&size.first, &size.second))) {
      untouchedViewports_.emplace_back(camera, size);
    }
  }
}

ZunResult CZun3dAsset::keptDigest(CZun3dWorld& world, uint64_t& out) {
  // A camera that its sprite fitted to the sprite's new size follows the sprite, which the movie keeps.
  std::vector<std::pair<CQLXView*, std::pair<float, float>>> refitted;
  for (const auto& [camera, size] : untouchedViewports_) {
    const Ref<QLXView> view = qlxQuery<QLXView>(camera);
    auto* own = dynamic_cast<CQLXView*>(view.get());
    std::pair<float, float> now;
    if (!own || qlxFailed(own->GetViewportSizeF(&now.first, &now.second))) continue;
    if (now == size || own->fittedSize() != now) continue;
    refitted.emplace_back(own, now);
    own->SetViewportSize(size.first, size.second);
  }
  const ZunResult result =
      properties_->withRowsAsBefore(untouchedRows_, [&] { return digestBesideMotions(world, out); });
  for (const auto& [view, size] : refitted) view->SetViewportSize(size.first, size.second);
  return result;
}

void CZun3dAsset::cameraReached(const ScriptValue& camera) {
  for (CZun3dActor* actor : std::vector(actors_)) actor->cameraReached(camera);
}

void CZun3dAsset::spareSpriteFit() {
  if (untouchedDigest_ && !changedSinceUntouched()) untouchedDigest_.reset();
}

bool CZun3dAsset::changedSinceUntouched() {
  uint64_t digest = 0;
  CZun3dWorld* world = ScriptWorld();
  if (!scriptsChangedWorld_ && untouchedDigest_ && world && !failed(keptDigest(*world, digest))) {
    scriptsChangedWorld_ = digest != *untouchedDigest_;
  }
  return scriptsChangedWorld_;
}

// The member's methods that put another world in place of the member's, which a save of the world as the member read
// it does not keep; what the others add, delete or change the digest tells.
bool CZun3dAsset::changesWorld(Symbol method) {
  return method == symbolFor("loadFile") || method == symbolFor("resetWorld");
}

// savew3d without a file, in a projector, writes a linked member's world to the member's own file; in the authoring
// program it marks the media as changed, as every method that succeeds does.
bool CZun3dAsset::savesToOwnFile(const ZunMmCallInfo& call) const {
  if (call.method != symbolFor("savew3d") || call.args.size() != 1 || !linked()) return false;
  const auto info = query<IZunAppInfo>(callback());
  std::string mode;
  return info && !failed(info->GetInfo(AppInfo::RunMode, mode)) && mode == "Projector";
}

ZunResult CZun3dAsset::saveToOwnFile(CZun3dWorld& world, ZunMmCallInfo& call) {
  ScriptValue path;
  if (failed(properties_->get(symbolFor("pathName"), path)) || !path.isString() || path.text().empty()) return kOk;
  const ScriptValue named[] = {call.args[0], path};
  ZunMmCallInfo withFile{call.method, call.methodIndex, named, {}};
  const ZunResult result = CallWorldMethod(world, withFile);
  call.result = withFile.result;
  return result;
}

// Once read, the media is not read again: that would empty the world of what scripts did to it, and stop its clock.
// Nor is it read over a world that a script's loadFile gave, whose load leaves no state of its own: once the movie is
// saved, the media reads as unchanged, and reading it would put the member's world back in place of the file's.
ZunResult CZun3dAsset::readMediaOnce() {
  if (scriptLoaded_) return kOk;
  if (CZun3dWorldEngine* world = World(); world && world->LoadState() != loadstate::kNothing) return kOk;
  const ZunResult result = ensureMedia();
  // Whatever the movie had of the member it has handed over now, or has none.
  mediaUnread_ = false;
  return result;
}

int32_t CZun3dAsset::loadState() const {
  const int32_t state = world_ ? world_->LoadState() : loadstate::kNothing;
  return state == loadstate::kNothing ? loadstate::kComplete : state;
}

// Before any load a member has nothing to load only when the movie holds no media of it still to be read and it
// names no file of its own. A script's loadFile reads its file whole before it answers, beside the world's own
// load: the world it gave is as loaded as it will be.
int32_t CZun3dAsset::shownLoadState() const {
  const int32_t state = world_ ? world_->LoadState() : loadstate::kNothing;
  if (state != loadstate::kNothing) return state;
  return !scriptLoaded_ && (mediaUnread_ || namesOwnFile()) ? loadstate::kNothing : loadstate::kComplete;
}

bool CZun3dAsset::namesOwnFile() const {
  ScriptValue path;
  return linked() && !failed(properties_->get(symbolFor("pathName"), path)) && path.isString() && !path.text().empty();
}

// A world that is being read is reached at its first group of objects, or once whole when the member preloads; one
// whose load failed is not reached at all.
bool CZun3dAsset::loadedFarEnough() const {
  return scriptLoaded_ || loadState() >= (preloads() ? loadstate::kComplete : loadstate::kFirstGroup);
}

ZunResult CZun3dAsset::ensureWorldReady(bool replacing) {
  if (scriptLoaded_) return kOk;
  // Media that the player could not hand over leaves the world unready, whatever the player answered.
  const ZunResult media = readMediaOnce();
  if (!ScriptWorld()) return kErrNoWorld;
  // A load that failed has ended: a world file read in its place is the way out of it.
  if (replacing && loadState() == loadstate::kFailed) return kOk;
  return !failed(media) && loadedFarEnough() ? kOk : kErrWorldNotReady;
}

// The sprite's rectangle about its loc: the member's default rectangle, moved so that its registration point lies at
// the loc.
ZunResult CZun3dAsset::GetDefaultRect(GfxRect& rect) {
  ScriptValue stored, point;
  const auto values = query<IZunMmUtils>(callback());
  GfxRect defaultRect;
  GfxPoint reg;
  if (!values || failed(properties_->get(symbolFor("defaultRect"), stored)) ||
      failed(properties_->get(symbolFor("regPoint"), point)) || failed(values->ValueToRect(stored, defaultRect)) ||
      failed(values->ValueToPoint(point, reg))) {
    return kErrNoInterface;
  }
  rect = {defaultRect.left - reg.x, defaultRect.top - reg.y, defaultRect.right - reg.x, defaultRect.bottom - reg.y};
  return kOk;
}

// A new member's world has the lights of its settings, and the member stays in memory.
ZunResult CZun3dAsset::InitNewMedia(uint32_t) {
  if (const ZunResult result = FreeMedia(); failed(result)) return result;
  if (!ScriptWorld()) return kErrNoWorld;
  if (const ZunResult result = properties_->startNew(); failed(result)) return result;
  const auto own = member() ? query<IZunVtAssetCallback>(*member()) : nullptr;
  if (own) (void)own->SetProp(symbolFor("purgePriority"), ScriptValue(int64_t{0}));
  return kOk;
}

ZunResult CZun3dAsset::StreamInMedia(IZunStream* stream) {
  if (!World()) return kErrNoWorld;
  mediaUnread_ = false;
  if (stream) return readWorld(*stream, false);
  return linked() ? readLinkedFile() : kOk;
}

// A linked member reads its file itself, from a stream that a network file fills as it arrives: the world shows
// what has come, and the member's figures tell how much. A file that is not there is said, with its name.
ZunResult CZun3dAsset::readLinkedFile() {
  const Ref<IZunMmAssetFile> file = linkRecord();
  const Ref<IZunPathName> path = newPathName();
  if (!file || failed(file->GetLinkedFile(*path)) || path->GetString().empty()) return kOk;
  // The player's file search leaves the whole path of the file it found; a path it leaves relative is one that it
  // did not find where the movie looks, and is not looked for again beside the player.
  const PathRef local = path_FromText(path->GetString());
  Ref<IZunStream2> stream;
  const bool there = local.isUrl() || (local.rooted && file_Exists(local));
  if (!there || failed(newStreamForPath(callback(), *path, stream)) || !stream) {
    logLine("The linked world file {} is missing", path_ToShownText(path_FromText(path->GetString())));
    startLoad(false);
    linkedFile_.clear();
    world_->SetLoadFailed();
    loadError_ = "fileNotFound";
    return kErrFileNotFound;
  }
  linkedFile_ = path->GetString();
  return readWorld(*stream, false);
}

// An imported world file, or a member's media chunk, becomes the member's media, kept with the movie; the member
// takes the world's settings, as a linked member does from its file. Kept in the movie, it is preloaded.
ZunResult CZun3dAsset::ImportFromStream(IZunStream& stream) {
  properties_->preloadUnlessLinked();
  return readWorld(stream, true);
}

namespace {

// Whether `stream` starts as a world file does; the stream is left closed, as the load expects to open it.
ZunResult startsAsWorldFile(IZunStream& stream) {
  if (const ZunResult result = stream.Open(StreamMode::Read, StreamSettings::ReadAhead); failed(result)) return result;
  std::array<uint8_t, 4> magic{};
  size_t count = 0;
  const ZunResult peeked = stream.ReadAhead(MutableByteSpan(magic.data(), magic.size()), &count);
  stream.Close();
  if (failed(peeked) && peeked != kErrEndOfStream) return peeked;
  return StartsAsWorldFile(magic.data(), count) ? kOk : kErrNoAgent;
}

}  // namespace

// A file that no reader understands is refused with the member's world untouched.
ZunResult CZun3dAsset::ImportFromFile(IZunPathName& path) {
  // The file that the member unlinks from is the one its world was read from, whole: the world stays as it is.
  if (keepingWorld_) return kOk;
  Ref<IZunStream2> stream;
  if (const ZunResult result = newStreamForPath(callback(), path, stream); failed(result)) return result;
  if (!stream) return kErrFileNotFound;
  ZunResult imported = startsAsWorldFile(*stream);
  if (!failed(imported)) imported = ImportFromStream(*stream);
  ReportLoadFailure(path.GetString(), imported);
  return imported;
}

ZunResult CZun3dAsset::StreamOutMedia(IZunStream& stream) {
  // The settings go with the whole world, whichever of the two the movie writes first.
  if (scriptWorld_ && scriptWorld_->saveMode() == 4) ReadWorldDefaults();
  Bytes chunk;
  const bool whole = scriptWorld_ && scriptWorld_->saveMode() == 4;
  bool keptAsItWas = false;
  ZunResult result = mediaChunk(chunk, true, &keptAsItWas);
  if (!failed(result)) {
    if (scriptWorld_ && !keptAsItWas) ReportLeftOut(scriptWorld_->leftOut(), "the world of " + describeMember());
    result = writeWholeStream(stream, chunk);
  }
  if (failed(result) || keptAsItWas) return result;
  // Until the movie's file is in its place, a failed save of it leaves the world to be saved as the script asked.
  file_WhenSaved([this, whole] {
    if (whole) scriptsChangedWorld_ = false, untouchedDigest_.reset();
    if (scriptWorld_) scriptWorld_->putSaveMode(0);
  });
  return result;
}

ZunResult CZun3dAsset::GetStreamOutMediaSize(int64_t& size) {
  Bytes chunk;
  const ZunResult result = mediaChunk(chunk, false);
  size = std::ssize(chunk);
  return result;
}

// The member as its author knows it: its number, and its name when it has one.
std::string CZun3dAsset::describeMember() const {
  const auto own = member() ? query<IZunVtAssetCallback>(*member()) : nullptr;
  if (!own) return "a 3D member";
  const MovieMemberRef reference = own->GetMemberRef();
  std::string described = fmt::format("member {} of castLib {}", reference.member, reference.castLib);
  ScriptValue name;
  if (!failed(own->GetProp(sym_NameStoreFind("name"), name)) && name.isString() && !name.text().empty()) {
    described += fmt::format(" (\"{}\")", name.text());
  }
  return described;
}

ZunResult CZun3dAsset::FreeMedia() {
  if (actorCount_ > 0) return kErrWorldInUse;
  if (scriptWorld_) scriptWorld_->end();
  // A purge ends the load of the media, whose stream and kept blocks go with it, and empties the world.
  if (world_) world_->CancelLoad(), world_->Clear(), properties_->worldEmptied();
  // Media that was read before is read again from where it came.
  mediaUnread_ = mediaUnread_ || loadStarted_;
  loadStarted_ = loadPending_ = firstStateSeen_ = finalStateSeen_ = revertPending_ = scriptLoaded_ = false;
  untouchedDigest_.reset();
  return kOk;
}

ZunResult CZun3dAsset::mediaChunk(Bytes& chunk, bool tell, bool* keptAsItWas) {
  chunk.clear();
  if (linked()) {
    appendBigEndian(chunk, kLinkedChunkTag);
    appendBigEndian(chunk, 0);
    return kOk;
  }
  // The world is written as its save mode says: by default the blocks kept from its media.
  std::vector<uint8_t> file;
  CZun3dWorld* world = ScriptWorld();
  if (!world) return kOk;
  if (const ZunResult result = world->encode(file); failed(result)) {
    // One world that cannot be written never costs the movie around it: the movie keeps the world's media as it
    // last read or saved it, and the world stays to be saved as the script asked at the next save.
    const int32_t mode = world->saveMode();
    if (tell) {
      logLine(
          "Saving the world of {} with the movie: it is not saved, since {}; the movie keeps the world as it was "
          "last read or saved",
          describeMember(), CZun3dWorld::describe(world->saveFailure()));
    }
    if (mode == 0) return result;
    world->putSaveMode(0);
    const ZunResult kept = world->encode(file);
    world->putSaveMode(mode);
    if (failed(kept)) return result;
    if (keptAsItWas) *keptAsItWas = true;
  }
  if (file.empty()) return kOk;
  chunk.reserve(kWorldChunkHeader + file.size());
  appendBigEndian(chunk, kWorldChunkTag);
  appendBigEndian(chunk, static_cast<uint32_t>(file.size() + kWorldChunkHeader));
  appendBigEndian(chunk, kWorldChunkVersion);
  appendBigEndian(chunk, static_cast<uint32_t>(file.size()));
  chunk.insert(chunk.end(), file.begin(), file.end());
  return kOk;
}

ZunResult CZun3dAsset::NewSpriteActor(Ref<IZunUnknown>& actor) {
  if (!World()) return actor = nullptr, kErrNoWorld;
  actor = Ref<IZunUnknown>(static_cast<IZunMmXSpriteActor*>(makeRef<CZun3dActor>(callback(), *this).get()));
  ++actorCount_;
  return kOk;
}

// The module's script functions come with the world's script interface.
// The module's script functions, by their line in the message table.
ZunResult CZun3dAsset::Call(ZunMmCallInfo& call) {
  constexpr int32_t kGetRendererServices = 1, kTransform = 2, kBumpMapToNormalMap = 3, kNewPostEffect = 4;
  if (call.methodIndex == kBumpMapToNormalMap) return BumpMapToNormalMap(callback(), call.args, call.result);
  if (call.methodIndex == kTransform)
    return CZun3dTransform::Make(callback(), QLXSGMatrix::identityMatrix(), call.result);
  if (call.methodIndex == kNewPostEffect) {
    if (call.args.size() != 1) return kErrArgumentCount;
    const ZunResult made = CZun3dPPEffect::Make(callback(), call.args[0], call.result);
    if (failed(made) && call.args[0].isSymbol()) {
      call.failure = fmt::format(
          "#{} is not a kind of post effect: #ppblurmotion, #ppconvolution, #ppadjustcolor, #ppbloom, "
          "#ppblendtextures, #ppdepthoffield or #ppnightvision",
          sym_GetName(call.args[0].symbol()));
    }
    return made;
  }
  if (call.methodIndex != kGetRendererServices) return kErrNoSuchMethod;
  InitializeRenderer();
  const auto services = makeRef<CZun3dRenderServices>(callback());
  return wrap(*services, call.result);
}

}  // namespace ruvi

namespace ruvi {

namespace {

constexpr ZunResult kErrPaletteReadOnly = 0x800407D6;
constexpr ZunResult kErrBadPlace = 0x800407D8;
constexpr ZunResult kErrOneIndex = 0x800407F1;

// The member's indexed properties, in the order of its property table, with the families they reach.
struct IndexedFamily {
  std::string_view name;
  Family3d family;
};
constexpr IndexedFamily kIndexedFamilies[] = {
    {"modelResource", Family3d::ModelResources},
    {"model", Family3d::Models},
    {"light", Family3d::Lights},
    {"shader", Family3d::Shaders},
    {"texture", Family3d::Textures},
    {"camera", Family3d::Cameras},
    {"motion", Family3d::Motions},
    {"group", Family3d::Groups},
};

std::optional<Family3d> indexedFamily(Symbol property) {
  for (const IndexedFamily& row : kIndexedFamilies) {
    if (sym_NameStoreFind(row.name) == property) return row.family;
  }
  return std::nullopt;
}

}  // namespace

ZunResult CZun3dAsset::CountProps(int32_t& count) {
  count = 0;
  return kOk;
}

ZunResult CZun3dAsset::CountElements(Symbol property, int32_t& count) {
  count = 0;
  // The palettes are those of the member's media, which the movie may not have read yet, as with the methods.
  if (const ZunResult result = ensureWorldReady(); failed(result)) return result;
  CZun3dWorld* world = ScriptWorld();
  if (!world) return kErrNoWorld;
  const std::optional<Family3d> family = indexedFamily(property);
  if (!family) return kErrNoSuchProperty;
  count = world->count(*family);
  return kOk;
}

// A family's name without an index reads as a new empty list: its objects are reached by place or counted, as in
// m.model[2] and m.model.count, so that a list kept from it holds nothing of the world that may go stale.
ZunResult CZun3dAsset::GetProp(Symbol property, ScriptValue& value) {
  return indexedFamily(property) ? GetProp(ScriptValue(), property, {}, value) : getMemberProp(property, value);
}

// How far the world has loaded, asked of a member whose world the movie holds and has not read yet, is how far
// reading it comes: the media is at hand, and a movie waiting for state 4 would otherwise wait for ever. Its image is
// a picture of that world too, not of the empty one that stands for it until then.
ZunResult CZun3dAsset::getMemberProp(Symbol property, ScriptValue& value) {
  static const Symbol kReadFirst[] = {sym_NameStoreFind("state"), sym_NameStoreFind("percentStreamed"),
                                      sym_NameStoreFind("bytesStreamed"), sym_NameStoreFind("streamSize"),
                                      sym_NameStoreFind("image")};
  if (mediaUnread_ && !linked() && std::ranges::find(kReadFirst, property) != std::end(kReadFirst)) {
    (void)readMediaOnce();
  }
  return properties_->get(property, value);
}

ZunResult CZun3dAsset::GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& value) {
  const std::optional<Family3d> family = indexedFamily(property);
  if (indexes.empty()) {
    if (!family) return getMemberProp(property, value);
    const auto lists = query<IZunMmList>(callback());
    return lists ? lists->NewList(value) : kErrNoInterface;
  }
  if (const ZunResult result = ensureWorldReady(); failed(result)) return result;
  CZun3dWorld* world = ScriptWorld();
  if (!world) return kErrNoWorld;
  rememberUntouchedWorld();
  value = ScriptValue();
  if (indexes.size() > 1) return kErrOneIndex;
  if (!family) return kErrNoSuchProperty;
  if (!indexes[0].isNumber()) return kErrBadPlace;
  const double place = indexes[0].number();
  if (!(place >= 1)) return kErrBadPlace;
  // A place past the last object reads as void.
  if (place > world->count(*family)) return kOk;
  Ref<QLXMarker> object;
  if (failed(world->byIndex(*family, static_cast<int32_t>(place) - 1, object)) || !object) return kOk;
  const ZunResult made = world->valueOf(*family, object.get(), value);
  if (!failed(made) && *family == Family3d::Cameras) cameraReached(value);
  return made;
}

ZunResult CZun3dAsset::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (indexes.empty()) return SetProp(property, value);
  if (PlacesDefaultCamera(property))
    return makeRef<CameraVectorPart>(callback(), *this, property)->SetItem(indexes, value);
  return indexedFamily(property) ? kErrPaletteReadOnly : kErrNoSuchProperty;
}

ZunResult CZun3dAsset::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                     ScriptValue& reference) {
  if (indexes.empty() && PlacesDefaultCamera(property)) {
    const auto part = makeRef<CameraVectorPart>(callback(), *this, property);
    return part->wrap(*part, reference);
  }
  // An index after a property of the member's own, as in `w.userData[#a][2]`, is left to the language, which reads
  // the property and takes the item from its value, as it does when the chain ends there.
  if (!indexes.empty() && !indexedFamily(property) && properties_->rows().findRow(property) >= 0)
    return kErrNoSuchMethod;
  // An object of the world takes the next step of the chain itself.
  if (indexes.empty() || !indexedFamily(property)) return kErrAccessNotSupported;
  return ValueStep(GetProp(self, property, indexes, reference), reference);
}

}  // namespace ruvi
