/*
 * Gives scripts references to colours and lists that live in a property of another object, so that
 * a chained assignment reaches the owner. HeldColorOf and HeldListOf first read the property to
 * see whether it holds the right kind of value, then wrap a reference that keeps the owner, the
 * property and its indexes. The reference caches no value: it reads the owner anew when used and,
 * for a change, writes the whole value back. Colour methods run without a write back; successful
 * list methods are followed by one.
 */
#include "3d/script/values/held_color.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

ZunResult CZun3dHeldColor::GetProp(const ScriptValue&, Symbol channel, ValueSpan indexes, ScriptValue& out) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  return GetColorProperty(callback(), channel, color, out);
}

ZunResult CZun3dHeldColor::SetProp(Symbol channel, ValueSpan indexes, const ScriptValue& value) {
  if (!indexes.empty()) return kErrAccessNotSupported;
  int32_t number = 0;
  // The channel is resolved before the home is read, so an unknown name fails without touching the
  // owner.
  if (const ZunResult result = ColorChannelOfSymbol(channel, number); failed(result)) return result;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  // The home takes whole colours, so one channel is changed in the colour just read: red = 200 on
  // 10, 20, 30 writes 200, 20, 30. A value that SetColorChannel refuses leaves the home unwritten.
  if (const ZunResult result = SetColorChannel(value, number, color); failed(result)) return result;
  return home_->write(color);
}

ZunResult CZun3dHeldColor::CallMethod(ZunMmCallInfo& call) {
  ScriptValue color;
  if (const ZunResult result = value(color); failed(result)) return result;
  return CallValueMethod(callback(), call, color);
}

ZunResult CZun3dHeldColor::StringRep(ScriptValue& text) {
  ScriptValue color;
  if (const ZunResult result = value(color); failed(result)) return result;
  std::string words;
  if (const ZunResult result = utils().ValueToString(color, words); failed(result)) return result;
  text = ScriptValue(words);
  return kOk;
}

ZunResult CZun3dHeldColor::GetIlk(Symbol& ilk) {
  ilk = symbolFor("color");
  return kOk;
}

ZunResult CZun3dHeldColor::value(ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback());
  if (!colors) return kErrNoInterface;
  ColorRecord color;
  if (const ZunResult result = home_->read(color); failed(result)) return result;
  out = colors->ColorToValue(color);
  return kOk;
}

namespace {

// Where a property of an object lives, at its indexes: read and written whole through the object.
struct PropertyHome {
  Ref<IZunMmXValue> owner;
  ScriptValue self;
  Symbol property;
  std::vector<ScriptValue> indexes;

  ZunResult read(ScriptValue& out) const { return owner->GetProp(self, property, ValueSpan(indexes), out); }
  ZunResult write(const ScriptValue& value) const { return owner->SetProp(property, ValueSpan(indexes), value); }
};

// The indexes are copied out of the span and the owner is held by a counted reference, because the
// home outlives the call that passed them.
PropertyHome homeOf(IZunMmXValue& owner, const ScriptValue& self, Symbol property, ValueSpan indexes) {
  return {Ref<IZunMmXValue>(&owner), self, property, std::vector<ScriptValue>(indexes.begin(), indexes.end())};
}

// A list property reached by a chain: what the chain does to it is done to the list read, which is then written back.
class CZun3dHeldList final : public ModuleObject<DefaultValue> {
 public:
  CZun3dHeldList(IZunCallback& callback, PropertyHome home) : ModuleObject(callback), home_(std::move(home)) {}

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    ScriptValue list;
    if (const ZunResult result = home_.read(list); failed(result)) return result;
    // An index after a name is an item of what the name reads, as [#vertex: [10, 0]].vertex[1] reads 10.
    if (indexes.size() == 1) {
      int64_t at = 0;
      if (const ZunResult result = utils().ValueToInteger(indexes[0], at); failed(result)) return result;
      ScriptValue part;
      // A negative count marks a value that is no list, so an index after a name that holds, say,
      // a number is answered as a missing property.
      if (failed(lists().GetProp(list, ScriptValue(property), part)) || lists().Count(part) < 0)
        return kErrNoSuchProperty;
      return lists().GetAt(part, at, out);
    }
    if (!indexes.empty()) return kErrAccessNotSupported;
    // Answered ahead of the list's own properties, so a property list with an entry named count
    // still gives its number of items here.
    if (property == symbolFor("count")) return out = int64_t{lists().Count(list)}, kOk;
    // A property list answers its own properties, as [#vertex: [0, 0]].vertex does.
    return lists().GetProp(list, ScriptValue(property), out);
  }
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    if (indexes.size() > 1) return kErrAccessNotSupported;
    ScriptValue list;
    if (const ZunResult result = home_.read(list); failed(result)) return result;
    if (indexes.empty()) {
      if (const ZunResult result = lists().SetProp(list, ScriptValue(property), value); failed(result)) return result;
      return home_.write(list);
    }
    int64_t at = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], at); failed(result)) return result;
    ScriptValue part;
    if (failed(lists().GetProp(list, ScriptValue(property), part)) || lists().Count(part) < 0)
      return kErrNoSuchProperty;
    // The changed part goes back into the list before the list goes to the owner: for [#vertex:
    // [10, 0]], vertex[1] = 5 makes the part [5, 0], and [#vertex: [5, 0]] is written. A failure
    // before the write leaves the owner as it was.
    if (const ZunResult result = lists().SetAt(part, at, value); failed(result)) return result;
    if (const ZunResult result = lists().SetProp(list, ScriptValue(property), part); failed(result)) return result;
    return home_.write(list);
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    ScriptValue list;
    if (const ZunResult result = home_.read(list); failed(result)) return result;
    // Counted before the call, because setAt can lengthen the list and the check below needs the
    // length that the owner had.
    const int32_t count = lists().Count(list);
    if (const ZunResult result = CallValueMethod(callback(), call, list); failed(result)) return result;
    // Methods that merely read the list are not told apart, so an owner that refuses the write
    // fails those calls too.
    const ZunResult written = home_.write(list);
    // An owner that keeps the list at its length refuses an item set past its end: the place is what is wrong, and
    // the owner's words for the longer list it refused are not told.
    int64_t at = 0;
    // The position is the second argument, counted from 1. With two items, a refused write after
    // setAt at 3 becomes kErr3dBadIndex, since 3 > 2; after setAt at 2 the owner's own result is
    // returned.
    ownPlaceRefused_ = failed(written) && call.method == symbolFor("setAt") && call.args.size() > 1 &&
                       !failed(utils().ValueToInteger(call.args[1], at)) && (at < 1 || at > count);
    if (ownPlaceRefused_) {
      home_.owner->FailureText(written, home_.property);
      return kErr3dBadIndex;
    }
    return written;
  }
  // What the owner refused is told in its words, for the property where the list lives.
  std::string FailureText(ZunResult result, Symbol) override {
    return ownPlaceRefused_ ? std::string() : home_.owner->FailureText(result, home_.property);
  }
  ZunResult StringRep(ScriptValue& text) override {
    ScriptValue list;
    if (const ZunResult result = home_.read(list); failed(result)) return result;
    std::string words;
    if (const ZunResult result = utils().ValueToString(list, words); failed(result)) return result;
    text = ScriptValue(words);
    return kOk;
  }
  ZunResult GetIlk(Symbol& ilk) override { return ilk = symbolFor("list"), kOk; }

 private:
  PropertyHome home_;
  bool ownPlaceRefused_ = false;
};

}  // namespace

ZunResult HeldColorOf(IZunCallback& callback, IZunMmXValue& owner, const ScriptValue& self, Symbol property,
                      ValueSpan indexes, ScriptValue& out) {
  const auto colors = query<IZunMmColor>(callback);
  ScriptValue now;
  ColorRecord color;
  // The order of the tests matters: without the colour interface nothing is read, and a value that
  // is no object does not reach ValueToColor.
  if (!colors || failed(owner.GetProp(self, property, indexes, now)) || !now.isObject() ||
      failed(colors->ValueToColor(now, color))) {
    return kErrAccessNotSupported;
  }
  const PropertyHome place = homeOf(owner, self, property, indexes);
  // Both functions capture the place and the interface by value, so the reference stays usable
  // after this call returns and its arguments are gone.
  const auto home = std::make_shared<const CZun3dHeldColor::Home>(CZun3dHeldColor::Home{
      [place, colors](ColorRecord& read) -> ZunResult {
        ScriptValue value;
        if (const ZunResult result = place.read(value); failed(result)) return result;
        return colors->ValueToColor(value, read);
      },
      [place, colors](const ColorRecord& changed) -> ZunResult { return place.write(colors->ColorToValue(changed)); }});
  const auto reference = makeRef<CZun3dHeldColor>(callback, home);
  return reference->wrap(*reference, out);
}

ZunResult HeldListOf(IZunCallback& callback, IZunMmXValue& owner, const ScriptValue& self, Symbol property,
                     ValueSpan indexes, ScriptValue& out) {
  const auto lists = query<IZunMmList>(callback);
  ScriptValue now;
  // An empty list counts 0 and is accepted; a negative count refuses the property.
  if (!lists || failed(owner.GetProp(self, property, indexes, now)) || lists->Count(now) < 0) {
    return kErrAccessNotSupported;
  }
  const auto reference = makeRef<CZun3dHeldList>(callback, homeOf(owner, self, property, indexes));
  return reference->wrap(*reference, out);
}

}  // namespace ruvi
