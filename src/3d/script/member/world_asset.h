// The media object of a 3D member: it owns the member's world, keeps it in the movie as a media chunk that holds a
// world file, and makes the actors that show it on the stage.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "3d/script/actor/world_renderer.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/module/module_hold.h"
#include "3d/script/world/member_properties.h"
#include "3d/script/world/world_files.h"
#include "3d/script/world/world_object.h"
#include "interfaces/host/notifications.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/module/script_object.h"
#include "registry/dictionary.h"
#include "registry/module.h"

namespace ruvi {

class CZun3dActor;

inline constexpr ZunID kWorldAssetClassId = ZunID("6009C9B6-E654-482A-8481-5D12C6E107B5");

// The media chunk is a world file behind its media header (kWorldChunkTag). A linked member writes only its own tag
// and four zero bytes, and reads any chunk of its tag, such as the twelve bytes older movies hold, as no world: the
// player hands it the linked file instead.
inline constexpr uint32_t kLinkedChunkTag = 0x444D4433;  // "DMD3"
inline constexpr uint32_t kWorldChunkVersion = 2;

// The registry key of the kind of 3D member a class makes.
inline constexpr std::string_view k3dAssetTypeKey = "3DAssetType";

// A purge while sprites show the member, and a world that cannot be made.
inline constexpr ZunResult kErrWorldInUse = 0x800407e9;
inline constexpr ZunResult kErrNoWorld = 0x800407ea;
// A script reached for a world that has not loaded far enough.
inline constexpr ZunResult kErrWorldNotReady = 0x80040bd6;

// Scripts reach the world's objects by place through the member's eight indexed properties (`m.model[2]`,
// `m.light.count`), which the member answers as a property reference.
class CZun3dAsset final
    : public ModuleObject<DefaultAsset, IZunMmXScript, IZunInitFromDict, IZunMmXImport, DefaultPropertyReference> {
 public:
  static constexpr ZunID kClassId = kWorldAssetClassId;
  explicit CZun3dAsset(IZunCallback& callback);

  // The class's registration says which kind of 3D member this is; any kind but 0 sees the rows of variant 1.
  ZunResult InitFromDict(RegistryDict& registration) override;
  uint8_t variant() const { return variant_; }
  ~CZun3dAsset() override;
  // A member that is not linked preloads its world. A member made where the player could not be told of it listens
  // to the player from here on.
  ZunResult SetCallback(IZunMmAssetCallback* callback) override;
  // The player hears no more from the member.
  ZunResult Close() override;

  ZunResult GetDefaultRect(GfxRect& rect) override;
  ZunResult InitNewMedia(uint32_t flags) override;
  // Hands the stream to the world, whose load reads it on as it arrives.
  ZunResult StreamInMedia(IZunStream* stream) override;
  ZunResult ImportFromStream(IZunStream& stream) override;
  ZunResult ImportFromFile(IZunPathName& path) override;
  // Every save of the media leaves the world saving its original blocks again. A world that cannot be written
  // fails the save, rather than leaving the movie with no world; what a world file cannot hold is left out and
  // named on standard error.
  ZunResult StreamOutMedia(IZunStream& stream) override;
  ZunResult GetStreamOutMediaSize(int64_t& size) override;
  ZunResult StreamOutProps(IZunStream& stream) override;
  ZunResult FreeMedia() override;
  ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) override;
  ZunResult Call(ZunMmCallInfo& call) override;
  ZunResult GetProp(Symbol property, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, const ScriptValue& value) override;
  ZunResult CallFunction(ZunMmCallInfo& call) override;

  // The indexed palette properties.
  ZunResult CountProps(int32_t& count) override;
  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  // The words of the last failed set of a member property, once, naming the file or value that it failed on.
  std::string FailureText(ZunResult result, Symbol name) override;

  // Made on first use; null only when the engine could not start it.
  CZun3dWorldEngine* World();
  // The world as scripts reach it; null only when the engine could not start it.
  CZun3dWorld* ScriptWorld();
  // A digest of the whole world is taken before scripts first reach it, through the member or a sprite of it, after it
  // last matched what the movie keeps, so that a save of the movie can tell whether they changed anything in it,
  // through the member or through the world's objects, that the save leaves out. The authoring program takes one
  // again before each step of a load brings more; a played movie takes none until the world has loaded whole.
  void rememberUntouchedWorld();
  // A sprite is about to fit its camera to its own size: a world that scripts left as it was has its digest taken
  // again when they next reach it, so that the fit is not told as their change.
  void spareSpriteFit();
  // A script took a camera from the member: a sprite that shows the world through it, and has not drawn yet, fits it
  // to its rectangle first.
  void cameraReached(const ScriptValue& camera);
  // The number of sprites that show the member, less those that an editor shows.
  int32_t actorCount() const { return actorCount_ - editorActorCount_; }
  // A sprite starts from the member's stored rows, and hears of each one that a script changes after.
  const PropertySet& propertyRows() const { return properties_->rows(); }
  void actorMade(CZun3dActor& actor) { actors_.push_back(&actor); }
  void actorGone(CZun3dActor& actor) {
    std::erase(actors_, &actor);
    --actorCount_;
  }
  // A load handed to the world has not yet come far enough for scripts and sprites to use it.
  bool loadPending() const { return loadPending_; }
  // The world has come far enough to be used: it has its first objects, or all of them when the member preloads, or
  // a script's loadFile gave it its content.
  bool loadedFarEnough() const;

  // The player's news that moves the world on: each frame cycle services its scheduler once, whichever sprites show
  // it; a movie starting to play from a frame puts the world's clock back to its start and its players' loop anew;
  // and a hold of the playing movie stops the clock of a world that a sprite shows, until playback goes on.
  void playerNotice(NotificationKind kind);

 protected:
  // The media chunk; empty for a world with nothing to write. A world that cannot be written as its save mode asks
  // gives the media that it last read or saved, and `keptAsItWas` says so; `tell` names the failure in the log.
  ZunResult mediaChunk(Bytes& chunk, bool tell, bool* keptAsItWas = nullptr);
  std::string describeMember() const;
  Bytes saveProps() override;
  Bytes savePropsCutting(std::vector<std::string>* cutSymbols);
  ZunResult saveLinkedWorld();
  // The member's settings taken from its world as it is now.
  void ReadWorldDefaults() { properties_->readWorldDefaults(); }
  ZunResult loadProps(ByteSpan bytes) override;
  ZunResult worldImage(int32_t width, int32_t height, ScriptValue& out);
  Ref<IZunMmAssetFile> linkRecord() const;
  bool linked() const;
  ZunResult loadLinkedFile(const PathRef& path);

 private:
  // The first load state that the world reports after a read of the member's media, or of the file it was linked
  // to, gives the world the member's settings; the world of a file just linked gives the member its settings instead.
  void startLoad(bool linking);
  ZunResult readWorld(IZunStream& stream, bool takeSettings);
  ZunResult readLinkedFile();
  void loadStateReached(int32_t state);
  // The world is far enough to be used: its clock runs from now when a sprite shows it while the movie plays.
  void loadCameFarEnough();
  bool preloads() const;
  // The state of the world's load; a member with nothing to load is as loaded as it will be.
  int32_t loadState() const;
  // The load state that scripts read: 0 while the member has media still to read, where loadState answers 4.
  int32_t shownLoadState() const;
  bool namesOwnFile() const;
  // Scripts reach the world once it has its first objects, or all of them when the member preloads, or when a
  // script's loadFile gave it its content. A world file `replacing` the world's content is read into a world whose
  // load failed, too.
  ZunResult ensureWorldReady(bool replacing = false);
  void listenToPlayer();
  void stopListening();
  bool moviePlaying() const;
  // The movie that tells the player's news holds the member.
  bool inTellingMovie() const;
  // Reads the member's media unless the world has read it already.
  ZunResult readMediaOnce();
  // A property of the member's own, not of its world's families.
  ZunResult getMemberProp(Symbol property, ScriptValue& value);
  static bool changesWorld(Symbol method);
  bool changedSinceUntouched();
  // The digest of the world as a save of the movie would give it back: with what the member's settings give the world
  // as they stood when the untouched digest was taken, and each camera that a sprite fitted at its size then.
  ZunResult keptDigest(CZun3dWorld& world, uint64_t& out);
  void tellOfUnsavedChanges();
  void tellOfCutSymbols(const std::vector<std::string>& cut);
  bool savesSceneOrPalettes() const;
  bool savesMarkedOnly() const;
  bool authoring();
  static std::string describeFailure(const ZunMmCallInfo& call, ZunResult result, CZun3dWorld* world);
  std::string describeSetFailure(Symbol property, const ScriptValue& value, ZunResult result);
  bool savesToOwnFile(const ZunMmCallInfo& call) const;
  ZunResult saveToOwnFile(CZun3dWorld& world, ZunMmCallInfo& call);
  ModuleHold hold_;
  int64_t serial_;
  bool isEmpty_ = true;       // until scripts or the movie give the member anything
  bool mediaUnread_ = false;  // the movie holds media of the member that it has not read yet
  int32_t editorActorCount_ = 0;
  Ref<CZun3dWorldEngine> world_;
  std::unique_ptr<CZun3dWorld> scriptWorld_;
  std::unique_ptr<CZun3dMemberProperties> properties_;
  std::unique_ptr<CZun3dWorldRenderer> imageRenderer_;
  int32_t actorCount_ = 0;
  std::vector<CZun3dActor*> actors_;
  uint8_t variant_ = 0;
  bool loadStarted_ = false;
  bool loadPending_ = false;
  bool firstStateSeen_ = false;
  bool finalStateSeen_ = false;
  bool revertPending_ = false;
  bool scriptLoaded_ = false;  // a script's loadFile supplies the world, until the media is purged or read anew
  // Scripts loaded or reset the world, or changed it otherwise, since the movie last kept all of it.
  bool scriptsChangedWorld_ = false;
  std::optional<uint64_t> untouchedDigest_;
  Bytes untouchedRows_;  // the member's settings when the untouched digest was taken
  std::vector<std::pair<Ref<QLXMarker>, std::pair<float, float>>> untouchedViewports_;
  std::optional<bool> authoring_;
  bool announcing_ = false;    // the member's settings go to a world that has just read its media
  bool streamingIn_ = false;   // the member's media, or a file that replaces it, is being read
  bool keepingWorld_ = false;  // the member unlinks, and the host reads its file again as its media
  class PlayerNotices;
  Ref<IZunNotificationClient> notices_;
  // The member's own load has yet to complete, when the world's play lists are remembered.
  bool playListsPending_ = false;
  // The linked file that the member's load reads, named should the load fail.
  std::string linkedFile_;
  // Why the world's last load failed, as getError names it, until clearError; empty for none.
  std::string_view loadError_;
  // What the last failed set of a member property failed on, until scripts are told.
  struct FailedSet {
    Symbol property = kNoSymbol;
    std::string words;
  } failedSet_;
};

// The world inside a media chunk, or the whole chunk when it has no tag of its own; empty for a linked member's
// chunk. Null when the tag promises more than the chunk holds.
std::optional<ByteSpan> worldFileOfChunk(ByteSpan chunk);

}  // namespace ruvi
