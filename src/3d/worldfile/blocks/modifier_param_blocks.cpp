#include "3d/worldfile/blocks/modifier_param_blocks.h"

#include <array>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/collision/collision_param.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {

namespace {

constexpr uint32_t kNodes = uint32_t(QLXPaletteType::Nodes);
constexpr uint32_t kModelResources = uint32_t(QLXPaletteType::ModelResources);
constexpr uint32_t kMotions = uint32_t(QLXPaletteType::Motions);
constexpr uint32_t kMixers = uint32_t(QLXPaletteType::Mixers);

// The chain places of the two players behind a resource.
constexpr int32_t kBonesPlayerIndex = 1;
constexpr int32_t kKeyFramePlayerIndex = 2;

// The switches of a collision parameter, by bit, in the parameter's own order: enabled, immovable, resolve, and the
// bounds worked out, which lets the model take part in collisions from the first step after a load, as it did before
// the save.
enum CollisionSwitch : uint32_t {
  kEnabled = 1u << 0,
  kImmovable = 1u << 1,
  kResolve = 1u << 2,
  kSphereValid = 1u << 3,
};

enum PlayerFlag : uint8_t { kPlaying = 1u << 0, kRootLock = 1u << 1, kKeyFrames = 1u << 2, kAutoBlend = 1u << 3 };
enum EntryFlag : uint8_t { kLoop = 1u << 0, kSync = 1u << 1 };
// The end of an entry that plays to its motion's end.
constexpr float kNoEnd = -1;
// The smallest entry: an empty name, its flags and two values.
constexpr uint64_t kSmallestEntryBytes = 2 + 1 + 4 + 4;

// A player plays key frames when its modifier does, or, before it has one, when its kind says so.
bool playsKeyFrames(CQLXSkeletonModifierParam& param) {
  if (const CQLXSkeletonModifier* modifier = param.GetModifier()) return modifier->IsKeyFramePlayer();
  const uint32_t keyFrames = qlxKindSymbol("keyframePlayer");
  return keyFrames != 0 && param.GetKind() == keyFrames;
}

std::string_view playerKind(bool keyFrames) { return keyFrames ? "keyframePlayer" : "bonesPlayer"; }

// The model's resource, or an empty one made in its slot of the model-resource palette.
QLXRESULT resourceOf(QLXSceneGraph& graph, QLXModel& model, Ref<QLXModifier>* out) {
  uint32_t id = 0;
  QLX_TRY(model.GetResourceId(&id));
  Ref<QLXPalette> resources;
  QLX_TRY(graph.GetPalette(kModelResources, &resources));
  Ref<QLXUnknown> held;
  resources->GetResourcePtr(id, &held);
  if ((*out = qlxQuery<QLXModifier>(held.get()))) return qlx::kOk;
  const auto made = makeRef<CQLXModelResource>();
  QLXModifier& resource = *made;
  QLX_TRY(resource.SetSceneGraph(&graph));
  QLXUnknown* object = static_cast<QLXMarker*>(&resource);
  QLX_TRY(id == 0 ? resources->SetDefaultResourcePtr(object) : resources->SetResourcePtr(id, object));
  *out = &resource;
  return qlx::kOk;
}

// Puts a player parameter into the model's chain: it replaces a player of its own kind, goes after a bones
// player or before a key-frame player, and otherwise after a level-of-detail head or at the head.
void placePlayer(QLXModel& model, CQLXSkeletonModifierParam& param, bool keyFrames) {
  QLXModifierParam& placed = param;
  Ref<QLXModifierParam> previous, other, beforeOther;
  for (Ref<QLXModifierParam> at = model.GetModifierParams(), before; at; before = at, at = at->GetNext()) {
    const Ref<CQLXSkeletonModifierParam> player = qlxQuery<CQLXSkeletonModifierParam>(at.get());
    if (!player) continue;
    if (playsKeyFrames(*player) == keyFrames) {
      placed.SetNext(at->GetNext().get());
      if (before) {
        before->SetNext(&placed);
      } else {
        model.SetModifierParams(&placed);
      }
      at->SetNext(nullptr);
      at->SetOwner(nullptr);
      at->SetKind(0);
      at->SetUserPointer(nullptr);
      return;
    }
    if (!other) other = at, beforeOther = before;
  }
  if (other && !keyFrames) {
    // A bones player goes before the key-frame player.
    placed.SetNext(other.get());
    if (beforeOther) {
      beforeOther->SetNext(&placed);
    } else {
      model.SetModifierParams(&placed);
    }
    return;
  }
  Ref<QLXModifierParam> after = other;
  const Ref<QLXModifierParam> head = model.GetModifierParams();
  if (!after && head && qlxQuery<QLXMRMGeneratorParam>(head.get())) after = head;
  if (after) {
    placed.SetNext(after->GetNext().get());
    after->SetNext(&placed);
  } else {
    placed.SetNext(head.get());
    model.SetModifierParams(&placed);
  }
}

// The resource's player of that kind, or a new one behind the resource (and behind a bones player there).
QLXRESULT playerModifier(QLXSceneGraph& graph, QLXModifier& resource, bool keyFrames, Ref<QLXModifier>* out) {
  for (Ref<QLXModifier> at = resource.GetNextModifier(); at; at = at->GetNextModifier()) {
    const Ref<CQLXSkeletonModifier> skeleton = qlxQuery<CQLXSkeletonModifier>(at.get());
    if (skeleton && skeleton->IsKeyFramePlayer() == keyFrames) {
      *out = at;
      return qlx::kOk;
    }
  }
  const auto made = makeRef<CQLXSkeletonModifier>();
  QLX_TRY(made->ChooseMode(keyFrames ? CQLXSkeletonModifier::Mode::kKeyFrame : CQLXSkeletonModifier::Mode::kBones));
  QLXModifier& modifier = *made;
  QLX_TRY(modifier.SetKind(qlxKindSymbol(playerKind(keyFrames))));
  QLX_TRY(modifier.SetSceneGraph(&graph));
  QLX_TRY(modifier.SetChainIndex(keyFrames ? kKeyFramePlayerIndex : kBonesPlayerIndex));
  QLXModifier* after = &resource;
  const Ref<QLXModifier> next = resource.GetNextModifier();
  const Ref<CQLXSkeletonModifier> bones = qlxQuery<CQLXSkeletonModifier>(next.get());
  if (bones && !bones->IsKeyFramePlayer()) after = next.get();
  modifier.SetNextModifier(after->GetNextModifier().get());
  after->SetNextModifier(&modifier);
  *out = &modifier;
  return qlx::kOk;
}

QLXRESULT writeMatrix(CQLXBitStream& out, const QLXSGMatrix& matrix) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) QLX_TRY(out.WriteF32(matrix.at(row, column)));
  }
  return qlx::kOk;
}

QLXRESULT readMatrix(CQLXBitStream& in, QLXSGMatrix* out) {
  std::array<QLXSGVector, 4> columns;
  for (QLXSGVector& column : columns) {
    for (float* value : {&column.x, &column.y, &column.z, &column.w}) QLX_TRY(in.ReadF32(value));
  }
  *out = QLXSGMatrix(columns[0], columns[1], columns[2], columns[3]);
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXModifierParamLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  switch (type) {
    case block::kLevelOfDetailParam:
    case block::kCollisionParam:
    case block::kPlayerParamFirst:
    case block::kPlayerParamSecond:
    case block::kPlayerParam: break;
    // The format leaves this type to every writer, and a reader skips it: a block of it that is not one of ours, as
    // another writer's file may hold, is skipped as before, whatever it holds.
    case block::kPlayListTimes: decodeNamed(type, in, graph); return qlx::kOk;
    default: return qlx::kNotSupported;
  }
  return decodeNamed(type, in, graph);
}

QLXRESULT CQLXModifierParamLoader::decodeNamed(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph) {
  Ref<QLXPalette> nodes;
  QLX_TRY(graph.GetPalette(kNodes, &nodes));
  std::string name;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kNodes, &name));
  uint32_t id = 0;
  QLX_TRY(nodes->Find(name, &id));
  Ref<QLXUnknown> held;
  QLX_TRY(nodes->GetResourcePtr(id, &held));
  const Ref<QLXModel> model = qlxQuery<QLXModel>(held.get());
  if (!model) return qlx::kNotFound;
  if (type == block::kLevelOfDetailParam) return decodeLevelOfDetail(in, graph, *model);
  if (type == block::kCollisionParam) return decodeCollision(in, graph, *model);
  if (type == block::kPlayListTimes) return decodePlayListTimes(in, *model);
  return decodePlayer(type, in, graph, *model);
}

QLXRESULT CQLXModifierParamLoader::decodeLevelOfDetail(CQLXBitStream& in, QLXSceneGraph& graph, QLXModel& model) {
  const auto param = makeRef<CQLXMRMGeneratorParam>();
  QLXMRMGeneratorParam& lod = *param;
  QLX_TRY(lod.SetSceneGraph(&graph));
  uint32_t automatic = 0;
  float bias = 0, level = 0;
  QLX_TRY(in.ReadU32(&automatic));
  QLX_TRY(lod.SetAuto(automatic != 0));
  QLX_TRY(in.ReadF32(&bias));
  QLX_TRY(lod.SetBias(bias));
  QLX_TRY(in.ReadF32(&level));
  QLX_TRY(lod.SetLevel(level));
  // A model has one level-of-detail parameter: a second block replaces the first in its place, so that a file
  // written from the model reads back to the same chain.
  Ref<QLXModifierParam> before;
  for (Ref<QLXModifierParam> at = model.GetModifierParams(); at; before = at, at = at->GetNext()) {
    if (!qlxQuery<QLXMRMGeneratorParam>(at.get())) continue;
    lod.SetNext(at->GetNext().get());
    if (before) {
      before->SetNext(&lod);
    } else {
      model.SetModifierParams(&lod);
    }
    at->SetNext(nullptr);
    return lod.SetKind(qlxKindSymbol("lod"));
  }
  lod.SetNext(model.GetModifierParams().get());
  model.SetModifierParams(&lod);
  return lod.SetKind(qlxKindSymbol("lod"));
}

QLXRESULT CQLXModifierParamLoader::decodeCollision(CQLXBitStream& in, QLXSceneGraph& graph, QLXModel& model) {
  // The whole block is read before the model is touched, so that a damaged one leaves the model as it was.
  uint32_t switches = 0, mode = 0;
  QLX_TRY(in.ReadU32(&switches));
  QLX_TRY(in.ReadU32(&mode));
  QLXSGMatrix matrix;
  QLX_TRY(readMatrix(in, &matrix));
  Ref<QLXModifier> resource;
  QLX_TRY(resourceOf(graph, model, &resource));

  const auto param = makeRef<CQLXPhysicsModifierParam>();
  QLXModifierParam& common = *param;
  QLX_TRY(param->AttachModel(&model));
  QLX_TRY(common.SetSceneGraph(&graph));
  param->SetEnabled(switches & kEnabled);
  param->SetImmovable(switches & kImmovable);
  param->SetResolve(switches & kResolve);
  param->SetSphereValid(switches & kSphereValid);
  param->SetMode(mode);
  QLX_TRY(param->SetCommittedMatrix(&matrix));
  QLX_TRY(param->SetWorkingMatrix(&matrix));
  // A model has one collision parameter: a block for a model that holds one already, as a file joining the world that
  // gave it the model does, replaces it in its place, and the one replaced lets go of the model, which the new one
  // has taken as its companion.
  Ref<QLXModifierParam> before, replaced;
  for (Ref<QLXModifierParam> at = model.GetModifierParams(); at; before = at, at = at->GetNext()) {
    if (!qlxQuery<CQLXPhysicsModifierParam>(at.get())) continue;
    common.SetNext(at->GetNext().get());
    if (before) {
      before->SetNext(&common);
    } else {
      model.SetModifierParams(&common);
    }
    at->SetNext(nullptr);
    replaced = at;
    break;
  }
  if (replaced) {
    qlxQuery<CQLXPhysicsModifierParam>(replaced.get())->AttachModel(nullptr);
  } else {
    QLX_TRY(model.AppendModifierParam(&common));
  }
  Ref<QLXModifier> physics;
  int32_t place = 1;
  for (Ref<QLXModifier> at = resource->GetNextModifier(); at && !physics; at = at->GetNextModifier(), ++place) {
    if (qlxQuery<CQLXPhysicsModifier>(at.get())) physics = at;
  }
  if (!physics) {
    const auto made = makeRef<CQLXPhysicsModifier>();
    physics = static_cast<QLXModifier*>(made.get());
    QLX_TRY(physics->SetKind(qlxKindSymbol("collision")));
    QLX_TRY(physics->SetSceneGraph(&graph));
    // Its place at the end of the chain, so that a resource block arriving later stays the head.
    QLX_TRY(physics->SetChainIndex(place));
    QLX_TRY(resource->AppendModifier(physics.get()));
  }
  QLX_TRY(common.SetOwner(static_cast<QLXMarker*>(physics.get())));
  return common.SetKind(qlxKindSymbol("collision"));
}

QLXRESULT CQLXModifierParamLoader::decodePlayer(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph,
                                                QLXModel& model) {
  uint8_t flags = 0;
  QLX_TRY(in.ReadU8(&flags));
  const bool keyFrames = flags & kKeyFrames;
  const auto param = makeRef<CQLXSkeletonModifierParam>();
  QLXModifierParam& common = *param;
  QLX_TRY(common.SetSceneGraph(&graph));
  param->playing = flags & kPlaying;
  param->rootLock = flags & kRootLock;
  if (type != block::kPlayerParamFirst) param->autoBlend = flags & kAutoBlend;
  QLX_TRY(common.SetKind(qlxKindSymbol(playerKind(keyFrames))));
  QLX_TRY(in.ReadF32(&param->playRate));
  // A damaged count leaves the model as it was.
  uint32_t count = 0;
  QLX_TRY(in.ReadU32(&count));
  if (count > in.RemainingBits() / 8 / kSmallestEntryBytes) return qlx::kBadGeometry;
  placePlayer(model, *param, keyFrames);
  QLX_TRY(common.SetUserPointer(&model));

  Ref<QLXModifier> resource, player;
  QLX_TRY(resourceOf(graph, model, &resource));
  QLX_TRY(playerModifier(graph, *resource, keyFrames, &player));
  QLX_TRY(common.SetOwner(static_cast<QLXMarker*>(player.get())));
  Ref<QLXPalette> mixers;
  QLX_TRY(graph.GetPalette(kMixers, &mixers));
  for (uint32_t i = 0; i < count; ++i) {
    std::string motion;
    QLX_TRY(in.ReadString(&motion));
    QLX_TRY(mapName(kMotions, &motion));
    // The mixer may arrive later in the file: its entry waits for it.
    uint32_t mixer = 0;
    if (qlxFailed(mixers->Find(motion, &mixer))) QLX_TRY(mixers->Add(motion, &mixer));
    uint8_t entryFlags = 0;
    float start = 0, rate = 0;
    QLX_TRY(in.ReadU8(&entryFlags));
    QLX_TRY(in.ReadF32(&start));
    QLX_TRY(in.ReadF32(&rate));
    const bool loop = entryFlags & kLoop, sync = entryFlags & kSync;
    QLXPlayOptions options;
    options.start = &start;
    options.rate = &rate;
    options.loop = &loop;
    options.sync = &sync;
    options.deferMapping = true;
    QLX_TRY(param->Queue(motion, options));
  }
  if (type == block::kPlayerParamFirst) return qlx::kOk;
  QLX_TRY(in.ReadF32(&param->blendTime));
  QLX_TRY(in.ReadU32(&param->lockTranslation));
  param->offsetsFromFirstStep = param->lockTranslation != 0;
  QLX_TRY(in.ReadU32(&param->keepFlags));
  if (type == block::kPlayerParamSecond) return qlx::kOk;
  return in.ReadF32(&param->blendFactor);
}

QLXRESULT CQLXModifierParamLoader::decodePlayListTimes(CQLXBitStream& in, QLXModel& model) {
  uint8_t flags = 0;
  uint32_t count = 0;
  QLX_TRY(in.ReadU8(&flags));
  QLX_TRY(in.ReadU32(&count));
  if (count > in.RemainingBits() / 32) return qlx::kBadGeometry;
  std::vector<float> ends(count);
  for (float& end : ends) QLX_TRY(in.ReadF32(&end));
  // The offsets follow the ends; a block that stops after the ends gives none.
  std::vector<float> offsets;
  std::vector<uint8_t> offsetGiven;
  if (in.RemainingBits() >= 32) {
    uint32_t offsetCount = 0;
    QLX_TRY(in.ReadU32(&offsetCount));
    if (offsetCount != count || offsetCount > in.RemainingBits() / 40) return qlx::kBadGeometry;
    offsets.resize(count);
    offsetGiven.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      QLX_TRY(in.ReadU8(&offsetGiven[i]));
      QLX_TRY(in.ReadF32(&offsets[i]));
    }
  }
  const bool keyFrames = flags & kKeyFrames;
  for (Ref<QLXModifierParam> at = model.GetModifierParams(); at; at = at->GetNext()) {
    const Ref<CQLXSkeletonModifierParam> player = qlxQuery<CQLXSkeletonModifierParam>(at.get());
    if (!player || playsKeyFrames(*player) != keyFrames) continue;
    // Times counted for another queue than the player's block gave are not this queue's: it keeps its own.
    if (player->GetPlayListCount() != count) return qlx::kOk;
    // An offset is the entry's before its motion is mapped, since the head starts from it as it is mapped.
    for (uint32_t i = 0; i < offsets.size(); ++i) {
      CQLXSkeletonMixer* entry = player->GetQueuedEntry(i);
      if (!entry || !offsetGiven[i]) continue;
      *entry->GetOffset() = offsets[i];
      *entry->GetNoOffset() = false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      CQLXSkeletonMixer* entry = player->GetPlayListEntry(i);
      if (!entry || ends[i] < 0) continue;
      *entry->GetEndTime() = ends[i];
      *entry->GetEndGiven() = true;
    }
    return qlx::kOk;
  }
  return qlx::kOk;
}

QLXRESULT qlxEncodePlayListTimes(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out) {
  const Ref<CQLXSkeletonModifierParam> player = qlxQuery<CQLXSkeletonModifierParam>(&param);
  if (!player) return qlx::kNotSupported;
  const uint32_t count = player->GetPlayListCount();
  bool given = false;
  for (uint32_t i = 0; i < count; ++i) {
    CQLXSkeletonMixer* entry = player->GetPlayListEntry(i);
    if (!entry) return qlx::kOutOfRange;
    given = given || *entry->GetEndGiven() || !*entry->GetNoOffset();
  }
  if (!given) return qlx::kNotSupported;
  QLX_TRY(out.WriteString(modelName));
  QLX_TRY(out.WriteU8(playsKeyFrames(*player) ? kKeyFrames : 0));
  QLX_TRY(out.WriteU32(count));
  // An entry without an end of its own plays to its motion's, whatever end playing gave it.
  for (uint32_t i = 0; i < count; ++i) {
    CQLXSkeletonMixer* entry = player->GetPlayListEntry(i);
    QLX_TRY(out.WriteF32(*entry->GetEndGiven() ? *entry->GetEndTime() : kNoEnd));
  }
  // Then each entry's offset, minus the local time at which it starts, after a byte that is 1 when the entry has one
  // of its own; one without begins at its start.
  QLX_TRY(out.WriteU32(count));
  for (uint32_t i = 0; i < count; ++i) {
    CQLXSkeletonMixer* entry = player->GetPlayListEntry(i);
    const bool hasOffset = !*entry->GetNoOffset();
    QLX_TRY(out.WriteU8(hasOffset ? 1 : 0));
    QLX_TRY(out.WriteF32(hasOffset ? *entry->GetOffset() : 0));
  }
  return qlx::kOk;
}

QLXRESULT qlxEncodeModifierParam(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out,
                                 uint32_t* type) {
  if (const Ref<QLXMRMGeneratorParam> lod = qlxQuery<QLXMRMGeneratorParam>(&param)) {
    bool automatic = false;
    float bias = 0, level = 0;
    QLX_TRY(lod->GetAuto(&automatic));
    QLX_TRY(lod->GetBias(&bias));
    QLX_TRY(lod->GetLevel(&level));
    QLX_TRY(out.WriteString(modelName));
    QLX_TRY(out.WriteU32(automatic ? 1 : 0));
    QLX_TRY(out.WriteF32(bias));
    QLX_TRY(out.WriteF32(level));
    *type = block::kLevelOfDetailParam;
    return qlx::kOk;
  }
  if (const Ref<CQLXSkeletonModifierParam> player = qlxQuery<CQLXSkeletonModifierParam>(&param)) {
    uint8_t flags = 0;
    if (player->playing) flags |= kPlaying;
    if (player->rootLock) flags |= kRootLock;
    if (playsKeyFrames(*player)) flags |= kKeyFrames;
    if (player->autoBlend) flags |= kAutoBlend;
    QLX_TRY(out.WriteString(modelName));
    QLX_TRY(out.WriteU8(flags));
    QLX_TRY(out.WriteF32(player->playRate));
    const uint32_t count = player->GetPlayListCount();
    QLX_TRY(out.WriteU32(count));
    // First to last, so that a load, which queues each at the end, keeps the order.
    for (uint32_t i = 0; i < count; ++i) {
      CQLXSkeletonMixer* entry = player->GetPlayListEntry(i);
      if (!entry) return qlx::kOutOfRange;
      uint8_t entryFlags = 0;
      if (*entry->GetLoop()) entryFlags |= kLoop;
      if (*entry->GetSync()) entryFlags |= kSync;
      QLX_TRY(out.WriteString(entry->GetName()));
      QLX_TRY(out.WriteU8(entryFlags));
      QLX_TRY(out.WriteF32(*entry->GetStartTime()));
      QLX_TRY(out.WriteF32(*entry->GetRate()));
    }
    QLX_TRY(out.WriteF32(player->blendTime));
    QLX_TRY(out.WriteU32(player->lockTranslation));
    QLX_TRY(out.WriteU32(player->keepFlags));
    QLX_TRY(out.WriteF32(player->blendFactor));
    *type = block::kPlayerParam;
    return qlx::kOk;
  }
  if (const Ref<CQLXPhysicsModifierParam> collision = qlxQuery<CQLXPhysicsModifierParam>(&param)) {
    uint32_t switches = 0;
    if (collision->GetEnabled()) switches |= kEnabled;
    if (collision->GetImmovable()) switches |= kImmovable;
    if (collision->GetResolve()) switches |= kResolve;
    if (collision->GetSphereValid()) switches |= kSphereValid;
    QLXSGMatrix matrix;
    QLX_TRY(collision->GetCommittedMatrix(&matrix));
    QLX_TRY(out.WriteString(modelName));
    QLX_TRY(out.WriteU32(switches));
    QLX_TRY(out.WriteU32(collision->GetMode()));
    QLX_TRY(writeMatrix(out, matrix));
    *type = block::kCollisionParam;
    return qlx::kOk;
  }
  return qlx::kNotSupported;
}

QLXRESULT CQLXWriterModifierParam::Encode(QLXUnknown* object, const std::string& modelName) {
  const Ref<QLXModifierParam> param = qlxQuery<QLXModifierParam>(object);
  if (!param || !services()) return qlx::kNotSupported;
  CQLXBitStream out;
  uint32_t type = 0;
  QLX_TRY(qlxEncodeModifierParam(*param, modelName, out, &type));
  QLX_TRY(finish(out, type, 0));
  CQLXBitStream ends;
  const QLXRESULT encoded = qlxEncodePlayListTimes(*param, modelName, ends);
  if (encoded == qlx::kNotSupported) return qlx::kOk;
  QLX_TRY(encoded);
  return finish(ends, block::kPlayListTimes, 0);
}

}  // namespace ruvi
