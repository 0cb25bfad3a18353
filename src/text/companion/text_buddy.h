// The companion of a text member that carries its 3D display mode: the extrusion, lighting and camera settings,
// the hidden 3D member that shows the text in that mode, and the outer actors of the member's sprites, which it
// switches between the 2D text actor and the 3D member's actor. It answers the properties and methods that the
// text member itself does not know.
#pragma once

#include <vector>

#include "interfaces/module/asset.h"
#include "interfaces/module/sprite_actor.h"
#include "interfaces/script_value.h"
#include "registry/callback.h"
#include "text/companion/buddy_record.h"

namespace ruvi {

class CTextAsset;
class CUberSprite;

inline constexpr ZunID kUberSpriteClassId = ZunID("30F71797-E7DB-11D0-BF74-01057A20EDEE");

enum class TextDisplayMode : int64_t { Normal = 0, ThreeD = 1 };

class TextBuddy {
 public:
  TextBuddy(IZunCallback& host, CTextAsset& asset);
  TextBuddy(const TextBuddy&) = delete;
  TextBuddy& operator=(const TextBuddy&) = delete;
  ~TextBuddy();

  bool threeD() const { return mode_ == TextDisplayMode::ThreeD; }
  IZunMmXAsset* hiddenAsset() const { return hidden_.get(); }
  const TextBuddyRecord& record() const { return record_; }
  // The record as the member stores it: the settings as its 3D member holds them now, where scripts and a world made
  // anew may have changed them.
  const TextBuddyRecord& recordToStore();
  void setRecord(const TextBuddyRecord& record) { record_ = record; }
  void reset();
  // Shows the member in the display mode it was saved in, or in the normal mode when that cannot be.
  ZunResult afterMediaLoaded();
  // What the companion adds to the member's size in memory.
  static constexpr int64_t kPropsSize = 584;

  ZunResult getProp(Symbol name, ScriptValue& value);
  ZunResult setProp(Symbol name, const ScriptValue& value);
  ZunResult callFunction(ZunMmCallInfo& call);
  // extrude3D([member]): the text's outlines as a new extruder resource of the member's world, or of the hidden
  // member's, with the companion's extrusion settings.
  ZunResult extrude(ZunMmCallInfo& call);
  // Gives the extruder the text's outlines and the companion's extrusion settings.
  ZunResult drawExtrusion(const ScriptValue& resource);
  // In the 3D display mode the hidden member's model "Text" shows the text's extrusion.
  void showExtrusion();
  // Sets an extrusion setting on the extruder that the model "Text" shows, when there is one.
  ZunResult setOnExtruder(Symbol name, const ScriptValue& value);
  ZunResult setDisplayMode(TextDisplayMode mode);
  // In 3D, a text that looks other than when it was last extruded is extruded again.
  void refreshExtrusion();
  // Moves the hidden member's camera so that the sprite of `actor`, `width` by `height`, shows the text where and
  // as large as the 2D text: answers whether it did, which it does not while a script places the camera.
  bool fitCamera(IZunMmXSpriteActor& actor, int32_t width, int32_t height);
  bool cameraManual() const { return record_.cameraOverrides != 0; }

  // The actor that the member hands the player for each sprite.
  Ref<IZunUnknown> makeOuterActor();
  void forget(CUberSprite& actor);

 private:
  ZunResult findClass(ZunID& classId);
  ZunResult createAsset();
  void releaseAsset();
  void pushProperties();
  void pullProperties();
  void changed();
  void refitSprites();
  // The text is extruded again, and the camera of its sprites fitted to it.
  void requestRender();

  Ref<IZunCallback> host_;
  CTextAsset* asset_;  // owns this companion
  TextBuddyRecord record_;
  TextDisplayMode mode_ = TextDisplayMode::Normal;
  Ref<IZunMmXAsset> hidden_;
  bool switching_ = false;
  uint64_t extrudedLooks_ = 0;        // how the text looked when last extruded
  std::vector<CUberSprite*> actors_;  // each removes itself as it ends
};

}  // namespace ruvi
