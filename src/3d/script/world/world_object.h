// The script face of a 3D member's world: its objects in families (groups, models, lights, cameras, resources,
// shaders, textures, materials, motions), found, counted, made and deleted by name or place, each handed to scripts
// through its one wrapper; and the world written to and read from world files. Indexes count from 0 here; the
// member turns a script's 1-based index into these.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"
#include "registry/callback.h"

namespace ruvi {

class QLXCoreServices;
class QLXMarker;
class QLXModel;
class QLXModifierParam;
class QLXNode;
class QLXPalette;
class QLXPickObject;
class QLXReadBuffer;
class QLXWriteBuffer;
class QLXScheduler;
class QLXSceneGraph;
class QLXTask;
class CZun3dWorld;

// The families of a world's objects. The four node families share the node palette.
enum class Family3d : uint8_t {
  LightResources,
  Materials,
  ModelResources,
  Shaders,
  Textures,
  Groups,
  Models,
  Lights,
  Cameras,
  Motions,
};
inline constexpr int kFamily3dCount = 10;

// What the 3D module tells other modules when a script has reset a member's world; the data is the CZun3dWorld.
inline constexpr ZunID kWorldResetNotification = ZunID("7E3A91C4-2B6D-4F85-A0C9-3D51E8B2F647");

// The script wrapper of one engine object, kept in that object's user data while it lives. Detaching leaves the
// wrapper for the scripts that still hold it, answering that its object is gone.
class World3dWrapper : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3B0E5C21-7A44-4F0B-9D0A-6A2C1E5B7F10");

  virtual void detach() = 0;
  virtual bool alive() const = 0;
  // The wrapper's own script value, the same every time while it lives.
  virtual ZunResult value(ScriptValue& out) = 0;
  // The engine object, or null once detached.
  virtual QLXMarker* object() const = 0;
  // Stands for `replacement` from now on, as a world file read into the world puts it in the place of the wrapper's
  // object under the same name; only a wrapper of the same kind of object can, and one that cannot answers false and
  // stays as it was.
  virtual bool takeOver(QLXMarker& /*replacement*/) { return false; }
  // What of the wrapper's own script state no block of a world file carries, each described for the author.
  virtual void describeUnsaved(std::vector<std::string>& /*notes*/) {}

  // Where its world keeps the wrapper in the list of every wrapper it made; only the world sets it.
  size_t placeInWorld = SIZE_MAX;
};

// Makes the wrapper of one family's object; the classes of nodes, resources and shaders add theirs. The world's
// own plain wrapper serves every family that has none.
using WrapperMaker = ZunResult (*)(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out);
void SetWrapperMaker(Family3d family, WrapperMaker maker);

// The wrapper of an engine object, if it has one.
World3dWrapper* WrapperOf(QLXMarker& object);

// How a load with unique names names what it brings into the world.
struct WorldCopyNaming {
  // Names of a family's palette that take the new names given, whatever else the load renames.
  struct Rename {
    Family3d family;
    std::string from, to;
  };
  std::vector<Rename> renames;
  // The palettes, a bit for each palette type, whose names go on naming the world's objects.
  uint32_t shared = 0;
  // For a copy of what the world has just marked, only the marked objects' names are taken: the file's references to
  // others, such as the parent of a copied node, name the world's own.
  bool markedOnly = false;
  // What the fresh names end in before their number; empty for the name map's own, "-copy".
  std::string suffix;
};

class CZun3dWorld final {
 public:
  CZun3dWorld(IZunCallback& callback, QLXCoreServices& services);
  ~CZun3dWorld();
  CZun3dWorld(const CZun3dWorld&) = delete;
  CZun3dWorld& operator=(const CZun3dWorld&) = delete;

  IZunCallback& callback() const { return *callback_; }
  QLXSceneGraph* sceneGraph() const { return graph_.get(); }
  QLXScheduler* scheduler() const { return scheduler_.get(); }
  QLXCoreServices* services() const { return services_.get(); }
  bool alive() const { return graph_ != nullptr; }

  // Families. Counts answer 0 and the rest kErr3dGone once the world is gone.
  int32_t count(Family3d family);
  ZunResult byName(Family3d family, std::string_view name, Ref<QLXMarker>& out);
  // Whether an object of the family's palette goes by the name: for a node, one of any of the node families. A
  // deleted object's name is free again.
  bool holdsName(Family3d family, std::string_view name);
  // A script's word for the kind of the object that holds the name in the family's palette: for a node its own
  // family's, for a model resource of any kind "model resource"; empty when no object holds it.
  std::string holderWord(Family3d family, std::string_view name);
  ZunResult byIndex(Family3d family, int32_t index, Ref<QLXMarker>& out);
  ZunResult deleteByName(Family3d family, std::string_view name);
  ZunResult deleteByIndex(Family3d family, int32_t index);
  // Enters a new object of the family's engine class under the name; a node joins no hierarchy here.
  ZunResult create(Family3d family, std::string_view name, Ref<QLXMarker>& out);
  // Enters an object made elsewhere; a taken name is refused with kErr3dNameTaken.
  ZunResult addEntry(Family3d family, std::string_view name, QLXMarker& object);
  Ref<QLXNode> worldGroup();
  // Puts a new, empty group in the World's place as the node palette's default entry, once a node of the name is
  // known; the name is taken whole, whatever its length.
  ZunResult replaceWorldGroup(std::string_view name);
  // The id of an object in its family's palette; kErr3dNotFound for one that is in none.
  ZunResult entryId(Family3d family, QLXMarker& object, uint32_t& id);

  // A model resource of a kind that the primitives table names, facing as a constant says; without a name it stays
  // out of the palette, reachable through its wrapper alone.
  ZunResult newModelResource(std::string_view name, Symbol kind, Symbol facing, Ref<QLXMarker>& out);
  // A physics mesh with no meshes yet, for another component to declare and fill; without a name it stays out of
  // the palette, as a model resource does.
  ZunResult newPhysicsMesh(std::string_view name, Ref<QLXMarker>& out);
  // A shader of a kind, drawing with the material of its own name, made white when there was none.
  ZunResult newShader(std::string_view name, Symbol kind, Ref<QLXMarker>& out);
  // A light of its own light resource, of the type a constant names (#ambient, #directional, #point, #spot).
  ZunResult newLight(std::string_view name, Symbol type, Ref<QLXMarker>& out);

  // The script value of an object: its wrapper's, made on first need. Void for null.
  ZunResult valueOf(Family3d family, QLXMarker* object, ScriptValue& out);

  // Every wrapper the world made goes dead; scripts keep them as dead wrappers.
  void detachWrappers();
  // Lets go of the wrapper of an object that leaves the world.
  void detachWrapper(QLXMarker& object);

  // The world as a world file, every palette; or only what `object` takes with it (a model and its resource), and
  // what `alsoWritten` takes. `palettes` picks the palettes written, as the write manager's mask does.
  ZunResult write(std::vector<uint8_t>& out, QLXMarker* only = nullptr, uint32_t palettes = 0xFFFF,
                  std::span<const Ref<QLXMarker>> alsoWritten = {});
  // Reads a whole world file into this world at once; with `uniqueNames`, loaded objects whose names are taken get
  // fresh ones, as `naming` says. The member's load status is set aside meanwhile.
  ZunResult read(QLXReadBuffer& file, bool uniqueNames, const WorldCopyNaming& naming = {});
  // Whether a whole world file loads, into a world of its own: kOk, or why not.
  static ZunResult check(QLXReadBuffer& file);
  // Whether a whole world file loads into this world, as `read` reads it, while this world stays as it is: the file
  // is tried on a world of its own, and one that names what only this world holds (a modifier of a model that a
  // script made, say) is tried again on a copy of this world, where it finds what it names as the read will.
  ZunResult checkJoining(QLXReadBuffer& file, bool uniqueNames);
  // Reads a whole world file into a new world, which takes this one's place, as a reset does, only once the file
  // has loaded: a failure leaves this world, its wrappers and its events as they were.
  ZunResult replace(QLXReadBuffer& file, bool uniqueNames);

  // Empties the world to a new one with its default camera, all wrappers dead; with `reload`, the world is made
  // again from the blocks kept from its member's media; with `fill`, the new world is handed to it first, and only
  // when that succeeds does it take this one's place. The owner of the engine may renew the world's services for
  // this, answering the services the world goes on with, the old ones where the renewal failed.
  using Fill = std::function<QLXRESULT(QLXCoreServices& services)>;
  ZunResult reset(bool reload = false, const Fill& fill = {});
  using Renewal = std::function<QLXRESULT(bool reload, const Fill& fill, QLXCoreServices*& out)>;
  void setRenewal(Renewal renew) { renew_ = std::move(renew); }
  // Told after each reset that succeeded.
  void setResetObserver(std::function<void()> observer) { resetObserver_ = std::move(observer); }

  // Script handlers of the world's events, called on the script's object; names that are no event of the world
  // are notifications that scripts send themselves.
  struct EventTiming {
    uint32_t begin = 0, period = 0, repetitions = 0;
    // What a timer of these figures cannot do, in words that name the figure; empty when nothing is wrong with them.
    std::string refusal(Symbol event) const;
  };
  ZunResult registerEvent(Symbol event, Symbol handler, const ScriptValue& target, const EventTiming& timing,
                          QLXNode* model);
  ZunResult sendEvent(Symbol event);
  // The event name that scripts registered or sent a notification type under; VOID for a type of no name.
  ScriptValue notificationSymbol(uint32_t type) const;
  ZunResult unregisterAllEvents();

  // The models that a ray meets below the World, nearest first, into a new list. The low nibble of `options` is 1
  // for every hit and 2 for at most `maximum`; the high one 1 for each model's value, 2 for the details of each hit.
  // With `candidates`, only those models are tested.
  struct RayPick {
    float origin[3] = {}, direction[3] = {};
    uint32_t options = 0x11, maximum = 0;
    const std::vector<Ref<QLXNode>>* candidates = nullptr;
    float maximumDistance = 0;
  };
  ZunResult modelsUnderRay(const RayPick& pick, ScriptValue& out);

  // The simulation clock, which the member's sprites and the member drive.
  ZunResult setSimulationRunning(bool running);
  ZunResult stepScheduler();
  // A time before 0 is 0.
  ZunResult advanceSimulationTo(int64_t milliseconds);
  ZunResult simulationTime(uint32_t& out);
  // The clock and its timers back to their start; with `restore`, every model's key-frame and bones players
  // hold again the motions they held when the last load completed, in order and with their timing. What the restore
  // meets on the way (a model gone, a motion refused) is not reported: the answer is the clock's.
  ZunResult restartSimulation(bool restore);
  // Remembers the motions queued on every model's players, as a load that completed without merging leaves them.
  void capturePlayLists();
  // The names of the motions that the model's key-frame and bones players list, in their order.
  std::vector<std::string> motionsListedBy(QLXModel& model);

  // Orientation of new planes, as constants of the vocabulary.
  ZunResult setOrientation(Symbol mode);
  // Switches every motion player of the world on or off together.
  ZunResult enableAnimation(bool on);
  Symbol orientation();

  // What the next save writes: 0 the blocks kept from the member's load; 1 what carries the current mark, 2 that
  // after the scene graph has marked what it reaches, 3 after every palette entry has been marked, 4 both. Setting
  // a mode marks as it says (1 starts a new mark unless the world already saves in mode 1); any other value is 0.
  int32_t saveMode() const { return saveMode_; }
  ZunResult setSaveMode(int32_t mode);
  // Stores the mode without marking anything.
  void putSaveMode(int32_t mode) { saveMode_ = mode >= 1 && mode <= 4 ? mode : 0; }
  // Whether a save of everything (mode 4) also keeps what it writes as the blocks that the member reloads and saves
  // in mode 0 from then on; on from the start. Setting it sets mode 4.
  bool writeFlag() const { return writeFlag_; }
  void setWriteFlag(bool flag) { writeFlag_ = flag, saveMode_ = 4; }
  // The world file that a save in the current mode writes; the mode's marking is done afresh first.
  ZunResult encode(std::vector<uint8_t>& out);
  // The same, written into `file` as it is made; `loadsBack` then reads what was written, and a world whose file it
  // refuses is not saved, the blocks it keeps staying as they were.
  ZunResult encodeInto(QLXWriteBuffer& file, const std::function<ZunResult()>& loadsBack);
  // Saves the world in the current mode to the file that a script names: written into a draft beside it, read back
  // from the draft, and only then put in the file's place.
  ZunResult saveToFile(std::string_view name);
  // Why the last save failed: the world could not be written, what was written would not load back, or the file
  // could not be stored.
  enum class SaveFailure : uint8_t { None, NotWritten, NotLoadedBack, NotStored };
  SaveFailure saveFailure() const { return saveFailure_; }
  // The reason of a failed save, as the author reads it after "since".
  static std::string_view describe(SaveFailure failure);
  // A digest of the file that a save of the whole world would write now; nothing is marked for a save by it.
  ZunResult wholeDigest(uint64_t& out);
  // What the last `encode` or `write` left out because a world file cannot hold it, each described for the author.
  const std::vector<std::string>& leftOut() const { return leftOut_; }

  // How far the member's load has come (4 once complete or when nothing is to load, -1 after a failure), as the
  // owner of the engine tells it.
  int32_t loadState() const { return loadState_ ? loadState_() : 4; }
  void setLoadState(std::function<int32_t()> state) { loadState_ = std::move(state); }
  // The bytes of the member's media that have arrived while it streams in, all that it will bring (0 until known),
  // and the first as a percentage of the second, as the owner of the engine tells them; and the load state that the
  // member shows, which is 0, not 4, while media that the member has is still to be read.
  struct LoadFigures {
    uint32_t received = 0, expected = 0, percent = 0;
    int32_t state = 4;
  };
  LoadFigures loadFigures() const { return loadFigures_ ? loadFigures_() : LoadFigures{}; }
  void setLoadFigures(std::function<LoadFigures()> figures) { loadFigures_ = std::move(figures); }
  // Told as a merge into the world begins (true) and ends, so that the member's load status is set aside meanwhile.
  void setNestedLoad(std::function<void(bool begins)> nested) { nestedLoad_ = std::move(nested); }
  // Told of the size of a world file that a script's loadFile read whole, which the member's figures then show.
  void setReadWhole(std::function<void(uint64_t bytes)> told) { readWhole_ = std::move(told); }
  void noteReadWhole(uint64_t bytes) const {
    if (readWhole_) readWhole_(bytes);
  }

  // An opaque number by which scripts name this world to another member's world; no address.
  int64_t handle() const { return handle_; }
  // The live world of that number, or null.
  static CZun3dWorld* FromHandle(int64_t handle);

  // Lets go of the engine; every operation then answers that the world is gone.
  void end();

 private:
  friend class WorldWrapperRegistry;
  ZunResult palette(Family3d family, Ref<QLXPalette>& out);
  // An object that scripts hold a wrapper of and that a palette of the world holds, with its model resource name.
  struct WrappedEntry {
    Ref<QLXMarker> object;
    std::string resourceName;
    bool resource = false;
  };
  // Those of the palettes given, a bit for each palette type.
  std::vector<WrappedEntry> wrappedEntries(uint32_t palettes);
  // Of those objects that no palette holds any more, a model resource's wrapper goes on with the resource of its name
  // when it is of the same kind; the other wrappers are let go.
  void detachLeft(std::span<const WrappedEntry> entries);
  // A model's modifier parameter that scripts hold a wrapper of.
  struct WrappedParam {
    Ref<QLXModel> model;
    Ref<QLXModifierParam> param;
  };
  std::vector<WrappedParam> wrappedParams();
  // Lets go of the wrappers of those parameters that their model no longer holds.
  void detachLeftParams(std::span<const WrappedParam> params);
  ZunResult nodeAt(Family3d family, int32_t index, Ref<QLXMarker>& out, uint32_t* id);
  // The ids of the family's objects in ascending order, kept while the palette does not change.
  const std::vector<uint32_t>* familyIds(Family3d family);
  ZunResult deleteEntry(QLXPalette& palette, uint32_t id);
  ZunResult deleteNode(Family3d family, uint32_t id);
  ZunResult makeDefaultView();
  ZunResult attach();
  // The whole world as a world file, each object whatever its mark, the world left as it was.
  ZunResult writeWhole(QLXWriteBuffer& file);
  void describeUnsavedOfWrappers(std::vector<std::string>& notes);
  QLXRESULT notificationType(Symbol event, bool make, uint32_t& type);

  // One motion queued on one model's player at load.
  struct PlayListMember {
    std::string modelName, motionName;
    float start = 0, end = 0, scale = 1;
    bool hasEnd = false;
    bool hasOffset = false;
    float offset = 0;
    bool loop = false, synchronised = false;
  };
  using PlayListCache = std::vector<PlayListMember>;
  ZunResult capturePlayList(QLXModel& model, const std::string& modelName, Symbol player, PlayListCache& cache);
  void restorePlayLists(Symbol player, const PlayListCache& cache);

  Ref<IZunCallback> callback_;
  Ref<QLXCoreServices> services_;
  Ref<QLXSceneGraph> graph_;
  Ref<QLXScheduler> scheduler_;
  struct Wrapped {
    Ref<QLXMarker> object;
    Ref<World3dWrapper> wrapper;
  };
  // Every wrapper made, in the order made; one detached on its own leaves its place empty until the empty places
  // are half the list, so that detaching each of many wrappers takes constant time and the rest keep their order. A
  // deque, so that adding to a long list moves none of it.
  std::deque<Wrapped> wrappers_;
  size_t emptyWrapperPlaces_ = 0;
  struct Registration {
    uint32_t id;
    Ref<QLXTask> task;
  };
  std::vector<Registration> registrations_;
  std::unordered_map<Symbol, uint32_t> notificationTypes_;
  PlayListCache keyframePlayLists_, bonesPlayLists_;
  struct FamilyIndex {
    Ref<QLXPalette> palette;
    uint64_t changes = 0;
    std::vector<uint32_t> ids;
  };
  FamilyIndex families_[kFamily3dCount];
  int32_t saveMode_ = 0;
  SaveFailure saveFailure_ = SaveFailure::None;
  std::vector<std::string> leftOut_;
  bool writeFlag_ = true;
  Renewal renew_;
  std::function<void()> resetObserver_;
  std::function<int32_t()> loadState_;
  std::function<LoadFigures()> loadFigures_;
  std::function<void(bool)> nestedLoad_;
  std::function<void(uint64_t)> readWhole_;
  int64_t handle_ = 0;
};

// One hit of a pick as a property list: the model, the distance, where and with which surface normal the ray met
// it, the mesh and face from 1, the face's corners and where on the face.
ZunResult HitToPropList(CZun3dWorld& world, QLXPickObject& hit, ScriptValue& out);

// The family of a node, by the engine interfaces it answers.
Family3d NodeFamily(QLXNode& node);
Kind3d FamilyKind(Family3d family);
// The scene graph's palette that holds the family.
uint32_t FamilyPalette(Family3d family);

}  // namespace ruvi
