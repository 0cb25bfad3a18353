// The GameCenter script class: the local player, scores and achievements of the platform's game service. Lists come
// back to a handler that the script names.
#include <fmt/format.h>

#include "modules/common/service_module.h"
#include "modules/modules.h"
#include "platform/base/log.h"
#include "platform/services/services.h"

namespace ruvi {
namespace {

constexpr size_t kMaxName = 512;
constexpr size_t kMaxMessage = 1024;

// Turns script calls into requests to the game service. A handler returns kOk whether or not there
// is a service or its arguments convert, so the script is not told of either. Each request carries
// a callback that holds a reference to this object, so that it is still there when the answer
// comes. Answers with lists go through answerList, which calls the named handler in the movie that
// was active when the request was made.
class GameCenterScript final : public ScriptClass<GameCenterScript> {
 public:
  static constexpr ZunID kClassId = ZunID("057E194D-5C07-4B8A-B11D-EFB900663BE2");
  explicit GameCenterScript(IZunCallback& callback) : ScriptClass(callback), pump_(callback) {}

  ZunResult authenticateLocalPlayer(ZunMmCallInfo&) {
    if (GameService* game = svc_GetGameService()) {
      game->authenticate([keep = Ref(this)](ServiceError error) {
        // An error is passed over when there is a local player all the same.
        if (error && !svc_GetGameService()->localPlayer()) logLine("Authentication error {}", *error);
      });
    }
    return kOk;
  }

  ZunResult showBanner(ZunMmCallInfo& call) {
    if (GameService* game = svc_GetGameService()) {
      game->showBanner(svc_StageWindow(callback()), svc_TextArgument(utils(), call.args[1], kMaxName),
                       svc_TextArgument(utils(), call.args[2], kMaxMessage), [keep = Ref(this)] {});
    }
    return kOk;
  }

  ZunResult getLocalPlayerInfo(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    // No service and no local player both end as nullopt. The result is then left untouched, and
    // the property list is made only once there is a player to describe.
    const std::optional<GamePlayer> player = game ? game->localPlayer() : std::nullopt;
    if (!player) return kOk;
    lists().NewPropList(call.result);
    lists().AddProp(call.result, symbolValue("displayName"), utils().StringToValue(player->alias));
    lists().AddProp(call.result, symbolValue("playerId"), utils().StringToValue(player->playerId));
    lists().AddProp(call.result, symbolValue("underage"), utils().IntegerToValue(player->underage));
    return kOk;
  }

  ZunResult showleaderboard(ZunMmCallInfo& call) {
    // The category is optional, so the count is checked before args[1] is read; without it an
    // empty category goes to the service.
    const std::string category = call.args.size() > 1 ? svc_TextArgument(utils(), call.args[1], kMaxName) : "";
    present(GameScreenKind::Leaderboard, category);
    return kOk;
  }

  // Its argument is read and not used.
  ZunResult showAchievements(ZunMmCallInfo&) {
    present(GameScreenKind::Achievements, "");
    return kOk;
  }

  // The handler hears in every case, with an empty list when nothing came.
  ZunResult getLeaderboardsInfo(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    Symbol handler = kNoSymbol;
    // The order of the tests matters, as the count must be known before args[1] is read. If any of
    // them fails, no request is made and no handler is called.
    if (!game || call.args.size() < 2 || failed(utils().ValueToSymbol(call.args[1], handler))) return kOk;
    // asker is taken now, since another movie may be active by the time the answer comes; the
    // handler is called in the one that asked.
    game->loadLeaderboards([self = Ref(this), asker = asker(), handler](std::vector<LeaderboardInfo> boards) {
      self->answerList(asker, handler, boards, [&](const LeaderboardInfo& board, const ScriptValue& entry) {
        self->add(entry, "category", board.category);
        self->add(entry, "title", board.title);
      });
    });
    return kOk;
  }

  ZunResult reportscore(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    int64_t value = 0;
    if (!game || failed(utils().ValueToInteger(call.args[2], value))) return kOk;
    game->reportScore(svc_TextArgument(utils(), call.args[1], kMaxName), value, [keep = Ref(this)](ServiceError error) {
      // The outcome reaches the log only on failure; the script hears nothing, as call.result is
      // never set.
      if (error) logLine("Erroor submitting score {}", *error);
    });
    return kOk;
  }

  // The range starts at startRange and is endRange long.
  ZunResult retrieveScore(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    int64_t start = 0, length = 0;
    Symbol handler = kNoSymbol;
    if (!game || failed(utils().ValueToInteger(call.args[2], start)) ||
        failed(utils().ValueToInteger(call.args[3], length)) || failed(utils().ValueToSymbol(call.args[4], handler))) {
      return kOk;
    }
    // With startRange 11 and endRange 10 the service is asked for start 11 and length 10, which is
    // scores 11 to 20.
    game->loadScores(svc_TextArgument(utils(), call.args[1], kMaxName), start, length,
                     [self = Ref(this), asker = asker(), handler](std::optional<std::vector<ScoreEntry>> scores) {
                       // A missing list means no call to the handler, while a list that is there
                       // but empty still calls it, with an empty list.
                       if (!scores) return;
                       self->answerList(asker, handler, *scores,
                                        [&](const ScoreEntry& score, const ScriptValue& entry) {
                                          self->add(entry, "rank", score.rank);
                                          self->add(entry, "playerId", score.playerId);
                                          self->add(entry, "score", score.value);
                                        });
                     });
    return kOk;
  }

  ZunResult reportAchievement(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    double percent = 0;
    // Read as a float, so a fraction such as 12.5 is kept, though the message text speaks of an
    // integer.
    if (!game || failed(utils().ValueToFloat(call.args[2], percent))) return kOk;
    game->reportAchievement(svc_TextArgument(utils(), call.args[1], kMaxName), percent,
                            [keep = Ref(this)](ServiceError error) {
                              if (error) logLine("Error in reporting achievements:{}", *error);
                            });
    return kOk;
  }

  ZunResult loadPlayerAchievements(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    Symbol handler = kNoSymbol;
    if (!game || failed(utils().ValueToSymbol(call.args[1], handler))) return kOk;
    game->loadAchievements(
        [self = Ref(this), asker = asker(), handler](ServiceError error, std::vector<AchievementProgress> all) {
          // On an error the handler is not called at all, so the script cannot take a failure for
          // a player without achievements.
          if (error) return;
          self->answerList(asker, handler, all, [&](const AchievementProgress& achievement, const ScriptValue& entry) {
            self->add(entry, "identifier", achievement.identifier);
            // The flags are widened by hand: a bool converts equally well to int64_t and to
            // double, so add could not choose between its overloads.
            self->add(entry, "isCompleted", int64_t{achievement.completed});
            self->add(entry, "isHidden", int64_t{achievement.hidden});
            self->add(entry, "percentageComplete", achievement.percentComplete);
            self->add(entry, "showsCompletionBanner", int64_t{achievement.showsCompletionBanner});
          });
        });
    return kOk;
  }

  ZunResult loadAllAchievements(ZunMmCallInfo& call) {
    GameService* game = svc_GetGameService();
    Symbol handler = kNoSymbol;
    if (!game || failed(utils().ValueToSymbol(call.args[1], handler))) return kOk;
    game->loadAchievementDescriptions([self = Ref(this), asker = asker(), handler](
                                          ServiceError error, std::vector<AchievementDescription> all) {
      if (error) return;
      self->answerList(asker, handler, all, [&](const AchievementDescription& achievement, const ScriptValue& entry) {
        self->add(entry, "identifier", achievement.identifier);
        self->add(entry, "title", achievement.title);
        self->add(entry, "isHidden", int64_t{achievement.hidden});
        self->add(entry, "maximumPoints", achievement.maximumPoints);
        self->add(entry, "achievedDescription", achievement.achievedDescription);
        self->add(entry, "unachievedDescription", achievement.unachievedDescription);
      });
    });
    return kOk;
  }

  // Pairs each message's text with its method; rows with text alone have no method. Methods count
  // arguments from object me at args[0], so for reportscore the category is args[1] and the number
  // args[2]. A change of parameters here must be matched by the indexes there.
  static constexpr MessageRow<GameCenterScript> kMessages[] = {
      {"new object me"},
      {"authenticateLocalPlayer object me -- authenticates the local player",
       &GameCenterScript::authenticateLocalPlayer},
      {"showBanner object me,string title,string message -- shows game center banner", &GameCenterScript::showBanner},
      {"getLocalPlayerInfo object me -- showLocalPlayer info-- Leaderboard handlers --",
       &GameCenterScript::getLocalPlayerInfo},
      {"showleaderboard object me,* -- displays default leaderboard view", &GameCenterScript::showleaderboard},
      {"getLeaderboardsInfo object me,symbol leaderboardHandler -- getleaderBoard info",
       &GameCenterScript::getLeaderboardsInfo},
      {"-- Score handlers --"},
      {"reportscore object me,string category, integer number -- prints child handler message, returns a number",
       &GameCenterScript::reportscore},
      {"retrieveScore object me,string category,integer startRange,integer endRange,symbol scoreHandler -- retrive "
       "scores in a range",
       &GameCenterScript::retrieveScore},
      {"-- Achievement handlers --"},
      {"reportAchievement object me,string identifier, integer number -- prints child handler message, returns a "
       "number",
       &GameCenterScript::reportAchievement},
      {"loadPlayerAchievements object me,symbol achievementHandler -- retrive scores in a range",
       &GameCenterScript::loadPlayerAchievements},
      {"loadAllAchievements object me,symbol achievementHandler -- retrive scores in a range",
       &GameCenterScript::loadAllAchievements},
      {"showAchievements object me,* -- displays default leaderboard view", &GameCenterScript::showAchievements},
  };

 private:
  // The screen's Done dismisses whatever screen is shown.
  void present(GameScreenKind kind, const std::string& category) {
    if (GameService* game = svc_GetGameService()) {
      game->presentScreen(svc_StageWindow(callback()), kind, category, [keep = Ref(this)] {
        // The service is looked up again when Done comes, instead of keeping the pointer; a null
        // answer then means there is nothing to dismiss.
        if (GameService* shown = svc_GetGameService()) shown->dismissScreen();
      });
    }
  }

  // The three overloads choose the script type by the type of the value: text, integer or float.
  // Keys become symbols.
  void add(const ScriptValue& entry, std::string_view key, std::string_view text) {
    lists().AddProp(entry, symbolValue(key), utils().StringToValue(text));
  }
  void add(const ScriptValue& entry, std::string_view key, int64_t number) {
    lists().AddProp(entry, symbolValue(key), utils().IntegerToValue(number));
  }
  void add(const ScriptValue& entry, std::string_view key, double number) {
    lists().AddProp(entry, symbolValue(key), utils().FloatToValue(number));
  }
  // A linear list of property lists, one for each item, to the handler.
  Ref<IZunVtMovie> asker() { return svc_ActiveMovie(callback()); }
  // fill receives an item and a new property list to put its properties in. Two items give a list
  // of two property lists in the same order; none gives an empty list, which is still sent.
  template <class Item, class Fill>
  void answerList(const Ref<IZunVtMovie>& asker, Symbol handler, const std::vector<Item>& items, Fill fill) {
    ScriptValue list;
    lists().NewList(list);
    for (const Item& item : items) {
      ScriptValue entry;
      lists().NewPropList(entry);
      fill(item, entry);
      // Appended once filled, so it does not matter whether Append copies the entry.
      lists().Append(list, entry);
    }
    svc_CallMovieHandler(callback(), asker.get(), handler, ValueSpan(&list, 1));
  }

  // Built from the callback with the object and gone with it; no method here calls it. The
  // references held by pending requests keep it alive as well.
  ServiceAnswerPump pump_;
};

ZunResult registerGameCenter(RegCache& cache, IZunCallback&) {
  registerScript<GameCenterScript>(cache, fmt::format("plix GameCenter -- version {}", kModuleVersion),
                                   Safety::UnrestrictedOnly);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<GameCenterScript>()};

}  // namespace

// The one name here outside the unnamed namespace: the class table and the registration are
// reached through it.
const ModuleRow kGameCenterModule = {"GameCenter", kClasses, &registerGameCenter};

}  // namespace ruvi
