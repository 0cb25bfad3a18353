// A texture's script value: its name, source type, size, filtering, render format and render-target flags, all
// kept in the engine texture's options, and doubling or halving its size.
#include <string>
#include <utility>

#include <fmt/core.h>

#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_object.h"
#include "3d/script/common/wrapper_common.h"
#include "3d/script/shaders/rendered_texture.h"
#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/shaders/texture_loading.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// The values are the indexes that LookupPropertyIndex answers for Kind3d::Texture, and GetProp and
// SetProp switch on them. An entry moved or inserted here alone would send a script's property
// name to the wrong case.
enum Property : int32_t {
  kName,
  kType,
  kHeight,
  kWidth,
  kMember,
  kImage,
  kQuality,
  kNearFiltering,
  kCompressed,
  kRenderFormat,
  kUpdateRTImageOnRender,
  kPvrTexture,
};
// Method indexes as LookupMethodIndex answers them for Kind3d::Texture; CallMethod compares
// against them directly.
constexpr int32_t kScaleUp = 4, kScaleDown = 5, kDebugPropList = 6;

// The #type of each source code; an empty name is void.
constexpr std::string_view kSourceTypes[] = {"",
                                             "importedFromFile",
                                             "fromCastMember",
                                             "fromImageObject",
                                             "renderTexture",
                                             "cubemapTexture",
                                             "cubemapRenderTexture",
                                             "",
                                             "pvrTexture"};
// The place of "pvrTexture" in kSourceTypes; the two must move together.
constexpr uint8_t kPvrSource = 8;

// The place of a name is the byte stored under texture_key::kRenderFormat, so reordering the names
// changes what existing textures mean: byte 3 reads as #rgba5650.
constexpr std::string_view kRenderFormats[] = {"default",  "rgba8888", "rgba8880", "rgba5650",
                                               "rgba5550", "rgba5551", "rgba4444"};

// Qualities by their minification and mipmapping modes.
struct Quality {
  std::string_view name;
  uint32_t minMode, mipMode;
};
// The first entry doubles as the fallback, both for modes that match no entry when read and for
// symbols that match none when set.
constexpr Quality kQualities[] = {{"low", 0, 0}, {"lowFiltered", 1, 0}, {"medium", 1, 1}, {"high", 1, 2}};

bool isRenderTarget(uint8_t source) {
  return source == texture_source_kind::kRenderTarget || source == texture_source_kind::kCubeRenderTarget;
}

// Wraps one engine texture for scripts. Sizes, modes and flags are read from and written to the
// texture's attributes on each access; only the member and image values given by scripts are kept
// here, since the getters hand those same values back. After detach() there is neither world nor
// texture, so a method has to check alive() before it touches either.
class CZun3dTexture final : public ModuleObject<DefaultValue, World3dWrapper>, public RenderedTextureImage {
 public:
  // Only the value that #image reads is replaced; nothing is loaded into the texture.
  void setRenderedImage(const ScriptValue& image) override { image_ = image; }

  CZun3dTexture(CZun3dWorld& world, QLXTextureObject& texture)
      : ModuleObject(world.callback()), world_(&world), texture_(&texture) {}

  // Dropping the texture reference is what makes alive() false; the world pointer goes with it, so
  // nothing reaches a world through a dead wrapper.
  void detach() override {
    world_ = nullptr;
    texture_.reset();
    cached_ = ScriptValue();
  }
  bool alive() const override { return texture_ != nullptr; }
  QLXMarker* object() const override { return texture_.get(); }
  ZunResult value(ScriptValue& out) override { return alive() ? CachedValue(*this, *this, cached_, out) : kErr3dGone; }

  // Properties are found by name only: a walk by position sees none, and asking for one by
  // position fails.
  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult GetPropDescription(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(Kind3d::Texture, property);
    if (!alive()) return kErr3dGone;
    // None of a texture's properties has items: an index goes to the value read.
    if (!indexes.empty() && index != kNoSuchName) return kErr3dNoItems;
    // An unknown name gets here even with an index, so it is answered as no such property and not
    // as a property without items.
    switch (index) {
      case kName: out = WrapperName(NameInWorld(*world_, Family3d::Textures, *texture_)); return kOk;
      case kType: {
        const uint8_t source = byteOption(texture_key::kSource);
        // Only source 0 reads as void. Source 7 has an empty name too, but is refused just as 9
        // and above are.
        if (source >= std::size(kSourceTypes) || (source != 0 && kSourceTypes[source].empty())) {
          return kErrNoSuchProperty;
        }
        out = source == 0 ? ScriptValue::makeVoid() : symbolValue(kSourceTypes[source]);
        return kOk;
      }
      // Widened from unsigned 32 bits, so a size of 0x80000000 reads as a positive number.
      case kHeight: return out = static_cast<int64_t>(wordOption(texture_key::kHeight)), kOk;
      case kWidth: return out = static_cast<int64_t>(wordOption(texture_key::kWidth)), kOk;
      case kMember: return out = member_.isNone() ? ScriptValue::makeVoid() : member_, kOk;
      case kImage:
        // Only a render target keeps the image object it was given.
        if (!isRenderTarget(byteOption(texture_key::kSource))) return kErrAccessNotSupported;
        return out = image_.isNone() ? ScriptValue::makeVoid() : image_, kOk;
      // The name is worked back from the two stored modes. Modes 1 and 2 read as #high; a
      // minification mode other than 1 reads as #low whatever the mipmapping mode is, and so does
      // an unlisted mipmapping mode.
      case kQuality: {
        const uint32_t minMode = wordOption(texture_key::kMinMode), mipMode = wordOption(texture_key::kMipMode);
        std::string_view name = kQualities[0].name;
        for (const Quality& quality : kQualities) {
          if (minMode == 1 && quality.minMode == 1 && quality.mipMode == mipMode) name = quality.name;
        }
        out = symbolValue(name);
        return kOk;
      }
      case kNearFiltering: return out = wordOption(texture_key::kMagMode) == 1 ? 1 : 0, kOk;
      case kCompressed: return out = sourceCompressed() ? 1 : 0, kOk;
      case kRenderFormat: {
        const uint8_t format = byteOption(texture_key::kRenderFormat);
        // The byte comes from the engine and may lie past the seven names, so it is checked before
        // it indexes the table.
        if (format >= std::size(kRenderFormats)) return kErrNoSuchProperty;
        out = symbolValue(kRenderFormats[format]);
        return kOk;
      }
      case kUpdateRTImageOnRender: {
        uint32_t flags = 0;
        // Read directly and not through wordOption, which drops the result: here a failed read
        // reaches the caller instead of passing for flags of 0.
        if (const QLXRESULT read = texture_->GetAttribute(texture_key::kRenderTargetFlags, 4, &flags);
            qlxFailed(read)) {
          return read;
        }
        return out = static_cast<int64_t>(flags), kOk;
      }
      case kPvrTexture: return kOk;
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(Kind3d::Texture, property);
    if (!alive()) return kErr3dGone;
    Symbol symbol{};
    int64_t number = 0;
    switch (index) {
      case kName:
      case kType:
      case kHeight:
      case kWidth: return kErrReadOnlyProperty;
      case kQuality: {
        if (const ZunResult result = utils().ValueToSymbol(value, symbol); failed(result)) return result;
        // A symbol that names no quality is not refused: it leaves the first entry chosen, so the
        // texture is set to #low. #medium writes the modes 1 and 1.
        Quality chosen = kQualities[0];
        for (const Quality& quality : kQualities) {
          if (symbolFor(quality.name) == symbol) chosen = quality;
        }
        setWord(texture_key::kMinMode, chosen.minMode);
        setWord(texture_key::kMipMode, chosen.mipMode);
        return kOk;
      }
      case kNearFiltering:
        if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
        // Any number but 0 switches the mode to 1, the one value that the getter reports as 1.
        setWord(texture_key::kMagMode, number != 0 ? 1 : 0);
        return kOk;
      // The conversion still runs, so a value that ValueToInteger refuses fails here as it would
      // for a property that is stored.
      case kCompressed:
        // Whether the image stays compressed is the world file's to say; scripts are heard and nothing changes.
        return utils().ValueToInteger(value, number);
      case kRenderFormat: {
        if (const ZunResult result = utils().ValueToSymbol(value, symbol); failed(result)) return result;
        uint8_t format = 0;
        while (format < std::size(kRenderFormats) && symbolFor(kRenderFormats[format]) != symbol) ++format;
        // The search ends at the table's size when nothing matched. The refused symbol is kept
        // because the result code cannot carry it, and FailureText needs it to name the format.
        if (format == std::size(kRenderFormats)) return refusedFormat_ = symbol, kErrBadParam;
        texture_->SetAttribute(texture_key::kRenderFormat, 1, &format);
        return kOk;
      }
      case kUpdateRTImageOnRender: {
        if (const ZunResult result = utils().ValueToInteger(value, number); failed(result)) return result;
        const auto flags = static_cast<uint32_t>(number);
        return texture_->SetAttribute(texture_key::kRenderTargetFlags, 4, &flags);
      }
      case kMember:
        // A PVR texture keeps its compressed image whatever scripts give it.
        if (byteOption(texture_key::kSource) == kPvrSource) return kOk;
        // The member is recorded only after its image has loaded, so after a failure #member still
        // reads the previous one.
        if (const ZunResult result = LoadTextureMember(*world_, *texture_, value, false); failed(result)) return result;
        member_ = value;
        return kOk;
      case kImage: {
        // Read before the load, so the decision below to keep the image rests on the kind of
        // source that the texture had when the set began.
        const uint8_t source = byteOption(texture_key::kSource);
        if (source == kPvrSource) return kOk;
        if (const ZunResult result = LoadTextureImage(*world_, *texture_, value, false); failed(result)) return result;
        // Matches the getter, which answers #image for render targets alone; for other sources the
        // value is loaded and then let go.
        if (isRenderTarget(source)) image_ = value;
        return kOk;
      }
      case kPvrTexture:
        if (byteOption(texture_key::kSource) != kPvrSource) return kErr3dGone;
        return LoadPVRText(*world_, *texture_, value);
      default: return kErrNoSuchProperty;
    }
  }

  // Only #name can be taken as a reference, and it is answered with the plain value that GetProp
  // reads.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!alive()) return kErr3dGone;
    if (LookupPropertyIndex(Kind3d::Texture, property) != kName) return kErrAccessNotSupported;
    return GetProp(self, property, indexes, out);
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    // The scaling methods answer nothing of their own, so a script that uses their result reads
    // this 0.
    call.result = 0;
    const int32_t index = LookupMethodIndex(Kind3d::Texture, call.method);
    // Handled ahead of the alive() test, because a dead wrapper answers its property list too, and
    // then with #image included.
    if (index == kDebugPropList) {
      // A live texture leaves out its image.
      if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
      for (const Symbol name : ListPropertyNames(Kind3d::Texture, false)) {
        if (!alive() || name != PropertySymbol(Kind3d::Texture, kImage)) lists().Append(call.result, name);
      }
      return kOk;
    }
    if (!alive()) return DeadWrapperMethod(callback(), true, Kind3d::Texture, call);
    if (index != kScaleUp && index != kScaleDown) return kErrNoSuchMethod;
    // The one argument is the receiver itself, so a script passes none of its own.
    if (call.args.size() != 1) return kErrArgumentCount;
    // Doubling stops where the size would no longer fit; halving never goes below 1.
    for (const int32_t key : {texture_key::kWidth, texture_key::kHeight}) {
      // Each side is scaled by itself, so 8 by 1 halves to 4 by 1, and an odd 5 halves to 2.
      // Doubling takes 0x40000000 to 0x80000000 and leaves anything larger as it is; a side of 0
      // stays 0 both ways.
      const uint32_t size = wordOption(key);
      setWord(key, index == kScaleUp ? (size > 0x40000000u ? size : size * 2) : (size > 1 ? size / 2 : size));
    }
    return kOk;
  }

  ZunResult StringRep(ScriptValue& text) override {
    // A dead texture has no name left to show; it answers void and succeeds, where most other
    // reads fail with kErr3dGone.
    if (!alive()) return text = ScriptValue::makeVoid(), kOk;
    text = KindAndName("texture", WrapperName(NameInWorld(*world_, Family3d::Textures, *texture_)));
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    ilk = KindSymbol(Kind3d::Texture);
    return kOk;
  }
  std::string FailureText(ZunResult result, Symbol name) override {
    // All three conditions are needed: without a remembered symbol there is no format to name, and
    // the general text at the end is used.
    if (name == symbolFor("renderFormat") && result == kErrBadParam && refusedFormat_ != Symbol{}) {
      std::string formats;
      for (const std::string_view format : kRenderFormats)
        formats += fmt::format("{}#{}", formats.empty() ? "" : ", ", format);
      // The exchange empties the remembered symbol, so a later failure cannot be explained with
      // this one's format.
      return fmt::format("#{} is not a render format of textures: {}", sym_GetName(std::exchange(refusedFormat_, {})),
                         formats);
    }
    // alive() is tested because the text looks the name up in the world, which a detached wrapper
    // no longer has.
    if (name == PropertySymbol(Kind3d::Texture, kMember) && result == kErrNoSuchMember && alive()) {
      return fmt::format("The texture \"{}\" is made from a cast member's image, and that member has none",
                         NameInWorld(*world_, Family3d::Textures, *texture_));
    }
    return GoneFailureText(result, Kind3d::Texture);
  }
  // Answered for a dead texture too, unlike GetIlk: the kind is known without the engine object.
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override {
    return AnswerIlk(callback(), KindSymbol(Kind3d::Texture), asked, answer);
  }

 private:
  // Whether the first image source keeps its image compressed; a texture with none has nothing compressed.
  bool sourceCompressed() {
    Ref<QLXTextureChild> child;
    if (qlxFailed(texture_->GetImageSource(0, &child)) || !child) return false;
    const auto source = qlxQuery<QLXCompressedTextureSource>(child);
    uint32_t mode = 0;
    // Every step has to hold: the source offers the compression interface, the mode can be read,
    // and it is 1. Otherwise the answer is false, not an error.
    return source && qlxSucceeded(source->GetCompressionMode(&mode)) && mode == 1;
  }
  // For options of four bytes. The result is not checked; value starts at 0, so a read that fails
  // without writing counts as 0.
  uint32_t wordOption(int32_t key) {
    uint32_t value = 0;
    texture_->GetAttribute(key, 4, &value);
    return value;
  }
  // For options of one byte, the source type and the render format; the size passed must match the
  // variable.
  uint8_t byteOption(int32_t key) {
    uint8_t value = 0;
    texture_->GetAttribute(key, 1, &value);
    return value;
  }
  void setWord(int32_t key, uint32_t value) { texture_->SetAttribute(key, 4, &value); }

  // Not owned; null once detached.
  CZun3dWorld* world_;
  // Keeps the engine object referenced until detach(), and being null is what marks the wrapper as
  // dead.
  Ref<QLXTextureObject> texture_;
  // member_ and image_ hold what #member and #image read back, and none reads as void; cached_ is
  // the wrapper's own script value, filled through value().
  ScriptValue member_, image_, cached_;
  Symbol refusedFormat_{};  // the render format that the last set refused, for its words
};

}  // namespace

// An object that does not answer as a texture object still gets a wrapper, the plain one, so the
// caller's result depends on that call.
ZunResult MakeTextureWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  const auto texture = qlxQuery<QLXTextureObject>(&object);
  if (!texture) return makePlainWrapper(world, family, object, out);
  out = makeRef<CZun3dTexture>(world, *texture);
  return kOk;
}

}  // namespace ruvi
