// The game, store and advertising services that the script modules reach. This machine has none of them, so a stand-in
// answers: what it offers (the player, leaderboards, achievements, products and the banner) comes from the file
// services.ini in the bundle, and what a player earns and buys is kept in the bundle's data folder. Without that file a
// service is unavailable, as on a device that lacks it. Answers come on a later tick: svc_DeliverAnswers runs them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvi {

class Window;

struct GamePlayer {
  std::string alias;
  std::string playerId;
  bool underage = false;
};
struct LeaderboardInfo {
  std::string category;
  std::string title;
};
struct ScoreEntry {
  int64_t rank = 0;
  std::string playerId;
  int64_t value = 0;
};
struct AchievementProgress {
  std::string identifier;
  bool completed = false;
  bool hidden = false;
  double percentComplete = 0;
  bool showsCompletionBanner = false;
};
struct AchievementDescription {
  std::string identifier;
  std::string title;
  bool hidden = false;
  double maximumPoints = 0;
  std::string achievedDescription;
  std::string unachievedDescription;
};

enum class GameScreenKind { Leaderboard, Achievements };

// A failure is a description of what went wrong.
using ServiceError = std::optional<std::string>;

class GameService {
 public:
  virtual ~GameService() = default;
  virtual void authenticate(std::function<void(ServiceError)> done) = 0;
  // None until authenticated.
  virtual std::optional<GamePlayer> localPlayer() = 0;
  // A notice at the top of the window for a few seconds, after those shown before it; `done` runs when it has gone.
  virtual void showBanner(Window* window, const std::string& title, const std::string& message,
                          std::function<void()> done) = 0;
  virtual void loadLeaderboards(std::function<void(std::vector<LeaderboardInfo>)> done) = 0;
  virtual void reportScore(const std::string& category, int64_t value, std::function<void(ServiceError)> done) = 0;
  // Best first; `start` counts from 1.
  virtual void loadScores(const std::string& category, int64_t start, int64_t length,
                          std::function<void(std::optional<std::vector<ScoreEntry>>)> done) = 0;
  virtual void reportAchievement(const std::string& identifier, double percent,
                                 std::function<void(ServiceError)> done) = 0;
  virtual void loadAchievements(std::function<void(ServiceError, std::vector<AchievementProgress>)> done) = 0;
  virtual void loadAchievementDescriptions(
      std::function<void(ServiceError, std::vector<AchievementDescription>)> done) = 0;
  // The leaderboard of the category (the first when it is empty) or the achievements, over the window until
  // dismissed; `finished` runs when its Done is tapped. A new screen takes the place of the one shown.
  virtual void presentScreen(Window* window, GameScreenKind kind, const std::string& category,
                             std::function<void()> finished) = 0;
  virtual void dismissScreen() = 0;
};

struct StoreProduct {
  std::string identifier;
  std::string title;
  std::string description;
  double price = 0;
  std::string currencyText;  // the price as the product's locale writes it
};

enum class TransactionState { Purchased, Failed, Restored };

struct StoreTransaction {
  TransactionState state = TransactionState::Purchased;
  std::string transactionId;
  std::string productId;
};

class StoreService {
 public:
  virtual ~StoreService() = default;
  virtual bool canMakePayments() = 0;
  virtual void requestProducts(
      const std::vector<std::string>& identifiers,
      std::function<void(ServiceError, std::vector<StoreProduct>, std::vector<std::string> invalid)> done) = 0;
  // A product that the store sells is bought once the player has confirmed it on the store's sheet over the window
  // (at once without a window); a cancelled or unknown one fails. The sheets of several come one after another.
  virtual void addPayment(Window* window, const std::string& productId) = 0;
  virtual void restoreCompletedTransactions() = 0;
  // Each transaction that ends is told to the observer, and stays in the queue, through restarts, until finished.
  // Setting an observer tells it those that are waiting.
  virtual void setObserver(std::function<void(const StoreTransaction&)> observer) = 0;
  virtual void finishTransaction(const std::string& transactionId) = 0;
};

struct BannerSize {
  double width = 0;
  double height = 0;
  uint32_t color = 0;  // 0xRRGGBB: the stand-in's advertisement is a plain box
};

class AdService {
 public:
  virtual ~AdService() = default;
  enum class Orientation { Portrait, Landscape };
  // Asks for an advertisement: `loaded` when one has come, `failed` with a description when none can be had.
  virtual void requestBanner(Orientation orientation, std::function<void()> loaded,
                             std::function<void(std::string)> failed) = 0;
  virtual BannerSize bannerSize(Orientation orientation) = 0;
  // The advertisement that a tap on the banner opens, over the window until its Close runs `finished`.
  virtual void openAdvertisement(Window* window, std::function<void()> finished) = 0;
  virtual void closeAdvertisement() = 0;
};

// Null when the bundle offers no such service.
GameService* svc_GetGameService();
StoreService* svc_GetStoreService();
AdService* svc_GetAdService();

// Runs the answers that were due by the last call, and readies those given since for the next; takes away the notices
// whose time is up.
void svc_DeliverAnswers();
// Forgets the bundle's stand-ins, so that the next request reads its file and its kept state again.
void svc_Reset();

}  // namespace ruvi
