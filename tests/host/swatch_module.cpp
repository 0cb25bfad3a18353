/*
 * Provides a cast member that holds one colour and a script object that lists such colours from a
 * cast. A script's write to shade passes through the property table to the setter, which stores it
 * and notifies the member's sprites. Their actors answer by invalidating themselves, and read the
 * colour from the asset when they next draw. A press goes the other way, from the actor to the
 * sprite as a script message.
 */
#include "swatch_module.h"

#include "interfaces/host/callbacks.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/registration.h"
#include "interfaces/kit/script_class.h"
#include "interfaces/kit/vocabulary.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/drawing/draw_context.h"

namespace ruvi {
namespace {

constexpr GfxRect kSwatchRect = {0, 0, 40, 40};
constexpr int32_t kColorChanged = 1;

int liveObjects = 0;

// Each class here inherits this, so construction and destruction alone keep the count. The counter
// is a plain int, which holds only while these happen on one thread.
struct Counted {
  Counted() { ++liveObjects; }
  ~Counted() { --liveObjects; }
};

class SwatchAsset final : public ModuleObject<DefaultAsset>, Counted {
 public:
  static constexpr ZunID kClassId = ZunID("7B0E5A10-2C41-4E8B-9A55-0D6C3F1E7A01");
  using ModuleObject::ModuleObject;

  uint32_t shade() const { return shade_; }

  ZunResult GetProp(Symbol name, ScriptValue& value) override { return getNamed<kProperties>(*this, name, value); }
  ZunResult SetProp(Symbol name, const ScriptValue& value) override {
    return setNamed<kProperties>(*this, name, value);
  }
  ZunResult GetDefaultRect(GfxRect& rect) override { return rect = kSwatchRect, kOk; }
  ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) override;

 private:
  ZunResult getShade(ScriptValue& value) { return value = shade_, kOk; }
  // Conversion comes first, so a value that can't become an integer changes nothing. The cast
  // keeps the low 32 bits: -1 is stored as 0xFFFFFFFF.
  ZunResult setShade(const ScriptValue& value) {
    int64_t shade = 0;
    if (const ZunResult result = utils().ValueToInteger(value, shade); failed(result)) return result;
    shade_ = static_cast<uint32_t>(shade);
    noteChange(kAssetPropsChanged);
    // With no member attached there are no sprites to tell, and the new shade still counts as set.
    return member() ? member()->NotifySprites(kColorChanged, nullptr) : kOk;
  }
  static constexpr NamedProperty<SwatchAsset> kProperties[] = {
      {"shade", &SwatchAsset::getShade, &SwatchAsset::setShade}};

  Bytes saveProps() override {
    ByteWriter out;
    out.u32(shade_);
    return out.take();
  }
  // Must read what saveProps writes, a single u32. The reader is checked after the read, so data
  // that is too short returns kErrEndOfStream.
  ZunResult loadProps(ByteSpan bytes) override {
    ByteReader in(bytes);
    shade_ = in.u32();
    return in.ok() ? kOk : kErrEndOfStream;
  }

  uint32_t shade_ = 0;  // 0xRRGGBB
};

class SwatchActor final : public Component<DefaultActor>, Counted {
 public:
  explicit SwatchActor(SwatchAsset& asset) : asset_(&asset) {}

  ZunResult GetCaps(ActorCaps& caps) override { return caps.events = kActorWantsPointer, kOk; }
  // The code is ignored, so every notification asks for a redraw.
  ZunResult Notify(int32_t, void*) override { return sprite()->InvalidateSprite(); }

  ZunResult Image(const SpriteInfo& info, const ActorContext&, IZunMmGC& target) override {
    DrawContext& context = *target.GetSurface().context;
    const GfxRect& rect = info.rect;
    context.saveState();
    // The fill is changed between saveState and restoreState, so later drawing in this shared
    // context keeps its own.
    context.state().fill = Paint::solid(asset_->shade());
    context.fillShape(
        {ShapeKind::Rectangle, double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
    context.restoreState();
    return kOk;
  }

  ZunResult Event(const ActorEventRecord& event, const ActorContext&, bool& handled) override {
    handled = event.code == ActorEvent::TouchBegan;
    if (!handled) return kOk;
    // Counted before sending, so an actor's first press sends 1 and its second 2; a new actor
    // starts again.
    const ScriptValue arguments[] = {++clicks_};
    return query<IZunVtSpriteCallback>(sprite())->SendSpriteMessage(ModuleServices::symbolFor("swatchClicked"),
                                                                    arguments, nullptr, nullptr);
  }

 private:
  Ref<SwatchAsset> asset_;
  int clicks_ = 0;
};

ZunResult SwatchAsset::NewSpriteActor(Ref<IZunUnknown>& actor) { return actor = makeRef<SwatchActor>(*this), kOk; }

class SwatchBook final : public ScriptClass<SwatchBook>, Counted {
 public:
  static constexpr ZunID kClassId = ZunID("7B0E5A10-2C41-4E8B-9A55-0D6C3F1E7A02");
  using ScriptClass::ScriptClass;

  // The shades of the swatches in the first cast.
  ZunResult shades(ZunMmCallInfo& call) {
    Ref<IZunVtMovie> movie;
    Ref<IZunVtCastLib> cast;
    if (failed(query<IZunVtPlayer>(callback())->GetActiveMovie(movie)) || failed(movie->GetNthCast(1, cast)))
      return kErrNoSuchCastLib;
    lists().NewList(call.result);
    // The number is both input and output: with members 2 and 5 it goes 0, 2, 5, and the failing
    // call ends the loop.
    for (int32_t number = 0; succeeded(cast->GetNextMemberNum(number, number));) {
      Ref<IZunVtMember> member;
      ScriptValue shade;
      // Members that have no shade fail GetProp and are skipped, so list positions don't match
      // member numbers.
      if (succeeded(cast->GetMember(number, member)) && succeeded(member->GetProp(symbolFor("shade"), shade)))
        lists().Append(call.result, shade);
    }
    return kOk;
  }

  static constexpr MessageRow<SwatchBook> kMessages[] = {
      {"new object me"},
      {"shades object me", &SwatchBook::shades},
  };
};

ZunResult registerSwatches(RegCache& cache, IZunCallback&) {
  registerMemberType(cache, SwatchAsset::kClassId, {"swatch", "Swatch"});
  registerScript<SwatchBook>(cache, scriptBanner("SwatchBook"), Safety::SafeWhenRestricted);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<SwatchAsset>(), classRow<SwatchBook>()};

}  // namespace

const ModuleRow kSwatchModule = {"Swatches", kClasses, &registerSwatches};

// Assets, actors and script objects count together: one swatch shown by two actors gives 3.
int liveSwatchObjects() { return liveObjects; }

}  // namespace ruvi
