// The rows from which the property tables of the member types are made, and the accessors that most rows share.
#pragma once

#include <span>

#include "interfaces/script_value.h"
#include "platform/base/result.h"
#include "player/members/member_props.h"

namespace ruvi::member_properties {

using Code = MemberPropertyCode;

// One symbol of a property whose values are symbols, and the number that the member keeps for it.
struct Choice {
  Symbol name;
  int32_t stored;
};

struct Access;
using Accessor = ZunResult (*)(const Access&);

struct Row {
  Symbol name;
  Code code;
  Accessor get;
  Accessor set = nullptr;
  int32_t bit = 0;  // of a property that is one flag of its code
  std::span<const Choice> choices = {};
};
using Table = std::span<const Row>;

// One read or write of a property.
struct Access {
  VmContext& vm;
  PlayerMemberRef id;
  const Row& row;
  ScriptValue& value;
  // The bytes of a field's text that a style is about.
  int32_t start = 0;
  int32_t end = INT32_MAX;

  MemberPropertyValue read(Code code) const { return getMemberProp(vm, id, code, {.start = start}); }
  MemberPropertyValue read() const { return read(row.code); }
  bool write(Code code, MemberPropertyValue stored) const { return setMemberProp(vm, id, code, std::move(stored)); }
  // These two answer kOk, also when the member does not take the value.
  ZunResult store(MemberPropertyValue stored) const;
  ZunResult answer(ScriptValue result) const;
  // Keeps the value for the error report.
  ZunResult reject(ZunResult why) const;

  // The value that is being written.
  std::optional<int32_t> integer() const;
  const Choice* chosen() const;  // null unless it is one of the row's symbols
  // Null unless the member keeps one of the row's numbers.
  const Choice* storedChoice() const;
};

// kErrNoSuchProperty when the table has no such row.
ZunResult accessRow(Table table, VmContext& vm, PlayerMemberRef id, bool isSet, Symbol name, ScriptValue& value);

ZunResult getInteger(const Access& a);
ZunResult setInteger(const Access& a);
ZunResult setIntegerIfTaken(const Access& a);  // a member that refuses makes it "cannot be set"
ZunResult setBoolean(const Access& a);
ZunResult getBit(const Access& a);
ZunResult setBit(const Access& a);
ZunResult getInvertedBit(const Access& a);
ZunResult setInvertedBit(const Access& a);
// Any other stored number reads as 0, and any other symbol stores 0.
ZunResult getChoice(const Access& a);
ZunResult setChoice(const Access& a);
// Any other symbol is an error.
ZunResult setKnownChoice(const Access& a);
ZunResult getString(const Access& a);
ZunResult setString(const Access& a);
ZunResult getPicture(const Access& a);
ZunResult setPicture(const Access& a);

extern const Table kCommonProperties;
extern const Table kBitmapProperties;
extern const Table kTextProperties;  // of fields and buttons
extern const Table kFieldProperties;
extern const Table kButtonProperties;
extern const Table kRichTextProperties;
extern const Table kPictureProperties;
extern const Table kSoundProperties;
extern const Table kShapeProperties;
extern const Table kTimedProperties;  // of film loops, movies and videos
extern const Table kMovieProperties;
extern const Table kVideoProperties;
extern const Table kScriptProperties;
extern const Table kTransitionProperties;

// A symbol, or 0 for a track that the video lacks.
ScriptValue trackTypeOf(VmContext& vm, PlayerMemberRef id, int32_t track);

}  // namespace ruvi::member_properties
