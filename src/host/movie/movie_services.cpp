// Loading another movie, and the list of the modules that a movie needs.

#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/utilities.h"
#include "movie/security/package.h"
#include "player/facade/go_to.h"
#include "player/facade/movie_info.h"

namespace ruvi {
namespace {

// Callers see only the base type. LoadMovie and ReleasePendingLoad cast it back without a check,
// so a handle must be one that LoadMovie made.
struct PendingLoad final : PendingMovieLoad {
  PreloadSlot slot;
};

class MovieLoader final : public Service<IZunVtMovieLoader> {
 public:
  ZunResult LoadMovie(IZunVtMovie& movie, std::string_view name, std::string_view label, uint32_t,
                      Ref<PendingMovieLoad>* pending, bool& done) override {
    done = false;
    return inScriptEnv(host_MovieFromInterface(movie), [&](MovieScriptEnv& env) {
      GoTarget target{.movie = std::string(name)};
      if (!label.empty()) target.label = label;
      // Without `pending` there is nowhere to keep a slot, so the load is started without one.
      if (!pending) return plr_GoToMovieAsync(env, target, nullptr, done);
      // A handle from an earlier call is used again, so that the same slot goes into the next call
      // for that load.
      const Ref<PendingLoad> load = *pending ? Ref(static_cast<PendingLoad*>(pending->get())) : makeRef<PendingLoad>();
      // The slot decides what the caller gets back: while it is filled the handle is kept, and
      // once it is empty `pending` becomes null, even if a handle came in.
      const ZunResult result = plr_GoToMovieAsync(env, target, &load->slot, done);
      *pending = load->slot ? load : nullptr;
      return result;
    });
  }
  ZunResult ResolveMoviePath(IZunVtMovie& movie, std::string& path) override {
    return inMovie(host_MovieFromInterface(movie), kErrBadParam,
                   [&](StageContext& stage) { return path = plr_NormalizePathText(*stage.movie->context, path), kOk; });
  }
  ZunResult AbortLoad() override { return kErrBadParam; }
  ZunResult ReleasePendingLoad(IZunVtMovie&, Ref<PendingMovieLoad>& pending) override {
    // Emptying the caller's reference first makes a second release find null and return kOk with
    // nothing done.
    const Ref<PendingMovieLoad> load = std::exchange(pending, nullptr);
    if (PlayerRecord* player = load ? callingPlayer() : nullptr)
      plr_ReleasePreloadSlot(*player, static_cast<PendingLoad&>(*load).slot);
    return kOk;
  }
};

class PlixListServices final : public Service<IZunVtPlixList> {
 public:
  ZunResult GetPlixList(IZunVtMovie& movie, PlixList& list) override {
    return inMovie(host_MovieFromInterface(movie), kErrBadParam,
                   [&](StageContext& stage) { return list = stage.movie->plixList, kOk; });
  }
  ZunResult SetPlixList(IZunVtMovie& movie, PlixList list, PlixListMode mode) override {
    return inMovie(host_MovieFromInterface(movie), kErrBadParam, [&](StageContext& stage) {
      // Discard drops the new list and still succeeds. The other modes store it, and only
      // ReplaceAndModify also marks the movie as modified.
      if (mode != PlixListMode::Discard) stage.movie->plixList = std::move(list);
      if (mode == PlixListMode::ReplaceAndModify) stage.movie->modified = true;
      return kOk;
    });
  }
  ZunResult ReadPackageSection(IZunStream& package, uint32_t sectionCode, PackageSection& section) override {
    PackageReader reader{package};
    return pkg_ReadChunk(reader, sectionCode, section);
  }
};

}  // namespace

void* queryMovieServices(const ZunID& id, Ref<IZunUnknown>& holder) {
  return queryAmong<MovieLoader, PlixListServices>(id, holder);
}

}  // namespace ruvi
