// Cast libraries and members. The objects hold numbers and look their record up anew at each call.
#pragma once

#include <string_view>

#include "interfaces/host/media.h"

namespace ruvi {

class IZunVtMovie;

class IZunVtMember : public IZunMmMediaOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401AB5-0000-CD03-0000-0800072C6326");

  // Calls a method of the member's media.
  virtual ZunResult SendMediaMessage(Symbol method, ValueSpan args, ScriptValue* result) = 0;
  virtual int32_t GetMemberNum() = 0;
  // Runs a handler of the member's script.
  virtual ZunResult SendMessage(Symbol handler, ValueSpan args, ScriptValue* result, bool* handled) = 0;
};

// A search that finds nothing answers kErrNoSuchMember.
class IZunVtCastLib : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401AEC-0000-D9F8-0000-0800072C6326");

  // In another movie, the cast of the same name.
  virtual ZunResult GetIndexInMovie(IZunVtMovie& movie, int32_t& castLib) = 0;

  virtual ZunResult GetFirstMemberNum(int32_t& number) = 0;
  virtual ZunResult GetNextMemberNum(int32_t after, int32_t& number) = 0;
  virtual ZunResult GetLastMemberNum(int32_t& number) = 0;
  virtual ZunResult GetFirstFreeMemberNum(int32_t& number) = 0;
  virtual ZunResult GetNextFreeMemberNum(int32_t after, int32_t& number) = 0;
  virtual ZunResult GetLastFreeMemberNum(int32_t& number) = 0;
  virtual ZunResult GetMemberNumFromName(std::string_view name, int32_t& number) = 0;

  virtual ZunResult GetMember(int32_t number, Ref<IZunVtMember>& member) = 0;
  virtual ZunResult NewMember(int32_t number, Symbol type) = 0;
  virtual ZunResult DeleteMember(int32_t number) = 0;
  virtual ZunResult CopyMemberTo(int32_t number, IZunVtCastLib& target, int32_t targetNumber) = 0;
  virtual ZunResult Save(std::string_view path) = 0;
};

// Members outside any one movie: here the castLib is the player's own id for it.
class IZunVtMemberUtils : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("7E4BF271-D52B-11D1-B7AD-00A0C920A2EE");

  virtual ZunResult NewMemberObject(PlayerMemberRef ref, Ref<IZunVtMember>& member) = 0;
  virtual ZunResult GetMemberRefOfObject(IZunUnknown& member, PlayerMemberRef& ref) = 0;
};

}  // namespace ruvi
