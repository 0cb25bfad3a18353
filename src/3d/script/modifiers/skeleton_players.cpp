/*
 * Gives scripts the keyframe and bones players: a parameter wrapper that reads, sets and plays, a
 * reference to one of its bones, and a generator wrapper for the skeleton modifier itself.
 * Property and method names become numbers through the kind's lookup, and a switch carries each
 * out on the engine object, which is asked for anew in each call because it can go while scripts
 * still hold the wrapper. Scripts count in milliseconds, percent and from one; the engine side
 * counts in seconds, fractions and from zero. A bone reference holds its player and goes through
 * it for every pose.
 */
#include "3d/script/modifiers/skeleton_players.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/kind_hooks.h"
#include "3d/script/modifiers/param_wrapper.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/values/held_transform.h"
#include "3d/script/values/transform_value.h"
#include "3d/script/world/plain_wrapper.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// LookupPropertyIndex answers these numbers for the players' kind, and bone references use the
// same numbering. A number changed here alone would send a property to another one's case.
enum PlayerProperty : int32_t {
  kName = 0,
  kNextParam = 1,
  kRootLock = 2,
  kAutoBlend = 3,
  kBlendTime = 4,
  kBlendFactor = 5,
  kPlaying = 6,
  kCurrentTime = 7,
  kTime = 8,
  kLoop = 9,
  kCurrentLoopState = 10,
  kLoopPositionReset = 11,
  kPositionReset = 12,
  kPlayRate = 13,
  kScale = 14,
  kPlayList = 15,
  kBone = 16,
  kTransform = 17,
  kWorldTransform = 18,
  kIkTarget = 19,
  kIkRate = 20,
  kLoopRotationReset = 21,
  kRotationReset = 22,
  kScaleReset = 23,
  kLockTranslation = 24,
};

enum PlayerMethod : int32_t { kResume = 0, kPause = 1, kPlay = 2, kQueue = 3, kRemoveLast = 4, kPlayNext = 5 };

constexpr float kMilliseconds = 1000.0f;
constexpr float kPercent = 100.0f;
// The name and the five optional arguments that may follow it.
constexpr int kMaxPlayArguments = 6;
constexpr uint32_t kRemoveTail = 1, kRemoveHead = 0;
// Where each group of three reset bits starts in the keep flags.
constexpr uint32_t kPositionBits = 0, kRotationBits = 4, kScaleBits = 8;
constexpr int32_t kSkeletonType = 75;

// Axis constants by the three bits they name, x lowest; the reset masks keep the bits of the axes not named.
struct AxisRow {
  int32_t constant;
  uint32_t axes;
};
constexpr AxisRow kAxes[] = {
    {constant3d::kX, 1}, {constant3d::kY, 2}, {constant3d::kZ, 4}, {131, 3}, {132, 5}, {133, 6}, {134, 7},
};
constexpr int32_t kNoneConstant = 92;

// A symbol that is in no row, the one for none among them, gives 0, which names no axis.
uint32_t axesOf(Symbol symbol) {
  const int32_t constant = LookupConstant(symbol);
  for (const AxisRow& row : kAxes) {
    if (row.constant == constant) return row.axes;
  }
  return 0;
}

// The table has a row for each mask from 1 to 7, so only 0 falls through to the none symbol.
// Callers mask with 7 or pass a value that axesOf made, or else a wider mask would read as none.
Symbol symbolOfAxes(uint32_t axes) {
  for (const AxisRow& row : kAxes) {
    if (row.axes == axes) return ConstantSymbol(row.constant);
  }
  return ConstantSymbol(kNoneConstant);
}

class CZun3dModSkeletonParam;

// `p.bone[n]`: one bone of a player, a fresh value for each chain of access. JavaScript reads `p.bone` as a step of
// its own before the [n] after it: that step makes a reference that awaits its number, which the index gives.
class CZun3dBoneReference final : public ModuleObject<DefaultValue> {
 public:
  CZun3dBoneReference(IZunCallback& callback, Ref<CZun3dModSkeletonParam> owner, std::optional<int64_t> bone)
      : ModuleObject(callback), owner_(std::move(owner)), bone_(bone) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override;
  // A chain goes on at the bone's transform, where what it sets or a method changes poses the bone, or at its world
  // transform, which refuses what a chain sets in it as it refuses being set whole.
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override { return ilk = KindSymbol(Kind3d::BonesPlayer), kOk; }
  std::string FailureText(ZunResult result, Symbol name) override;

 private:
  // The counted reference keeps the player's wrapper in memory for as long as a script holds the
  // bone. The engine object behind it can still go, which is why the methods test engine() before
  // they use it.
  Ref<CZun3dModSkeletonParam> owner_;
  std::optional<int64_t> bone_;  // none while the number is awaited
};

class CZun3dModSkeletonParam final : public CZun3dModParamWrapper {
 public:
  CZun3dModSkeletonParam(CZun3dWorld& world, CQLXSkeletonModifierParam& param)
      : CZun3dModParamWrapper(world, param, Kind3d::BonesPlayer), madeKeyFrame_(param.IsKeyFrame()) {}

  // Null once the wrapper is detached, so callers test it before use.
  CQLXSkeletonModifierParam* engine() const { return dynamic_cast<CQLXSkeletonModifierParam*>(param()); }
  bool keyFrame() const { return engine() && engine()->IsKeyFrame(); }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (LookupPropertyIndex(kind(), property) != kPlayList) return kErrNoSuchProperty;
    // Only the play list can be counted, and a player that is gone counts 0 entries rather than
    // failing.
    count = engine() ? int32_t(engine()->GetPlayListCount()) : 0;
    return kOk;
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    // These two go to the helper that parameter wrappers share, ahead of the engine test below, so
    // that helper decides what a gone player answers for them.
    if (index == kName || index == kNextParam) return GetModParamCommonProp(*this, index, out);
    CQLXSkeletonModifierParam* p = engine();
    if (!p) return kErr3dGone;
    switch (index) {
      case kRootLock: return out = p->rootLock ? 1 : 0, kOk;
      case kAutoBlend: return out = p->autoBlend ? 1 : 0, kOk;
      case kBlendTime: return out = ScriptMilliseconds(p->blendTime), kOk;
      case kBlendFactor: return out = double(p->blendFactor * kPercent), kOk;
      case kPlaying: return out = p->playing ? 1 : 0, kOk;
      case kCurrentTime:
      case kTime: {
        // The result of GetCurrentTime is not looked at, so the 0 set here is what a script reads
        // if no time is written.
        float seconds = 0;
        p->GetCurrentTime(0, &seconds);
        return out = ScriptMilliseconds(seconds), kOk;
      }
      case kLoop:
      case kCurrentLoopState: {
        // Looping belongs to the motion at the head of the play list, not to the player. With an
        // empty list it reads 0, and setting it succeeds without effect.
        CQLXSkeletonMixer* head = p->GetPlayListEntry(0);
        return out = head && *head->GetLoop() ? 1 : 0, kOk;
      }
      case kLoopPositionReset:
      // Reads 1 only when all three position bits are clear, that is, when no axis is kept.
      case kPositionReset: return out = (p->keepFlags >> kPositionBits & 7) == 0 ? 1 : 0, kOk;
      case kPlayRate:
      case kScale: return out = double(p->playRate), kOk;
      case kPlayList: return playList(indexes, out);
      case kIkRate: return out = 0.0, kOk;
      case kLoopRotationReset:
      // The flags hold the axes to keep while scripts name the axes to reset, so the bits are
      // inverted. With the rotation bits at 3, x and y are kept and 7 & ~3 gives 4, the z symbol.
      // The 7 also drops the scale bits, which the shift leaves above.
      case kRotationReset: return out = symbolOfAxes(7 & ~(p->keepFlags >> kRotationBits)), kOk;
      case kScaleReset: return out = symbolOfAxes(7 & ~(p->keepFlags >> kScaleBits)), kOk;
      // This mask names the locked axes directly, so it is not inverted as the reset masks are.
      case kLockTranslation: return out = symbolOfAxes(p->lockTranslation), kOk;
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (index == kName || index == kNextParam) return SetModParamCommonProp(*this, *this, index, value);
    CQLXSkeletonModifierParam* p = engine();
    if (!p) return kErr3dGone;
    int64_t flag = 0;
    float number = 0;
    Symbol symbol{};
    // These three only convert, leaving the result in flag, number or symbol above. setFrom runs
    // one of them first and applies the change only if it succeeded, so a value of the wrong type
    // leaves the player as it was.
    const auto integer = [&] { return toInteger(value, flag); };
    const auto real = [&] { return toFloat(value, number); };
    const auto axes = [&] { return utils().ValueToSymbol(value, symbol); };
    switch (index) {
      case kRootLock: return setFrom(integer, [&] { p->rootLock = ScriptFlag(flag); });
      case kAutoBlend: return setFrom(integer, [&] { p->autoBlend = ScriptFlag(flag); });
      case kBlendTime:
        if (const ZunResult result = real(); failed(result)) return result;
        // The words are left in refused_ for FailureText to hand out, since the bare result code
        // could not say which value was wrong. Zero is accepted, and 250 is stored as 0.25
        // seconds.
        if (number < 0) {
          refused_ = fmt::format("The {} refuses {} for its blendTime, a time in milliseconds from 0",
                                 madeKeyFrame_ ? "keyframePlayer" : "bonesPlayer", ValueWords(value));
          return kErrBadParam;
        }
        p->blendTime = number / kMilliseconds;
        return kOk;
      // Out of range percentages are clamped, not refused: 150 becomes 1.5, is stored as 1 and
      // reads back as 100.
      case kBlendFactor: return setFrom(real, [&] { p->blendFactor = std::clamp(number / kPercent, 0.0f, 1.0f); });
      case kCurrentTime:
      case kTime: return setFrom(real, [&] { p->SetCurrentTime(0, number / kMilliseconds); });
      case kLoop:
      case kCurrentLoopState:
        return setFrom(integer, [&] {
          if (CQLXSkeletonMixer* head = p->GetPlayListEntry(0)) *head->GetLoop() = ScriptFlag(flag);
        });
      case kLoopPositionReset:
      case kPositionReset:
        return setFrom(integer, [&] {
          // All three bits are set first and cleared again only for a true flag, so the outcome
          // does not depend on what they held. The rotation and scale bits share the word and are
          // untouched.
          p->keepFlags |= 7u << kPositionBits;
          if (ScriptFlag(flag)) p->keepFlags &= ~(7u << kPositionBits);
        });
      case kPlayRate:
      case kScale: return setFrom(real, [&] { p->playRate = number; });
      // The value is checked to be a number and then dropped; reading the property gives 0
      // whatever was set.
      case kIkRate: return real();
      case kLoopRotationReset:
      case kRotationReset: return setFrom(axes, [&] { setResetAxes(kRotationBits, symbol); });
      case kScaleReset: return setFrom(axes, [&] { setResetAxes(kScaleBits, symbol); });
      case kLockTranslation: return setFrom(axes, [&] { p->lockTranslation = axesOf(symbol); });
      // What plays and what is queued are the player's own, changed by its methods only.
      case kPlaying:
      case kPlayList: return kErrReadOnlyProperty;
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (index == kName) return kErrAccessNotSupported;
    if (index == kNextParam) return ValueStep(GetProp(self, property, indexes, out), out);
    if (!alive()) return kErr3dGone;
    // One number selects a bone and no number makes a reference that waits for it; more than one
    // is refused.
    if (index != kBone || indexes.size() > 1) return kErrAccessNotSupported;
    std::optional<int64_t> bone;
    if (!indexes.empty()) {
      // emplace puts a 0 in the optional and hands out a reference to it, so the conversion writes
      // straight into the bone number. On failure the whole optional is abandoned with the return.
      if (const ZunResult result = utils().ValueToInteger(indexes[0], bone.emplace()); failed(result)) return result;
    }
    return boneReference(bone, out);
  }

  ZunResult boneReference(std::optional<int64_t> bone, ScriptValue& out) {
    const auto reference = makeRef<CZun3dBoneReference>(callback(), Ref<CZun3dModSkeletonParam>(this), bone);
    return wrap(*reference, out);
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = LookupMethodIndex(kind(), call.method);
    if (index == kNoSuchName) return kErrNoSuchMethod;
    CQLXSkeletonModifierParam* p = engine();
    if (!p) return kErr3dGone;
    // The first argument is the player the method was called on, so it is left out of the count
    // and skipped by the subspan below. An empty list counts as none instead of wrapping below
    // zero.
    const size_t arguments = call.args.empty() ? 0 : call.args.size() - 1;
    call.result = 0;
    switch (index) {
      case kResume: p->playing = true; return kOk;
      case kPause: p->playing = false; return kOk;
      case kPlay:
        // A bare play resumes as kResume does; with arguments it falls through and shares the path
        // of queue.
        if (arguments == 0) {
          p->playing = true;
          return kOk;
        }
        [[fallthrough]];
      case kQueue: {
        // The count is checked before anything reads the arguments: play below takes the name
        // without testing, and the two naming helpers read args[1] on the strength of it.
        if (arguments == 0 || arguments > kMaxPlayArguments) return kErrArguments5;
        const ZunResult result = play(call.args.subspan(1), index == kQueue);
        if (failed(result)) {
          // Both helpers may write call.failure, and the later one wins: for a name the world does
          // not hold, the missing motion is what the script is told.
          nameUnmappedMotion(call);
          nameMissingMotion(call, index == kQueue ? "queue" : "play");
        }
        return result;
      }
      case kRemoveLast:
        if (arguments != 0) return kErrArguments5;
        p->RemoveEntry(kRemoveTail);
        return kOk;
      // Dropping the head entry moves the list on to the motion queued behind it. Arguments are
      // ignored here, whereas removeLast refuses them.
      case kPlayNext: p->RemoveEntry(kRemoveHead); return kOk;
      default: return kErrNoSuchMethod;
    }
  }

  ZunResult StringRep(ScriptValue& text) override {
    text = std::string(keyFrame() ? "keyFramePlayer" : "bonesPlayer") +
           "( IZun3dModSkeleton::getName() is not implemented )";
    return kOk;
  }
  // Both players share one kind; a player that is gone is named as the script added it.
  std::string FailureText(ZunResult result, Symbol) override {
    // The words are taken out as they are read, so that they describe one refusal and do not turn
    // up again for a later, unrelated failure.
    std::string refused = std::exchange(refused_, {});
    if (!refused.empty()) return refused;
    return result == kErr3dGone ? GoneText(madeKeyFrame_ ? "keyframePlayer" : "bonesPlayer") : std::string();
  }

 private:
  // Noted while the engine object is sure to be there, because FailureText must name the player
  // after that object has gone.
  bool madeKeyFrame_;
  std::string refused_;  // the words for the set just refused, when its value is what was wrong
  // Converts first and applies second; a failed conversion returns its own result and apply never
  // runs.
  template <class Convert, class Apply>
  static ZunResult setFrom(Convert convert, Apply apply) {
    if (const ZunResult result = convert(); failed(result)) return result;
    apply();
    return kOk;
  }

  // Sets the group's three keep bits, then clears those of the named axes. For z in the rotation
  // group the bits become 0x70, then 0x30, which keeps x and y. A symbol that names no axis clears
  // nothing, so all three are kept. The caller must have tested the engine object.
  void setResetAxes(uint32_t first, Symbol symbol) {
    uint32_t& flags = engine()->keepFlags;
    flags |= 7u << first;
    flags &= ~(axesOf(symbol) << first);
  }

  // A motion name that the world does not hold is what a misspelt play fails on: the player is told which.
  void nameMissingMotion(ZunMmCallInfo& call, std::string_view verb) {
    std::string name;
    Ref<QLXPalette> motions;
    uint32_t id = 0;
    QLXSceneGraph* graph = world() ? world()->sceneGraph() : nullptr;
    // The order matters: the palette must have been fetched before Find is called on it, and the
    // short circuit ensures that. A name that is found also returns here, since the failure then
    // has some other cause and must not be reported as a missing motion.
    if (failed(utils().ValueToString(call.args[1], name)) || !graph ||
        qlxFailed(graph->GetPalette(FamilyPalette(Family3d::Motions), &motions)) ||
        !qlxFailed(motions->Find(name, &id))) {
      return;
    }
    call.failure = fmt::format("The 3D world holds no motion named \"{}\" to {}", name, verb);
  }

  // A motion that the world holds but that cannot be mapped onto the skeleton says why.
  void nameUnmappedMotion(ZunMmCallInfo& call) {
    std::string name;
    CQLXSkeletonModifierParam* p = engine();
    CQLXSkeletonModifier* modifier = p ? p->GetModifier() : nullptr;
    if (!modifier || failed(utils().ValueToString(call.args[1], name))) return;
    // An empty cause means the modifier has no mapping trouble to report for this name, and the
    // call's failure text is left alone.
    const std::string cause = modifier->MappingFailure(name);
    if (!cause.empty()) call.failure = fmt::format("The motion \"{}\" cannot play on this model: {}", name, cause);
  }

  // play and queue: a name, then loop, start and end in milliseconds, scale, and an offset in milliseconds or
  // any symbol for a start in step with the motion before.
  ZunResult play(ValueSpan args, bool append) {
    std::string name;
    if (const ZunResult result = utils().ValueToString(args[0], name); failed(result)) return result;
    int64_t loopFlag = 0;
    float start = 0, end = 0, rate = 0, offset = 0;
    bool loop = false, sync = false;
    // The options point at the locals above, so those must outlive the call to Play. A pointer is
    // set only for an argument that was given, which lets the engine side tell an omitted value
    // from a zero.
    QLXPlayOptions options;
    if (args.size() > 1) {
      if (const ZunResult result = toInteger(args[1], loopFlag); failed(result)) return result;
      loop = ScriptFlag(loopFlag);
      options.loop = &loop;
    }
    // Converts one argument to seconds and points the slot at it only after success; 1500 becomes
    // 1.5.
    const auto seconds = [&](size_t at, float& out, const float*& slot) -> ZunResult {
      if (const ZunResult result = toFloat(args[at], out); failed(result)) return result;
      out /= kMilliseconds;
      slot = &out;
      return kOk;
    };
    if (args.size() > 2) {
      if (const ZunResult result = seconds(2, start, options.start); failed(result)) return result;
    }
    if (args.size() > 3) {
      if (const ZunResult result = seconds(3, end, options.end); failed(result)) return result;
    }
    if (args.size() > 4) {
      if (const ZunResult result = toFloat(args[4], rate); failed(result)) return result;
      options.rate = &rate;
    }
    if (args.size() > 5) {
      if (args[5].isSymbol()) {
        // Which symbol it is does not matter. The offset stays 0 and is still passed, together
        // with the sync flag.
        sync = true;
      } else {
        if (const ZunResult result = toFloat(args[5], offset); failed(result)) return result;
        // The sign turns over on the way to the engine: a script's 500 is passed as -0.5 seconds.
        offset = -offset / kMilliseconds;
      }
      options.offset = &offset;
    }
    options.sync = &sync;
    CQLXSkeletonModifierParam* p = engine();
    // All arguments have converted by this point, so a bad one returns without touching the
    // player. Only play starts a paused player; queue leaves it paused.
    if (!append) p->playing = true;
    return MapEngineResult(p->Play(name, options, append));
  }

  ZunResult playList(ValueSpan indexes, ScriptValue& out) {
    CQLXSkeletonModifierParam* p = engine();
    if (indexes.size() > 1) return kErrAccessNotSupported;
    if (indexes.size() == 1) {
      int64_t n = 0;
      if (const ZunResult result = toInteger(indexes[0], n); failed(result)) return result;
      // Scripts count entries from one: 1 becomes entry 0, while 0 becomes -1 and is refused as a
      // bad index.
      return entryList(n - 1, out);
    }
    // Without an index the whole list is built afresh, so changing it in a script does not change
    // what is queued.
    if (const ZunResult result = lists().NewList(out); failed(result)) return result;
    for (uint32_t i = 0, count = p->GetPlayListCount(); i < count; ++i) {
      ScriptValue entry;
      if (const ZunResult result = entryList(i, entry); failed(result)) return result;
      if (const ZunResult result = lists().Append(out, entry); failed(result)) return result;
    }
    return kOk;
  }

  ZunResult entryList(int64_t i, ScriptValue& out) {
    CQLXSkeletonModifierParam* p = engine();
    // The bounds are compared as signed 64-bit numbers before the index is narrowed; narrowing
    // first could turn a huge or negative number into a valid entry.
    if (i < 0 || i >= int64_t(p->GetPlayListCount())) return kErr3dBadIndex;
    CQLXSkeletonMixer* entry = p->GetPlayListEntry(uint32_t(i));
    if (!entry) return kErr3dBadIndex;
    if (const ZunResult result = lists().NewPropList(out); failed(result)) return result;
    // The pairs are added in this order, which is the order a script sees them in. Times go out in
    // milliseconds, and loop as 1 or 0.
    const std::pair<const char*, ScriptValue> fields[] = {
        {"name", ScriptValue(entry->GetName())},
        {"loop", ScriptValue(*entry->GetLoop() ? 1 : 0)},
        {"startTime", ScriptValue(ScriptMilliseconds(*entry->GetStartTime()))},
        {"endTime", ScriptValue(ScriptMilliseconds(*entry->GetEndTime()))},
        {"scale", ScriptValue(double(*entry->GetRate()))},
    };
    for (const auto& [name, value] : fields) {
      if (const ZunResult result = lists().AddProp(out, symbolValue(name), value); failed(result)) return result;
    }
    return kOk;
  }
};

ZunResult CZun3dBoneReference::CallMethod(ZunMmCallInfo& call) {
  static const Symbol getAt = symbolFor("getAt");
  // Only a reference still waiting for its number takes getAt, with itself and the number as the
  // two arguments. The answer is a new numbered reference, so this one can be indexed again.
  if (bone_ || call.method != getAt || call.args.size() != 2) return kErrNoSuchMethod;
  if (!owner_->engine()) return kErr3dGone;
  int64_t bone = 0;
  if (const ZunResult result = utils().ValueToInteger(call.args[1], bone); failed(result)) return result;
  return owner_->boneReference(bone, call.result);
}

ZunResult CZun3dBoneReference::GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) {
  CQLXSkeletonModifierParam* p = owner_->engine();
  if (!p) return kErr3dGone;
  if (!bone_) return kErrNoSuchProperty;
  // Scripts count bones from one, the engine from zero: bone[3] is engine bone 2.
  const auto bone = uint32_t(*bone_ - 1);
  switch (LookupPropertyIndex(Kind3d::BonesPlayer, property)) {
    case kTransform:
    case kWorldTransform: {
      QLXMatrix4x4 matrix;
      // The matrix is filled beforehand because the results of the two reads are not looked at;
      // without it, a bone that is not written would give a script indeterminate numbers.
      matrix.m.fill(0);
      if (LookupPropertyIndex(Kind3d::BonesPlayer, property) == kTransform) {
        p->GetBoneLocalMatrix(bone, &matrix);
      } else {
        matrix[15] = 1;
        p->GetBoneWorldMatrix(bone, &matrix);
      }
      return CZun3dTransform::Make(callback(), QLXSGMatrix::fromMatrix4x4(matrix), out);
    }
    case kIkTarget: {
      // The target is a fixed vector, the same for every bone, and does not reflect what a script
      // sets.
      const auto vectors = query<IZunMmVectorServices>(callback());
      return vectors ? vectors->VectorToValue({0, 0, 0, 1}, out) : kErrNoInterface;
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dBoneReference::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes,
                                             ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(Kind3d::BonesPlayer, property);
  // Only the two transforms of a numbered bone on a live player can be held by a chain. Everything
  // else takes the plain read, whose failure comes back through ValueStep.
  if (!bone_ || !owner_->engine() || (index != kTransform && index != kWorldTransform)) {
    return ValueStep(GetProp(self, property, indexes, out), out);
  }
  // The closures below copy the player reference, the bone and the kind of transform, never this
  // object, because the transform they serve may outlive the bone reference that made it.
  const Ref<CZun3dModSkeletonParam> owner = owner_;
  const auto bone = uint32_t(*bone_ - 1);
  const bool world = index == kWorldTransform;
  const auto read = [owner, bone, world](QLXSGMatrix& matrix) -> ZunResult {
    CQLXSkeletonModifierParam* p = owner->engine();
    if (!p) return kErr3dGone;
    // A bone the player does not have reads as zeros, as its transforms do.
    QLXMatrix4x4 found;
    found.m.fill(0);
    if (world) {
      // This matches the starting matrix in GetProp, so that a bone reads alike whether its world
      // transform is fetched whole or reached through a chain.
      found[15] = 1;
      p->GetBoneWorldMatrix(bone, &found);
    } else {
      p->GetBoneLocalMatrix(bone, &found);
    }
    matrix = QLXSGMatrix::fromMatrix4x4(found);
    return kOk;
  };
  // The world transform is read only: what a chain sets in it is refused, as setting it whole is.
  const auto write = [owner, bone, world](const QLXSGMatrix& matrix) -> ZunResult {
    if (world) return kErrReadOnlyProperty;
    // The player is looked up at each write, since it may have gone after the script took hold of
    // the transform.
    CQLXSkeletonModifierParam* p = owner->engine();
    if (!p) return kErr3dGone;
    const QLXMatrix4x4 local = matrix.toMatrix4x4();
    p->SetBoneLocalMatrix(bone, &local);
    return kOk;
  };
  const auto home = std::make_shared<const CZun3dHeldTransform::Home>(CZun3dHeldTransform::Home{read, write});
  const auto transform = makeRef<CZun3dHeldTransform>(callback(), home);
  return transform->wrap(*transform, out);
}

ZunResult CZun3dBoneReference::SetProp(Symbol property, ValueSpan, const ScriptValue& value) {
  CQLXSkeletonModifierParam* p = owner_->engine();
  if (!p) return kErr3dGone;
  if (!bone_) return kErrNoSuchProperty;
  // The services are fetched before the property is known, so without them every set fails with
  // kErrNoInterface, even one that would be refused as read only.
  const auto vectors = query<IZunMmVectorServices>(callback());
  if (!vectors) return kErrNoInterface;
  switch (LookupPropertyIndex(Kind3d::BonesPlayer, property)) {
    case kTransform: {
      MmMatrix matrix{};
      // Anything but a transform is refused before the bone is touched, and the two ways of
      // failing give the same result.
      if (!vectors->IsTransform(value) || failed(vectors->TransformToMatrix(value, matrix))) return kErrBadParam;
      QLXMatrix4x4 local;
      local.m = matrix;
      p->SetBoneLocalMatrix(uint32_t(*bone_ - 1), &local);
      return kOk;
    }
    case kIkTarget: {
      MmVector target{};
      // The value is checked to be a vector and then dropped; only a failed conversion shows.
      return vectors->ValueToVector(value, target);
    }
    case kWorldTransform: return kErrReadOnlyProperty;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dBoneReference::StringRep(ScriptValue& text) { return owner_->StringRep(text); }
std::string CZun3dBoneReference::FailureText(ZunResult result, Symbol name) {
  return owner_->FailureText(result, name);
}

// The skeleton modifier in a resource's chain: the properties every modifier has, and nothing of its own.
class CZun3dGenSkeleton final : public CZun3dGenerator {
 public:
  CZun3dGenSkeleton(CZun3dWorld& world, CQLXSkeletonModifier& modifier)
      : CZun3dGenerator(world, modifier, {Kind3d::AnimationPalette, kSkeletonType, "genSkeleton"}) {}

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = LookupMethodIndex(kind(), call.method);
    // Any method name the kind knows goes to the handler that generators share; an unknown one is
    // answered as a missing property.
    if (index != kNoSuchName) return CallGeneratorCommonMethod(callback(), *this, kind(), call);
    return kErrNoSuchProperty;
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override {
    return kErrAccessNotSupported;
  }
  ZunResult GetIlk(Symbol& ilk) override {
    if (!alive()) return kErr3dGone;
    // The base is built with the animation palette's kind, but a script that asks for the ilk is
    // given the players' symbol.
    ilk = KindSymbol(Kind3d::BonesPlayer);
    return kOk;
  }

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }
};

// The mode is a template argument so that each mode has a plain function of its own, whose address
// can stand in the hooks without carrying state. The mode is chosen before the modifier is handed
// to anyone.
template <CQLXSkeletonModifier::Mode kMode>
Ref<QLXMarker> makeModifier() {
  const auto modifier = makeRef<CQLXSkeletonModifier>();
  modifier->ChooseMode(kMode);
  return Ref<QLXMarker>(static_cast<QLXModifier*>(modifier.get()));
}

}  // namespace

void RegisterSkeletonPlayerKinds() {
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  // One engine class serves both players, fixed by the mode it is made in.
  using Modifiers = KindHooks<CQLXSkeletonModifier, QLXModifier, CZun3dGenSkeleton>;
  manager.registerKind(
      "keyAnimation", {&makeModifier<CQLXSkeletonModifier::Mode::kKeyFrame>, &Modifiers::answers, &Modifiers::wrapper});
  manager.registerKind("bonesAnimation",
                       {&makeModifier<CQLXSkeletonModifier::Mode::kBones>, &Modifiers::answers, &Modifiers::wrapper});
  using Params = KindHooks<CQLXSkeletonModifierParam, QLXModifierParam, CZun3dModSkeletonParam>;
  // Both names share one set of hooks, as nothing here makes the parameter differ by name; its
  // wrapper learns which player it is from the engine object's IsKeyFrame.
  manager.registerKind("keyParm", Params::hooks);
  manager.registerKind("bonesParam", Params::hooks);
}

}  // namespace ruvi
