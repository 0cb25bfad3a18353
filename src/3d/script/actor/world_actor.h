// The actor of a 3D sprite: every frame it draws the member's world through the sprite's chain of cameras, from the
// member's "DefaultView" at first, into the sprite's rectangle; it hands the mouse and key events that reach the
// sprite to the world's input manager, and answers the sprite's 3D properties and its camera-list methods. Straight
// to the stage, the world draws into the stage window's frame over the stage's picture, above every other sprite;
// otherwise its pixels are read back and drawn in the sprite's place among the others, with the sprite's ink.
#pragma once

#include <memory>
#include <vector>

#include "3d/script/device/render_device.h"
#include "3d/script/properties/property_set.h"
#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/module_object.h"
#include "platform/window/window.h"

namespace ruvi {

class CZun3dAsset;
class CQLXView;
class QLXSceneGraph;

class CZun3dActor final : public ModuleObject<DefaultActor>, private WindowGlLayer {
 public:
  CZun3dActor(IZunCallback& callback, CZun3dAsset& asset);
  ~CZun3dActor() override;

  ZunResult GetProp(Symbol property, ScriptValue& value) override;
  ZunResult SetProp(Symbol property, const ScriptValue& value) override;
  ZunResult CallFunction(ZunMmCallInfo& call) override;
  ZunResult GetCaps(ActorCaps& caps) override;
  ZunResult CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) override;
  ZunResult Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) override;
  ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) override;

  // A script changed the member's row of that name: the sprite takes it on, when it has such a row.
  void copyMemberRow(Symbol property);
  // The member's world was emptied or made anew: the sprite takes its new "DefaultView" up at once, fitted to where
  // the sprite shows, so that the scripts of that frame pick and project through it, and what they set on it stays.
  void worldRenewed();
  // A script reached a camera through the member: when the sprite shows the world through it and has not drawn yet,
  // the camera takes the sprite's rectangle, as when the script reaches it through the sprite.
  void cameraReached(const ScriptValue& camera);
  // A world file read into the world may name the camera that the sprite shows, with the rectangle that camera had
  // where it was saved and the cameras chained after it there: the sprite keeps the rectangle it shows the world in,
  // as the world's "DefaultView" does, and its own list of cameras, which is the sprite's and in no file.
  void keepCameras();
  void putBackCameras();
  // The render device the sprite draws through.
  const CZun3dDevice& device() const { return device_; }

 private:
  // The first camera of the sprite's chain; the world's "DefaultView" again once the world was made anew.
  CQLXView* camera();
  void setCamera(CQLXView* view);
  ZunResult propertyChanged(size_t row, PropertyChange change, PropertyValue& value);
  bool directToStage() const;
  void fitBeforeFirstDraw(CQLXView& view);
  // The size in the movie's own pixels of a rectangle in the coordinates of the sprite's events, which a stage
  // scaled by its drawRect draws larger or smaller.
  GfxPoint sizeInMovie(const GfxRect& rect) const;
  // One draw of the world on the sprite's surface, setting the device up on it first where the renderer's settings
  // changed or the last draw could not go on. A frame drawn straight into the window answers when the window shows
  // it, at the next draw.
  ZunResult drawOnSurface(const SpriteInfo& sprite, IZunMmGC& target, CQLXView& view);
  ZunResult drawFrame(const SpriteInfo& sprite, IZunMmGC& target, CQLXView& view);
  // Whether the player is the authoring program, which keeps a renderer that failed usable.
  bool authoring() const;
  // Draws through the read-back frame from now on.
  void leaveWindow();
  void drawInWindow(const GfxRect& area, GfxPoint windowSize) override;
  void windowContextEnds() override;
  void applyBackground();
  // The frame last read back, in `rect` of the target, with the ink given.
  ZunResult blitFrame(const GfxRect& rect, const BlitInk& ink, IZunMmGC& target);
  // The picture held from a frame drawn in the window, or laid over what lies beneath, over the target's pixels there,
  // at the blend given.
  ZunResult blitMatte(const GfxRect& rect, IZunMmGC& target, const BlitInk& blend = {});
  // Reads the world back over black and over grey, and keeps what it drew and how much of the stage it let through.
  ZunResult holdMatte();
  // While updates are suspended: the picture the sprite showed last, kept as a frame read back once.
  void holdFrame();
  // Whether a sprite drawn among the others holds a frame to show while updates are suspended.
  bool holdsFrameAmongOthers();
  ZunResult showHeldFrame(const SpriteInfo& sprite, IZunMmGC& target);
  ZunResult addCamera(ZunMmCallInfo& call);
  ZunResult deleteCamera(ZunMmCallInfo& call);
  ZunResult cameraAt(ZunMmCallInfo& call);
  int32_t cameraCount();
  ZunResult viewOf(const ScriptValue& value, Ref<CQLXView>& out) const;
  ZunResult renderedImage(ZunMmCallInfo& call);
  ZunResult renderToTexture(ZunMmCallInfo& call);
  ZunResult renderToCubeMap(ZunMmCallInfo& call);
  ZunResult actorCamera(ZunMmCallInfo& call);
  ZunResult showProps(ZunMmCallInfo& call);

  Ref<CZun3dAsset> asset_;
  CZun3dDevice device_;
  bool setUpAgain_ = true;  // the next draw sets the device up on its surface
  std::unique_ptr<PropertySet> properties_;
  Ref<CQLXView> camera_;
  struct KeptCameras {
    Ref<CQLXView> view;
    float x = 0, y = 0, width = 0, height = 0, referenceWidth = 0, referenceHeight = 0;
    std::vector<Ref<QLXView>> list;  // the sprite's cameras, its first one at the front
  };
  std::vector<KeptCameras> kept_;
  uint64_t cameraWorld_ = 0;  // the generation of the world that the camera was found in
  bool cameraChosen_ = false;
  bool suspendUpdates_ = false;
  int callbackDepth_ = 0;
  int64_t serial_;                // what getZunInterface answers: a number, never an address
  GfxRect shownRect_;             // where the last frame went, in the coordinates of the sprite's events
  GfxPoint shownSize_;            // its size in the movie's own pixels
  Window* window_ = nullptr;      // that the world draws into straight
  bool keepBackground_ = false;   // the sprite's ink shows the stage where the world draws nothing
  ZunResult windowResult_ = kOk;  // of the last frame drawn straight into the window, which the next draw answers
  bool frameHeld_ = false;        // the frame read back is the picture kept while updates are suspended
  // The picture held from a frame drawn in the window, or laid among the others over what was beneath: what the world
  // added to each pixel, 0xFFRRGGBB, and the share of each channel of the pixel beneath that it let through,
  // 0x00RRGGBB, whole where the world drew nothing; empty when the frame held is the one last blitted as a picture.
  std::vector<uint32_t> heldMatte_, heldThrough_;
  GfxPoint matteSize_, matteDrawnFor_;
  bool frameBlitted_ = false;  // the frame read back is the one last blitted to the stage
};

}  // namespace ruvi
