// A playing movie. The object may outlive the movie; its operations then fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interfaces/host/media.h"
#include "platform/base/geometry.h"

namespace ruvi {

class IZunMmGC;
class IZunVtCastLib;
class IZunVtMember;

class IZunVtMovie : public IZunMmMediaOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401B61-0000-F576-0000-0800072C6326");

  virtual ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result) = 0;
  virtual ZunResult SendSpriteMessage(int32_t channel, Symbol message, ValueSpan args, ScriptValue* result,
                                      bool* handled) = 0;

  virtual ZunResult GetCastCount(int32_t& count) = 0;
  virtual ZunResult GetNthCast(int32_t castLib, Ref<IZunVtCastLib>& cast) = 0;
  virtual ZunResult GetCastFromName(std::string_view name, Ref<IZunVtCastLib>& cast) = 0;
  virtual ZunResult GetCastIndexFromName(std::string_view name, int32_t& castLib) = 0;
  virtual ZunResult NewCast(std::string_view name, bool external, int32_t& castLib) = 0;
  virtual ZunResult NewExternalCast(std::string_view name, std::string_view path, int32_t& castLib) = 0;
  virtual ZunResult RemoveCast(int32_t castLib) = 0;

  virtual ZunResult GetMemberRefFromName(std::string_view name, MovieMemberRef& member) = 0;
  // The slot may be empty.
  virtual ZunResult GetMemberFromMemberRef(MovieMemberRef ref, Ref<IZunVtMember>& member) = 0;

  virtual ZunResult BlitOffscreenToStage(const GfxRect& destination, const GfxRect& source) = 0;
  virtual ZunResult GetStageGC(Ref<IZunMmGC>& context) = 0;
  virtual ZunResult GetOffscreenGC(Ref<IZunMmGC>& context) = 0;

  virtual ZunResult GetFrameFromLabel(std::string_view label, int32_t& frame) = 0;
  virtual ZunResult GetFrameLabel(int32_t frame, std::string& label) = 0;
  // Without a label, removes the frame's markers.
  virtual ZunResult SetFrameLabel(int32_t frame, std::optional<std::string_view> label) = 0;

  virtual ZunResult SaveMovie(std::string_view path, bool withCasts) = 0;
};

class IZunVtMovie2 : public IZunVtMovie {
 public:
  static constexpr ZunID kId = ZunID("5B0D82A7-3257-11D0-A222-00A02453444C");
  using Extends = IZunVtMovie;

  // By the member's own unique id, which GetMemberClassId makes when it has none.
  virtual ZunResult FindMemberByClassId(const ZunID& id, MovieMemberRef& member) = 0;
  virtual ZunResult GetMemberClassId(MovieMemberRef member, ZunID& id) = 0;
  // To the application, if it listens.
  virtual ZunResult ForwardMemberPair(MovieMemberRef first, MovieMemberRef second) = 0;
};

// Between movie and stage coordinates. Both fail, leaving the point, unless the stage shows the movie scaled.
class IZunVtMovieCoords : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("4418DAB2-FEF7-11D2-8CDC-0005020E2E6D");

  virtual ZunResult MapPoint(GfxPoint& point) = 0;
  virtual ZunResult UnmapPoint(GfxPoint& point) = 0;
};

struct HostBracket {
  int64_t words[3] = {};
  int32_t token = 0;  // The application's answer to HostBegin.
};

// For calls into the player from a timer or a platform callback. Each operation pairs strictly with the next.
class IZunVtMovieContext : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("99CD6DF0-49E8-11D2-A66D-00A0C9E73736");

  // Takes the engine lock and makes the movie the context of calls.
  virtual ZunResult EnterContext() = 0;
  virtual ZunResult LeaveContext() = 0;
  virtual ZunResult HostBegin(HostBracket& record) = 0;
  virtual ZunResult HostEnd(HostBracket& record) = 0;
};

// A load in progress. Letting go of it does not unload what was preloaded: ReleasePendingLoad does.
class PendingMovieLoad : public RefCounted {};

class IZunVtMovieLoader : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("78EBD2F0-E30A-11D2-A6D4-00A0C9E73736");

  // Called again and again with the same `pending` until done; without one, switches at once. The label may be empty.
  virtual ZunResult LoadMovie(IZunVtMovie& movie, std::string_view name, std::string_view label, uint32_t flags,
                              Ref<PendingMovieLoad>* pending, bool& done) = 0;
  virtual ZunResult ResolveMoviePath(IZunVtMovie& movie, std::string& path) = 0;
  virtual ZunResult AbortLoad() = 0;
  virtual ZunResult ReleasePendingLoad(IZunVtMovie& movie, Ref<PendingMovieLoad>& pending) = 0;
};

}  // namespace ruvi
