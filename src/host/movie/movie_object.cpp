/*
 * Gives modules a stage's movie as one object behind several interfaces, from properties and score
 * media to casts, members, labels and drawing. Most calls wrap their work in enter, which keeps
 * the object alive and runs the work through inMovie on the movie's record. The reference to the
 * stage can outlast the open movie, so code that runs after a possible close asks GetMovie or
 * isOpen again. host_GetMovieObject makes the object on first request and stores it on the stage,
 * while createMovieObject makes one with no stage until SetMovie is called.
 */
#include "host/movie/movie_object.h"

#include <memory>

#include "host/cast/cast_objects.h"
#include "host/graphics/draw_targets.h"
#include "host/score/score_access_object.h"
#include "host/support/host_classes.h"
#include "host/values/media_info.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/movie_settings.h"
#include "platform/text/text.h"
#include "player/members/cast_libs.h"
#include "player/playback/playback.h"
#include "player/score/markers.h"
#include "registry/module.h"
#include "stage/upcalls.h"
#include "stage/view/placement.h"

namespace ruvi {
namespace {

constexpr size_t kLongestLabel = INT16_MAX;

// The label is looked at first, so media wrong in both ways gets kErrBadMediaLabel.
ZunResult checkScoreMedia(const MediaInfo& media) {
  if (media.label != sym::score && media.label != sym::composite) return kErrBadMediaLabel;
  return media.format == sym::zunHandle ? kOk : kErrBadMediaFormat;
}

// A position of 0 means that no cast was added, and castLib is then left as it was.
ZunResult addCast(MovieRecord& movie, std::string_view name, bool external, const PathRef* path, int32_t& castLib) {
  const int16_t position = plr_AddCastLib(*movie.context, name, external, path);
  if (position == 0) return kErrOutOfMemory;
  mov_LoadCastLibFiles(movie, 0);
  castLib = position;
  return kOk;
}

class MovieObject final : public HostComponent<IZunVtMovie2, IZunVtMovieCoords, IZunVtMovieRef, IZunVtMovieContext> {
 public:
  StageContext* GetMovie() override { return isOpen(stage_.get()) ? stage_.get() : nullptr; }
  void SetMovie(StageContext* stage) override { stage_ = stage; }

  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return enter([&](MovieRecord&) { return getMovieProperty(*stage_, property, value); });
  }
  ZunResult SetProp(Symbol property, const ScriptValue& value) override {
    return enter([&](MovieRecord&) { return setMovieProperty(*stage_, property, value); });
  }

  ZunResult GetMedia(MediaInfo& media) override {
    return enter([&](MovieRecord& movie) {
      if (const ZunResult result = checkScoreMedia(media); failed(result)) return result;
      media.data = mov_GetScoreMedia(movie);
      return media.data ? kOk : kErrOutOfMemory;
    });
  }
  ZunResult SetMedia(MediaInfo& media) override {
    return enter([&](MovieRecord& movie) {
      if (const ZunResult result = checkScoreMedia(media); failed(result)) return result;
      if (!media.data || !mov_SetScoreMedia(movie, media.data)) return kErrNoMediaData;
      // The movie may have closed by now. That still counts as success, but stage_->movie is then
      // left alone.
      if (!GetMovie()) return kOk;
      stage_->movie->modified = true;
      plr_EnterFrameNow(*stage_);
      return kOk;
    });
  }
  ZunResult AttachMedia(MediaInfo& media) override { return attachMedia(*this, media); }
  ZunResult NewScoreAccess(Ref<IZunVtScoreAccess>& access) override {
    return host_NewScoreAccessObject(stage_.get(), this, access);
  }

  // Without a script environment there is nothing to call: the answer is kOk and result is left as
  // it was.
  ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result) override {
    return enter([&](MovieRecord& movie) {
      return movie.scriptEnv
                 ? callByName(handler, args, result, {.reportErrors = movie.scriptEnv->reportsModuleCallErrors()})
                 : kOk;
    });
  }
  ZunResult SendSpriteMessage(int32_t channel, Symbol message, ValueSpan args, ScriptValue* result,
                              bool* handled) override {
    return host_SpriteSendMessage(stage_.get(), channel, message, args, result, handled);
  }

  ZunResult GetCastCount(int32_t& count) override {
    return enter([&](MovieRecord& movie) { return count = movie.castCount(), kOk; });
  }
  // Cleared first, so a failure hands back null and not the caller's earlier cast.
  ZunResult GetNthCast(int32_t castLib, Ref<IZunVtCastLib>& cast) override {
    cast = nullptr;
    return enter([&](MovieRecord& movie) {
      if (!namesCast(movie, castLib)) return kErrOutOfRange;
      cast = host_NewCastLibObject(keyOf(castLib));
      return kOk;
    });
  }
  ZunResult GetCastFromName(std::string_view name, Ref<IZunVtCastLib>& cast) override {
    cast = nullptr;
    int32_t castLib = 0;
    const ZunResult result = GetCastIndexFromName(name, castLib);
    return failed(result) ? result : GetNthCast(castLib, cast);
  }
  ZunResult GetCastIndexFromName(std::string_view name, int32_t& castLib) override {
    return enter([&](MovieRecord& movie) {
      const CastEntry* entry = mov_FindCastEntryByName(movie, name);
      if (!entry) return kErrNoSuchCastLib;
      castLib = entry->position;
      return kOk;
    });
  }
  ZunResult NewCast(std::string_view name, bool external, int32_t& castLib) override {
    return enter([&](MovieRecord& movie) { return addCast(movie, name, external, nullptr, castLib); });
  }
  ZunResult NewExternalCast(std::string_view name, std::string_view path, int32_t& castLib) override {
    const PathRef file = path_FromText(path);
    return enter([&](MovieRecord& movie) { return addCast(movie, name, true, &file, castLib); });
  }
  ZunResult RemoveCast(int32_t castLib) override {
    return enter([&](MovieRecord& movie) {
      // Numbers above kPlayerCastLibBase, which GetNthCast takes, are refused here. The range is
      // checked before the cast to 16 bits, in which 65537 would become 1.
      const bool listed = castLib >= 1 && castLib <= movie.castCount();
      return listed && mov_RemoveCastEntry(movie, static_cast<int16_t>(castLib)) ? kOk : kErrNoSuchCastLib;
    });
  }

  ZunResult GetMemberRefFromName(std::string_view name, MovieMemberRef& member) override {
    return enter([&](MovieRecord& movie) {
      const std::optional<PlayerMemberRef> found = mbr_FindMemberByName(*stage_, 0, name);
      if (!found) return kErrNoSuchMember;
      member = plr_CastLibIdToPos(movie, *found);
      return kOk;
    });
  }
  ZunResult GetMemberFromMemberRef(MovieMemberRef ref, Ref<IZunVtMember>& member) override {
    member = nullptr;
    return enter([&](MovieRecord& movie) {
      // Just the numbers are checked, not whether a member is there, so an empty place also gets
      // an object.
      if (!namesCast(movie, ref.castLib) || !isMemberNumber(ref.member)) return kErrOutOfRange;
      member = host_NewCastMemberObject({keyOf(ref.castLib), ref.member});
      return kOk;
    });
  }
  ZunResult FindMemberByClassId(const ZunID& id, MovieMemberRef& member) override {
    return enter([&](MovieRecord& movie) {
      MemberWalk walk = mov_BeginMemberWalk(movie);
      while (MemberRecord* next = mov_NextMemberInWalk(walk)) {
        // A member without an id differs from any id asked for and is skipped. The first match in
        // the walk wins.
        if (next->type == MemberType::Empty || mbr_GetUniqueId(*next, false) != id) continue;
        member = plr_CastLibIdToPos(movie, next->ref);
        return kOk;
      }
      return kErrBadParam;
    });
  }
  ZunResult GetMemberClassId(MovieMemberRef ref, ZunID& id) override {
    id = {};
    return enter([&](MovieRecord& movie) {
      MemberRecord* member = mov_GetMember(movie, ref);
      if (member && member->type != MemberType::Empty) id = mbr_GetUniqueId(*member, true).value_or(ZunID());
      // The default id stands for none: a missing member, an empty one and one without an id all
      // end here as kErrInternal.
      return id != ZunID() ? kOk : kErrInternal;
    });
  }

  ZunResult BlitOffscreenToStage(const GfxRect& destination, const GfxRect& source) override {
    Ref<IZunMmGC> view, offscreen;
    if (const ZunResult result = GetStageGC(view); failed(result)) return result;
    if (const ZunResult result = GetOffscreenGC(offscreen); failed(result)) return result;
    return view->Blit(destination, *offscreen, source);
  }
  ZunResult GetStageGC(Ref<IZunMmGC>& context) override { return newContext(plr_GetStageViewTarget, context); }
  ZunResult GetOffscreenGC(Ref<IZunMmGC>& context) override { return newContext(plr_GetStageOffscreenTarget, context); }

  ZunResult GetFrameFromLabel(std::string_view label, int32_t& frame) override {
    return enter([&](MovieRecord& movie) {
      // Frame 0 means that no marker has the label, and the caller's frame is overwritten with it.
      frame = plr_FrameOfLabel(movie, label);
      return frame != 0 ? kOk : kErrNoSuchLabel;
    });
  }
  ZunResult GetFrameLabel(int32_t frame, std::string& label) override {
    return enter([&](MovieRecord& movie) {
      const Marker* marker = findMarker(movie.labels, frame);
      label = marker ? marker->text : std::string();
      return marker ? kOk : kErrNoSuchLabel;
    });
  }
  // Unlike a script's, a module's label is not cut at 255 characters.
  ZunResult SetFrameLabel(int32_t frame, std::optional<std::string_view> label) override {
    return enter([&](MovieRecord& movie) {
      // Marker numbers have 16 bits. A frame outside 1 to 32767 changes nothing and still gets
      // kOk.
      if (frame < 1 || frame > INT16_MAX) return kOk;
      MarkerTable labels = movie.labels;
      // The frame's old marker goes first, so a null or empty label simply deletes it and a new
      // one cannot double it. Then the insertion point keeps the copy in frame order: with markers
      // at 5, 10 and 20, a new label for 10 goes in at index 1, between 5 and 20.
      std::erase_if(labels, [&](const Marker& marker) { return marker.number == frame; });
      if (label && !label->empty()) {
        labels.insert(labels.begin() + plr_LabelIndexAtOrAfter(labels, frame),
                      {static_cast<int16_t>(frame), std::string(txt_Truncate(*label, kLongestLabel))});
      }
      plr_StoreMarkerTable(movie, std::move(labels));
      return kOk;
    });
  }
  ZunResult SaveMovie(std::string_view path, bool withCasts) override {
    PathRef file;
    return enter([&](MovieRecord& movie) {
      return path_Set(file, path) && mov_SaveMovie(movie, &file, withCasts) ? kOk : kErrSaveFailed;
    });
  }

  // Between the movie's own points and the window's, through every stage that holds the movie, as its sprites are
  // placed.
  ZunResult MapPoint(GfxPoint& point) override { return map(point, &stage_MapPointOut); }
  ZunResult UnmapPoint(GfxPoint& point) override { return map(point, &stage_MapPointIn); }

  ZunResult EnterContext() override {
    const EngineLock lock;
    // A closed movie pushes a null entry, so that the LeaveContext that follows still takes off
    // its own entry and not that of an outer EnterContext.
    entered_.push_back(GetMovie() ? std::make_unique<EntryScope>(*stage_) : nullptr);
    return kOk;
  }
  ZunResult LeaveContext() override {
    const EngineLock lock;
    // One LeaveContext too many does nothing and still gets kOk.
    if (!entered_.empty()) entered_.pop_back();
    return kOk;
  }

  // Our shell supplies none of the callbacks behind these three.
  ZunResult HostBegin(HostBracket& record) override { return record.token = 0, kOk; }
  ZunResult HostEnd(HostBracket&) override { return kOk; }
  ZunResult ForwardMemberPair(MovieMemberRef, MovieMemberRef) override { return kErrNoHostCallback; }

 private:
  template <class Work>
  ZunResult enter(Work work) {
    // The work can run scripts or close the movie and so drop the last outside reference to this
    // object. Holding one here keeps the members valid until the work returns.
    const Ref<MovieObject> self(this);
    return inMovie(stage_, kErrBadParam, [&](StageContext& stage) -> ZunResult { return work(*stage.movie); });
  }

  // Positions run from 1 to the movie's cast count. Numbers above kPlayerCastLibBase are let
  // through as well, without a check that such a cast exists.
  static bool namesCast(const MovieRecord& movie, int32_t castLib) {
    return castLib >= 1 && (castLib <= movie.castCount() || castLib > kPlayerCastLibBase);
  }
  // Reads through stage_, so it is called from inside enter.
  CastLibKey keyOf(int32_t castLib) const { return {stage_.get(), stage_->player, false, castLib}; }

  // getTarget runs inside the movie, and the context is made from its result after leaving. A
  // failure clears the caller's context.
  ZunResult newContext(ZunResult (*getTarget)(StageContext&, DrawTarget&), Ref<IZunMmGC>& context) {
    DrawTarget target;
    const ZunResult result = enter([&](MovieRecord&) { return getTarget(*stage_, target); });
    context = failed(result) ? nullptr : host_NewGraphicsContext(target);
    return result;
  }

  ZunResult map(GfxPoint& point, GfxPoint (*through)(const StageContext&, GfxPoint)) {
    return enter([&](MovieRecord&) {
      point = through(*stage_, point);
      return kOk;
    });
  }

  Ref<StageContext> stage_;
  // Members are destroyed in reverse order, so scopes still open end before the reference to the
  // stage is dropped. Moving this above stage_ would turn that round.
  std::vector<std::unique_ptr<EntryScope>> entered_;
};

}  // namespace

ZunResult createMovieObject(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<MovieObject>(callback, object);
}

ZunResult host_GetMovieObject(StageContext* stage, Ref<IZunVtMovie>& movie) {
  movie = nullptr;
  if (!isOpen(stage)) return kErrNoActiveMovie;
  // SetMovie comes before the object is stored, so nobody gets it from the stage without a movie.
  // Later calls share this one object, whose EnterContext stack is therefore shared too.
  if (!stage->movieObject) {
    const auto made = makeRef<MovieObject>();
    made->SetMovie(stage);
    stage->movieObject = made;
  }
  movie = query<IZunVtMovie>(stage->movieObject);
  return kOk;
}

// Asks for the interface instead of casting, so an object of another kind gives null.
StageContext* host_MovieFromInterface(IZunUnknown& movie) {
  const auto ref = query<IZunVtMovieRef>(movie);
  return ref ? ref->GetMovie() : nullptr;
}

ZunResult host_SpriteSendMessage(StageContext* stage, int32_t channel, Symbol message, ValueSpan args,
                                 ScriptValue* result, bool* handled) {
  // Cleared before anything can fail, so the caller reads false when the message was not
  // delivered. handled may be null.
  if (handled) *handled = false;
  return inScriptEnv(stage, [&](MovieScriptEnv& env) {
    return deliverMessage({message, args, result}, handled, [&](const ScriptMessage& sent) {
      return evt_SendToChannelScripts(env, stage, channel, sent);
    });
  });
}

}  // namespace ruvi
