/*
 * Keeps a 3D member's properties in a PropertySet and connects them to the member's world and
 * linked file. Scripts come in through get and set; the set calls back into changed, which works
 * out computed rows on the spot and passes stored ones to apply. While quiet_ is on, as in reset
 * and load, stored rows change without being applied. The world is asked for anew at each use and
 * may be absent, so each use tests it. save and load carry the set as one tagged chunk, and linkTo
 * and setLinked move the member between a linked file and the movie.
 */
#include "3d/script/world/member_properties.h"

#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_methods.h"
#include "3d/script/world/member_property_rows.h"
#include "3d/script/world/world_files.h"
#include "3d/worldfile/manager/load_manager.h"
#include "interfaces/host/lists.h"
#include "registry/files/path_name.h"

namespace ruvi {
namespace {

using namespace member_row;

// A linked file's path as the member answers it.
constexpr size_t kLongestPath = 1024;

// Reads four bytes, highest first: 00 00 01 02 gives 258. The caller makes sure that at + 3 lies
// within the bytes, as load does with its size test.
uint32_t readBigEndian(ByteSpan bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void appendBigEndian(Bytes& out, uint32_t word) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

// The callback captures this object's address, so the object must stay where it was built for as
// long as the callback is set.
CZun3dMemberProperties::CZun3dMemberProperties(IZunCallback& callback, std::function<CZun3dWorld*()> world)
    : callback_(callback), world_(std::move(world)), defaultTexture_(kDefaultTextureName) {
  set_ = std::make_unique<PropertySet>(MemberPropertyRows(), kMemberPropertiesVersion, callback);
  set_->setChangeCallback(
      [this](size_t row, PropertyChange change, PropertyValue& value) { return changed(row, change, value); });
  set_->resetAll();
  set_->setStoredWord(member_row::kPreload, 1);
}

// The callback points at this object, so it is taken out before the members are destroyed;
// otherwise a change reported during the teardown would reach an object half gone.
CZun3dMemberProperties::~CZun3dMemberProperties() { set_->setChangeCallback({}); }

// URL, fileName and pathName are one property. Both get and set pass through here, so the rows
// need only know pathName.
Symbol CZun3dMemberProperties::alias(Symbol name) const {
  return name == sym_NameStoreFind("URL") || name == sym_NameStoreFind("fileName") ? sym_NameStoreFind("pathName")
                                                                                   : name;
}

bool PlacesDefaultCamera(Symbol name) {
  return name == sym_NameStoreFind("cameraPosition") || name == sym_NameStoreFind("cameraRotation");
}

ZunResult CZun3dMemberProperties::get(Symbol name, ScriptValue& out) {
  name = alias(name);
  if (const ZunResult result = set_->get(name, out); failed(result) || !PlacesDefaultCamera(name)) return result;
  // A vector of the script's own: one changed where the script keeps it would place the camera without moving it.
  const auto vectors = query<IZunMmVectorServices>(callback_);
  MmVector held{};
  // Without the vector services, or when the value is no vector, the script gets what the set
  // answered.
  if (!vectors || failed(vectors->ValueToVector(out, held))) return kOk;
  return vectors->VectorToValue(held, out);
}

ZunResult CZun3dMemberProperties::set(Symbol name, const ScriptValue& value) {
  name = alias(name);
  // A vector that is not finite would leave the default camera seeing nothing.
  if (PlacesDefaultCamera(name)) {
    const auto vectors = query<IZunMmVectorServices>(callback_);
    MmVector read{};
    // Only a vector out of range is stopped here. Other failures to read one go on to the set,
    // which gives its own answer for a value of the wrong type.
    if (vectors && ReadFiniteVector(*vectors, value, read) == kErrOutOfRange) return kErrOutOfRange;
  }
  return set_->set(name, value);
}

void CZun3dMemberProperties::reset() {
  // The defaults are stored without apply being run for them; startNew applies them afterwards
  // through announceAll.
  quiet_ = true;
  set_->resetAll();
  quiet_ = false;
  preloadUnlessLinked();
}

// The order matters: announceAll comes after reset has turned quiet_ off again, so that the
// announced rows reach apply, and the preset is set last so that the defaults do not overwrite it.
ZunResult CZun3dMemberProperties::startNew() {
  reset();
  set_->announceAll();
  return set_->set(kDirectionalPreset, ScriptValue(sym_NameStoreFind("topCenter")));
}

bool CZun3dMemberProperties::preloads() const { return std::get<int64_t>(set_->stored(member_row::kPreload)) != 0; }

// A member that is not linked has its preload switched on again after a reset; a linked one keeps
// the value that the reset gave.
void CZun3dMemberProperties::preloadUnlessLinked() {
  if (!linked()) set_->setStoredWord(member_row::kPreload, 1);
}

Bytes CZun3dMemberProperties::save(std::vector<std::string>* cutSymbols) const {
  const Bytes stream = set_->streamOut(cutSymbols);
  Bytes chunk;
  appendBigEndian(chunk, kMemberPropertiesTag);
  // The length counts the tag and itself as well as the stream: 100 bytes of properties are
  // written as 108.
  appendBigEndian(chunk, static_cast<uint32_t>(stream.size() + 8));
  chunk.insert(chunk.end(), stream.begin(), stream.end());
  return chunk;
}

ZunResult CZun3dMemberProperties::load(ByteSpan chunk) {
  // The size is tested first, since readBigEndian would otherwise read past the end of a short
  // chunk.
  if (chunk.size() < 8 || readBigEndian(chunk, 0) != kMemberPropertiesTag) return kErrBadParam;
  quiet_ = true;
  const ZunResult result = set_->streamIn(chunk.subspan(8));
  // Turned off before the result is looked at, so that a failed load does not leave later changes
  // unapplied.
  quiet_ = false;
  if (failed(result)) return result;
  revertPreset_ = std::get<int64_t>(set_->stored(kDirectionalPreset));
  // Files of the first versions kept worlds that faced the other way.
  constexpr int32_t kLastOldOrientation = 5;
  // A stream of version 5 still turns the world and one of version 6 leaves it alone. With no
  // world at hand there is nothing to turn, and the load still succeeds.
  if (CZun3dWorld* world = world_ ? world_() : nullptr; world && set_->streamVersion() <= kLastOldOrientation) {
    world->setOrientation(ConstantSymbol(constant3d::kPreRelease));
  }
  return kOk;
}

ZunResult CZun3dMemberProperties::changed(size_t row, PropertyChange change, PropertyValue& value) {
  switch (change) {
    case PropertyChange::GetComputed: return computed(row, value);
    case PropertyChange::SetComputed: return setComputed(row, value);
    case PropertyChange::Set:
      // Noted even while quiet_ is on, so revertPreset_ follows the stored preset whether or not
      // it is applied.
      if (row == kDirectionalPreset) revertPreset_ = std::get<int64_t>(set_->stored(kDirectionalPreset));
      return quiet_ ? kOk : apply(row);
    case PropertyChange::Copied:
    case PropertyChange::Announced: return quiet_ ? kOk : apply(row);
    default: return kOk;
  }
}

// Answers the rows that are worked out at each reading. Without a world the byte counts are 0,
// while the properties that the world itself holds answer kErr3dGone.
ZunResult CZun3dMemberProperties::computed(size_t row, PropertyValue& value) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  const auto lists = query<IZunMmList>(callback_);
  switch (row) {
    case kDuration: value = int64_t{0}; return kOk;
    case kBytesStreamed: value = int64_t{world ? world->loadFigures().received : 0}; return kOk;
    case kStreamSize: value = int64_t{world ? world->loadFigures().expected : 0}; return kOk;
    case kPercentStreamed: {
      // A member with nothing to stream has all of it.
      const CZun3dWorld::LoadFigures figures = world ? world->loadFigures() : CZun3dWorld::LoadFigures{};
      const bool whole = world && figures.state == loadstate::kComplete;
      // With bytes expected, the figure is capped, so 104 is answered as 100. With none expected
      // it is 100 only for a world that has loaded completely and 0 otherwise, which also avoids
      // calling a failed load whole.
      value = int64_t{figures.expected ? std::min<uint32_t>(100, figures.percent) : whole ? 100 : 0};
      return kOk;
    }
    case kState: value = int64_t{world ? world->loadFigures().state : loadstate::kComplete}; return kOk;
    case kPathName: {
      const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
      const Ref<IZunPathName> path = newPathName();
      // Set before the link is tried, so that a member without a link, or whose link cannot be
      // read, answers an empty string and not an error.
      value = std::string();
      if (file && linked() && succeeded(file->GetLinkedFile(*path))) {
        value = path->GetString().substr(0, kLongestPath);
      }
      return kOk;
    }
    case kLinked: value = int64_t{linked()}; return kOk;
    // The lock has no storage under its own row: setComputed writes it to kRootLockOld and this
    // reads it back from there.
    case kRootLock: value = std::get<int64_t>(set_->stored(kRootLockOld)); return kOk;
    case kImage: {
      // As large as the member's default rectangle.
      const auto rect = std::get<GfxRect>(set_->stored(kDefaultRect));
      // Void remains the answer where no image_ function has been given.
      ScriptValue image = ScriptValue::makeVoid();
      if (image_) {
        if (const ZunResult result = image_(rect.right - rect.left, rect.bottom - rect.top, image); failed(result)) {
          return result;
        }
      }
      return value = image, kOk;
    }
    case kFileSaveMode:
    case kPrimitiveOrientation:
    case kDebugFlags: {
      if (!world) return kErr3dGone;
      ScriptValue answer;
      // The row's name is looked up again among the world's properties, so the name in the row
      // table must match the one in kWorldProperties.
      if (const ZunResult result = GetWorldProperty(*world, sym_NameStoreFind(MemberPropertyRows()[row].name), answer);
          failed(result)) {
        return result;
      }
      // Integers are stored as plain numbers; anything else, such as a save mode's symbol, stays a
      // script value. setComputed unpacks the same two forms.
      if (answer.isInteger()) return value = answer.integer(), kOk;
      return value = answer, kOk;
    }
    default: {
      // The current animations, and the palette rows, which scripts reach through the member's own lookups.
      ScriptValue list;
      if (!lists) return kErrNoInterface;
      if (const ZunResult result = lists->NewList(list); failed(result)) return result;
      return value = list, kOk;
    }
  }
}

ZunResult CZun3dMemberProperties::setComputed(size_t row, PropertyValue& value) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  switch (row) {
    case kFileSaveMode:
    case kPrimitiveOrientation:
    case kDebugFlags: {
      if (!world) return kErr3dGone;
      ScriptValue given;
      if (const auto* number = std::get_if<int64_t>(&value)) given = *number;
      if (const auto* held = std::get_if<ScriptValue>(&value)) given = *held;
      const ZunResult result = SetWorldProperty(*world, sym_NameStoreFind(MemberPropertyRows()[row].name), given);
      // The movie writes the member's media again, in the mode chosen.
      if (!failed(result) && row == kFileSaveMode && links_.mediaChanged) links_.mediaChanged();
      return result;
    }
    case kRootLock: {
      // Any number but 0 counts as on and is kept as 1, so a script that sets 5 reads 1 back.
      const int64_t on = std::get<int64_t>(value) ? 1 : 0;
      set_->setStoredWord(kRootLockOld, on);
      return applyToPlayers("rootLock", on);
    }
    // An empty name is accepted and changes nothing; it does not remove the link.
    case kPathName: return std::get<std::string>(value).empty() ? kOk : linkTo(std::get<std::string>(value));
    case kLinked: return setLinked(std::get<int64_t>(value) != 0);
    default: return kOk;
  }
}

// A member whose file is not available counts as not linked.
bool CZun3dMemberProperties::linked() const {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  return file && file->IsMediaLinked();
}

// The member takes its world from the file, which the player finds as it finds a script's files, and keeps the link.
ZunResult CZun3dMemberProperties::linkTo(const std::string& name) {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  if (!file || !links_.load) return kErrNotSupported;
  PathRef path;
  if (const ZunResult result = ScriptFilePath(callback_, name, true, path); failed(result)) return result;
  // The world is loaded before the link is recorded, so a file that cannot be loaded leaves the
  // earlier link in place.
  if (const ZunResult result = links_.load(path); failed(result)) return result;
  const Ref<IZunPathName> linkedPath = newPathName(path);
  if (const ZunResult result = file->SetLinkedFile(*linkedPath); failed(result)) return result;
  if (const ZunResult result = file->SetMediaLinked(true); failed(result)) return result;
  if (links_.mediaChanged) links_.mediaChanged();
  return kOk;
}

// Unlinking keeps the world in the movie, so only a world that is whole may be unlinked; it is preloaded from then on.
ZunResult CZun3dMemberProperties::setLinked(bool on) {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  if (!file) return on ? kErrNotSupported : kOk;
  // Setting the state that already holds ends here, without mediaChanged being called.
  if (on == file->IsMediaLinked()) return kOk;
  // Linked without a file, the member would keep its world nowhere: a link is made by naming the file.
  if (on) return kErrBadParam;
  if (!on) {
    CZun3dWorld* world = world_ ? world_() : nullptr;
    // A world that is still loading or has failed to load is refused as well as a missing one.
    if (!world || world->loadState() != loadstate::kComplete) return kErr3dNotSupported;
  }
  if (links_.keepWorld) links_.keepWorld(true);
  const ZunResult unlinked = file->SetMediaLinked(on);
  // keepWorld is on only around the change of the link, and it is turned off before the result is
  // tested so that a failure cannot leave it on.
  if (links_.keepWorld) links_.keepWorld(false);
  if (failed(unlinked)) return unlinked;
  if (!on) set_->setStoredWord(kPreload, 1);
  if (links_.mediaChanged) links_.mediaChanged();
  return kOk;
}

}  // namespace ruvi
