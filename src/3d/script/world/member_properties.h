// The script properties of a 3D member: its stored settings, kept in the movie as a property chunk, and the rows
// that its world answers. Setting a colour or the camera's place changes the world at once.
#pragma once

#include <memory>
#include <string>

#include "3d/script/properties/property_set.h"
#include "3d/script/world/world_object.h"
#include "interfaces/host/callbacks.h"
#include "platform/files/path_ref.h"

namespace ruvi {

// The property chunk: its tag and its size, each 32 bits big-endian, then the property stream.
inline constexpr uint32_t kMemberPropertiesTag = 0x33445052;  // "3DPR"
inline constexpr int32_t kMemberPropertiesVersion = 6;

// cameraPosition and cameraRotation, which place and turn the member's default camera.
bool PlacesDefaultCamera(Symbol name);

class CZun3dMemberProperties {
 public:
  // `world` answers for the member's world, null while there is none.
  CZun3dMemberProperties(IZunCallback& callback, std::function<CZun3dWorld*()> world);
  ~CZun3dMemberProperties();

  // "URL" and "fileName" are read as "pathName".
  ZunResult get(Symbol name, ScriptValue& out);
  ZunResult set(Symbol name, const ScriptValue& value);
  // Prints the rows that scripts see to the message window.
  void print() { set_->print(); }
  // The settings that the member mirrors, read back from its world once it has loaded far enough.
  ZunResult revertToWorldDefaults();
  // The settings that the member mirrors, copied from its world as it is now; the world does not change.
  void readWorldDefaults();
  // Every stored row back to its default; a member that is not linked still preloads.
  void reset();
  // A new member's settings: every row at its default and given to the world, which so gets the member's ambient
  // light, and a directional light from the top centre.
  ZunResult startNew();
  // Whether the world is to load whole before scripts and sprites use it; a member preloads from the start.
  bool preloads() const;
  // A member kept in the movie, not linked to a file, always preloads its world.
  void preloadUnlessLinked();
  // Every stored row given to the world, as once the world has read the member's media.
  void announce() { set_->announceAll(); }
  // A world that has just read the member's media or a file, or been emptied, names the texture that the texture type
  // #Default stands for from then on, its first shader's, so that giving the world the member's settings leaves that
  // shader as the file made it; and its lighting is its own, with no preset for a revert to take back.
  void worldRead();
  // The world was emptied, or another took its place: no light in it is the member's making, and a directional light
  // that it holds from then on stays when the preset is none.
  void worldEmptied() { madeDirectional_ = false; }
  // Makes the member's `image`: the world as its default camera shows it, `width` by `height` pixels.
  using ImageMaker = std::function<ZunResult(int32_t width, int32_t height, ScriptValue& out)>;
  void setImageMaker(ImageMaker maker) { image_ = std::move(maker); }

  // The stored rows, which each sprite of the member starts from.
  const PropertySet& rows() const { return *set_; }

  // A member linked to a world file: the host's record of the link, what tells the host the media changed, and what
  // loads the world from the file.
  struct Links {
    std::function<Ref<IZunMmAssetFile>()> file;
    std::function<void()> mediaChanged;
    std::function<ZunResult(const PathRef& path)> load;
    // Tells the host that the sprite's rectangle about its loc is to be asked for again, since the registration
    // point moved or the default rectangle changed.
    std::function<void(bool regPointMoved)> rectChanged;
    // Set while the member unlinks: the host then reads the linked file again as the member's own media, which is the
    // world the member already holds, with what scripts changed in it since.
    std::function<void(bool on)> keepWorld;
  };
  void setLinks(Links links) { links_ = std::move(links); }

  // `cutSymbols`, when given, receives the names of the symbols in the settings that the chunk keeps cut.
  Bytes save(std::vector<std::string>* cutSymbols = nullptr) const;
  ZunResult load(ByteSpan chunk);

  // Runs `digest` with the world as the rows of `before`, a chunk of `save`, gave it where the rows that the movie
  // keeps with the world have changed since: the background, the default camera's place, the colours of the member's
  // lights and of the first shader. The world is put back as it was afterwards.
  ZunResult withRowsAsBefore(ByteSpan before, const std::function<ZunResult()>& digest);
  // Whether setting the row to `value` changes the world in a way that withRowsAsBefore cannot take back: it makes
  // or deletes objects, or reaches every model's players, and the setting does not stay as it was.
  bool changesWorldBeyondRows(Symbol name, const ScriptValue& value) const;

 private:
  ZunResult changed(size_t row, PropertyChange change, PropertyValue& value);
  ZunResult computed(size_t row, PropertyValue& value);
  ZunResult setComputed(size_t row, PropertyValue& value);
  ZunResult apply(size_t row);
  Symbol alias(Symbol name) const;

  IZunCallback& callback_;
  std::function<CZun3dWorld*()> world_;
  std::unique_ptr<PropertySet> set_;
  ImageMaker image_;
  Links links_;
  ZunResult linkTo(const std::string& name);
  ZunResult setLinked(bool linked);
  bool linked() const;
  ZunResult applyDirectional();
  ZunResult applyRect(size_t row);
  ZunResult setOnFirstShader(std::string_view property, const ScriptValue& value);
  ZunResult applyTextureType();
  ZunResult applyTextureMember(CZun3dWorld& world);
  ScriptValue readOf(const ScriptValue& object, std::string_view property);
  ScriptValue backgroundOf(CZun3dWorld& world);
  ScriptValue valueIn(CZun3dWorld& world, Family3d family, std::string_view name, int32_t at = 0);
  // A row taken from the world, unless the world has no value for it.
  void take(size_t row, const ScriptValue& value);
  // Takes the default camera's place and background and the first shader's colours; answers the first shader.
  ScriptValue takeViewAndColours(CZun3dWorld& world);
  ZunResult applyToPlayers(std::string_view property, int64_t on);

  bool quiet_ = false;            // rows announced from a stream change nothing in the world
  bool madeDirectional_ = false;  // the world's directional light is the one that the member's preset made
  std::string defaultTexture_;    // the world texture that the texture type #Default gives the first shader
  int64_t revertPreset_ = 0;      // the preset a revert takes back: the one last set, or none for a world just read
};

}  // namespace ruvi
