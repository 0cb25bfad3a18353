// The member's methods that read and write world files and take models and motions from other members' worlds.
#include <fmt/core.h>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/scene/models/model.h"
#include "3d/scene/views/view.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_method_steps.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_files.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/values.h"

namespace ruvi::member_method {
namespace {

constexpr int32_t kLoadComplete = 4, kLoadFailed = -1;

bool mayWriteFiles(CZun3dWorld& world) {
  const auto info = query<IZunAppInfo>(world.callback());
  std::string mode;
  return info && !failed(info->GetInfo(AppInfo::RunMode, mode)) && (mode == "Author" || mode == "Projector");
}

// The world of another 3D member, by the number that its member answers; none for anything else.
CZun3dWorld* worldOfMember(CZun3dWorld& world, const ScriptValue& value) {
  const auto values = query<IZunVtValue>(world.callback());
  const auto player = query<IZunVtPlayer>(world.callback());
  Ref<IZunVtMovie> movie;
  MovieMemberRef reference;
  Ref<IZunVtMember> member;
  if (!values || !player || failed(values->ValueToMemberRef(value, reference)) ||
      failed(player->GetActiveMovie(movie)) || failed(movie->GetMemberFromMemberRef(reference, member))) {
    return nullptr;
  }
  ScriptValue handle;
  const ScriptValue args[] = {value};
  if (failed(member->SendMediaMessage(sym_NameStoreFind("get3dCastMember"), args, &handle)) || !handle.isInteger()) {
    return nullptr;
  }
  return CZun3dWorld::FromHandle(handle.integer());
}

// A motion travels as the block of its keys, whose reader makes the motion's mixer again; one that a script made empty
// has none.
Ref<QLXMarker> keysOf(QLXMarker& motion) {
  const auto mixer = qlxQuery<QLXMixerConstruct>(&motion);
  const Ref<QLXMotionResource> keys = mixer ? mixer->GetMotionResource() : nullptr;
  return keys ? qlxQuery<QLXMarker>(keys.get()) : nullptr;
}

}  // namespace

// (file [, overwrite [, unique names]]): a file that does not load whole leaves the world as it was.
ZunResult loadFile(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count < 1 || count > 3) {
    // The player's words for these results count the arguments wrongly for a call that takes one to three.
    call.failure =
        "loadFile takes the name of a world file, then whether it empties the world first and whether it "
        "renames what would clash";
    return count < 1 ? kErrArguments2 : kErrArguments4;
  }
  if (!argument(call, 0).isString()) return kErrStringExpected;
  const bool overwrite = count < 2 || argument(call, 1).isTruthy();
  const bool uniqueNames = count == 3 && argument(call, 2).isTruthy();
  const int32_t state = world.loadState();
  if (state != kLoadComplete && state != kLoadFailed) {
    call.failure = fmt::format("The world file \"{}\" cannot be loaded while the world is still loading",
                               argument(call, 0).text());
    return kErr3dNotSupported;
  }
  // What no load could take leaves the world and the member's properties alone, as the load would answer it.
  Ref<CQLXStdioReadBuffer> file;
  if (const ZunResult result = OpenWorldFile(world.callback(), argument(call, 0).text(), file); failed(result)) {
    return result;
  }
  // The file is read into a world of its own, which replaces the member's only once it has loaded whole; what is to
  // join the member's world must load whole first beside what it joins, on a copy of that world where it names what
  // only the world holds, so that a damaged file adds nothing at all. The file is taken from the disk once, so that
  // what joins is what was tried.
  Ref<CQLXDataBlock> bytes;
  ZunResult read = ReadWhole(*file, bytes);
  if (failed(read)) return read;
  if (overwrite) {
    read = world.replace(*bytes, uniqueNames);
  } else if (read = world.checkJoining(*bytes, uniqueNames); !failed(read)) {
    read = world.read(*bytes, uniqueNames);
  }
  if (failed(read)) return read;
  world.capturePlayLists();
  // The member's streaming figures are those of the world file it read now, whether it replaced the world or joined
  // it.
  world.noteReadWhole(bytes->size());
  return kOk;
}

// ([file]): the whole world, its defaults too, into the file, where the player is one that writes files.
ZunResult savew3d(CZun3dWorld& world, ZunMmCallInfo& call) {
  const size_t count = argumentCount(call);
  if (count > 1) return kErrArguments5;
  if (!mayWriteFiles(world) || count == 0) return kOk;
  if (!argument(call, 0).isString()) return kErrStringExpected;
  // Everything goes into the file, and the member saves with the movie as it did: the blocks it reloads and saves
  // as loaded stay those of its media.
  const int32_t kept = world.saveMode();
  const bool keptFlag = world.writeFlag();
  world.setWriteFlag(false);
  ZunResult result = world.setSaveMode(4);
  if (!failed(result)) result = world.saveToFile(argument(call, 0).text());
  world.setWriteFlag(keptFlag);
  world.putSaveMode(kept);
  if (failed(result)) return result;
  ReportLeftOut(world.leftOut(), argument(call, 0).text());
  return kOk;
}

// (new name, source name, source member): the source's model, with its resource, or its motion, loaded into this
// world under the new name; other names that collide get fresh ones.
ZunResult cloneFromMember(CZun3dWorld& world, Family3d family, ZunMmCallInfo& call) {
  if (argumentCount(call) != 3) return kErrArguments5;
  const int32_t state = world.loadState();
  if (state == 0 || state == 1) return kErr3dNotSupported;
  if (!argument(call, 0).isString() || !argument(call, 1).isString()) {
    call.failure = "The new name and the name in the member to clone from are strings";
    return kErrBadParam;
  }
  const std::string_view newName = argument(call, 0).text(), sourceName = argument(call, 1).text();
  // A copy under the name of a node of another kind would take that node's place.
  if (world.holdsName(family, newName)) return kErr3dNameTaken;
  Ref<QLXMarker> found;
  const std::string_view kind = family == Family3d::Motions ? "motion" : "model";
  CZun3dWorld* source = worldOfMember(world, argument(call, 2));
  if (!source) {
    call.failure = fmt::format("The {} \"{}\" can be cloned only from a 3D member, and the third argument is none",
                               kind, sourceName);
    return kErrBadParam;
  }
  const int32_t sourceState = source->loadState();
  if (sourceState == 0 || sourceState == 1) return kErr3dNotSupported;
  Ref<QLXMarker> original;
  if (const ZunResult result = source->byName(family, sourceName, original); failed(result)) {
    call.failure = fmt::format("The 3D member to clone from holds no {} named \"{}\"", kind, sourceName);
    return result;
  }
  Ref<QLXMarker> written = original;
  if (family == Family3d::Motions && qlxQuery<QLXMixerConstruct>(original.get())) {
    written = keysOf(*original);
    if (!written) {
      call.failure = fmt::format("The motion \"{}\" has no keys of its own, and only keys are cloned", sourceName);
      return kErrFailed;
    }
  }
  // The motions that a model's players list come with it, so that the copy's players find them.
  std::vector<Ref<QLXMarker>> motions;
  if (const auto model = qlxQuery<QLXModel>(original.get()); family == Family3d::Models && model) {
    for (const std::string& name : source->motionsListedBy(*model)) {
      Ref<QLXMarker> motion;
      if (failed(source->byName(Family3d::Motions, name, motion))) continue;
      if (Ref<QLXMarker> keys = keysOf(*motion)) motions.push_back(std::move(keys));
    }
  }
  std::vector<uint8_t> bytes;
  if (const ZunResult result = source->write(bytes, written.get(), 0xFFFF, motions); failed(result)) return result;
  const auto encoded = makeRef<CQLXDataBlock>();
  encoded->Write(bytes.data(), 0, uint32_t(bytes.size()));
  // The copy takes its new name in its family's palette, and the other names that collide fresh ones that say they
  // came with a clone.
  WorldCopyNaming naming = {.renames = {{family, std::string(sourceName), std::string(newName)}}, .suffix = "-clone"};
  // The original's parent belongs to the source's world: the copy joins this world's root in its place, keeping its
  // transform and its children, where a load would make an empty group of the parent's name, outside the world, and
  // put the copy under it. A copy within one world stays beside its original, as a node's clone does.
  const Ref<QLXNode> root = world.worldGroup();
  QLXNode* parent = nullptr;
  if (const auto node = qlxQuery<QLXNode>(original.get()); family == Family3d::Models && node && root &&
                                                           !qlxFailed(node->GetParent(&parent)) && parent &&
                                                           parent != source->worldGroup().get()) {
    if (std::string name = NameInWorld(*source, family, *parent); !name.empty()) {
      std::string place = source == &world ? name : NameInWorld(world, family, *root);
      naming.renames.push_back({family, std::move(name), std::move(place)});
    }
  }
  if (const ZunResult result = world.read(*encoded, true, naming); failed(result)) return result;
  if (failed(world.byName(family, newName, found))) return kErrFailed;
  // An original that lies outside its world has no parent to take the place of, and its copy joins this world too.
  if (const auto copy = qlxQuery<QLXNode>(found.get()); copy && root) {
    if (QLXNode* above = nullptr; !qlxFailed(copy->GetParent(&above)) && !above) {
      if (const QLXRESULT result = copy->SetParent(root.get()); qlxFailed(result)) return MapEngineResult(result);
    }
  }
  return world.valueOf(family, found.get(), call.result);
}

}  // namespace ruvi::member_method
