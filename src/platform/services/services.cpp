#include "platform/services/services.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/services/service_screens.h"
#include "platform/text/ini_text.h"

namespace ruvi {
namespace {

constexpr std::string_view kOfferFile = "services.ini";
constexpr std::string_view kStateFile = "services.state";
constexpr double kCompletePercent = 100;

// What the bundle's file says, section by section.
using Section = std::map<std::string, std::string>;
using Offers = std::map<std::string, Section>;

Offers readOffers() {
  Offers offers;
  PathRef path = path_GetBundleFolder();
  if (!path_Append(path, kOfferFile)) return offers;
  const std::optional<Bytes> bytes = file_ReadAll(path);
  if (!bytes) return offers;
  // Read as the bundle's settings file is; a key given again keeps its last value.
  const auto entries = ini_ReadEntries(asText(*bytes));
  for (const IniEntry& entry : entries.value_or(std::vector<IniEntry>{}))
    offers[entry.section][entry.key] = entry.value;
  return offers;
}

std::string valueOf(const Section& section, const std::string& key, std::string fallback = {}) {
  const auto found = section.find(key);
  return found == section.end() ? fallback : found->second;
}
double numberOf(const Section& section, const std::string& key, double fallback = 0) {
  const std::string text = valueOf(section, key);
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  return end && end != text.c_str() ? number : fallback;
}
bool flagOf(const Section& section, const std::string& key, bool fallback = false) {
  return numberOf(section, key, fallback ? 1 : 0) != 0;
}

// The sections whose names begin with the kind and a space, by the rest of their name.
std::vector<std::pair<std::string, const Section*>> sectionsOf(const Offers& offers, std::string_view kind) {
  std::vector<std::pair<std::string, const Section*>> found;
  const std::string prefix = std::string(kind) + " ";
  for (const auto& [name, section] : offers) {
    if (name.starts_with(prefix)) found.emplace_back(name.substr(prefix.size()), &section);
  }
  return found;
}

// Answers wait for the next delivery, as a real service answers from another thread some time later.
std::vector<std::function<void()>>& pendingAnswers() {
  static std::vector<std::function<void()>> answers;
  return answers;
}
void later(std::function<void()> answer) { pendingAnswers().push_back(std::move(answer)); }

// What the player has earned and bought, one record a line of fields separated by tabs.
struct KeptState {
  struct Score {
    std::string category, playerId;
    int64_t value = 0;
  };
  struct Purchase {
    std::string transactionId, productId;
    bool finished = false;
  };
  std::vector<Score> scores;
  std::map<std::string, double> achievements;
  std::vector<Purchase> purchases;

  // A leaderboard holds one score of each player, the best.
  void keepBest(const Score& score) {
    const auto kept = std::ranges::find_if(
        scores, [&](const Score& s) { return s.category == score.category && s.playerId == score.playerId; });
    if (kept == scores.end()) {
      scores.push_back(score);
    } else {
      kept->value = std::max(kept->value, score.value);
    }
  }

  static PathRef path() {
    PathRef path = path_GetAppFolder(AppFolder::Data);
    return path_Append(path, kStateFile) ? path : PathRef();
  }
  void load() {
    const std::optional<Bytes> bytes = file_ReadAll(path());
    if (!bytes) return;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      if (fields.size() == 4 && fields[0] == "score") {
        keepBest({fields[1], fields[2], std::strtoll(fields[3].c_str(), nullptr, 10)});
      } else if (fields.size() == 3 && fields[0] == "achievement") {
        achievements[fields[1]] = std::strtod(fields[2].c_str(), nullptr);
      } else if (fields.size() == 4 && fields[0] == "purchase") {
        purchases.push_back({fields[1], fields[2], fields[3] == "1"});
      }
    }
  }
  void save() const {
    std::string text;
    for (const Score& score : scores)
      text += fmt::format("score\t{}\t{}\t{}\n", score.category, score.playerId, score.value);
    for (const auto& [identifier, percent] : achievements)
      text += fmt::format("achievement\t{}\t{}\n", identifier, percent);
    for (const Purchase& purchase : purchases) {
      text +=
          fmt::format("purchase\t{}\t{}\t{}\n", purchase.transactionId, purchase.productId, purchase.finished ? 1 : 0);
    }
    file_Save(path(), asBytes(text));
  }
};

int windowWidth(const Window* window) { return window ? window->frame().width() : 0; }

// Names that a field of the kept state cannot hold are refused.
bool plainField(std::string_view text) {
  return !text.empty() && text.find_first_of("\t\n\r") == std::string_view::npos;
}

class LocalGameService final : public GameService {
 public:
  LocalGameService(const Offers& offers, KeptState& state) : state_(state) {
    const Section& player = offers.at("Player");
    player_ = {valueOf(player, "alias", "Player"), valueOf(player, "id", "local"), flagOf(player, "underage")};
    for (const auto& [category, section] : sectionsOf(offers, "Leaderboard")) {
      leaderboards_.push_back({category, valueOf(*section, "title", category)});
      for (auto& [playerId, value] : othersScores(valueOf(*section, "scores"))) {
        othersScores_.push_back({category, std::move(playerId), value});
      }
    }
    for (const auto& [identifier, section] : sectionsOf(offers, "Achievement")) {
      achievements_.push_back({identifier, valueOf(*section, "title", identifier), flagOf(*section, "hidden"),
                               numberOf(*section, "points"), valueOf(*section, "achieved"),
                               valueOf(*section, "unachieved")});
    }
  }

  void authenticate(std::function<void(ServiceError)> done) override {
    later([this, done = std::move(done)] {
      authenticated_ = true;
      done(std::nullopt);
    });
  }
  std::optional<GamePlayer> localPlayer() override { return authenticated_ ? std::optional(player_) : std::nullopt; }
  void showBanner(Window* window, const std::string& title, const std::string& message,
                  std::function<void()> done) override {
    waitingNotices_.push_back({window, title, message, std::move(done)});
    if (!notice_) showNextNotice();
  }
  void loadLeaderboards(std::function<void(std::vector<LeaderboardInfo>)> done) override {
    later([this, done = std::move(done)] { done(leaderboards_); });
  }
  void reportScore(const std::string& category, int64_t value, std::function<void(ServiceError)> done) override {
    ServiceError error = check(category);
    if (!error) {
      state_.keepBest({category, player_.playerId, value});
      state_.save();
    }
    later([done = std::move(done), error] { done(error); });
  }
  void loadScores(const std::string& category, int64_t start, int64_t length,
                  std::function<void(std::optional<std::vector<ScoreEntry>>)> done) override {
    std::optional<std::vector<ScoreEntry>> answer;
    if (!check(category)) {
      const std::vector<KeptState::Score> kept = ranked(category);
      answer.emplace();
      const int64_t first = std::max<int64_t>(start, 1);
      const int64_t count = std::clamp<int64_t>(length, 0, std::ssize(kept));
      for (int64_t rank = first; rank - first < count && rank <= std::ssize(kept); ++rank) {
        const KeptState::Score& score = kept[static_cast<size_t>(rank - 1)];
        answer->push_back({rank, score.playerId, score.value});
      }
    }
    later([done = std::move(done), answer] { done(answer); });
  }
  void reportAchievement(const std::string& identifier, double percent,
                         std::function<void(ServiceError)> done) override {
    ServiceError error = check(identifier);
    if (!error) {
      double& kept = state_.achievements[identifier];
      kept = std::max(kept, std::clamp(percent, 0.0, kCompletePercent));
      state_.save();
    }
    later([done = std::move(done), error] { done(error); });
  }
  void loadAchievements(std::function<void(ServiceError, std::vector<AchievementProgress>)> done) override {
    std::vector<AchievementProgress> progress;
    for (const auto& [identifier, percent] : state_.achievements) {
      const auto described = std::ranges::find(achievements_, identifier, &AchievementDescription::identifier);
      const bool hidden = described != achievements_.end() && described->hidden;
      progress.push_back({identifier, percent >= kCompletePercent, hidden, percent, true});
    }
    const ServiceError error = authenticated_ ? ServiceError() : "The local player is not authenticated";
    later([done = std::move(done), error, progress] { done(error, progress); });
  }
  void loadAchievementDescriptions(
      std::function<void(ServiceError, std::vector<AchievementDescription>)> done) override {
    later([this, done = std::move(done)] { done(std::nullopt, achievements_); });
  }
  void presentScreen(Window* window, GameScreenKind kind, const std::string& category,
                     std::function<void()> finished) override {
    ServiceScreen::Content content =
        kind == GameScreenKind::Leaderboard
            ? ServiceScreen::Content{.title = leaderboardTitle(category), .rows = leaderboardRows(category)}
            : ServiceScreen::Content{.title = "Achievements", .rows = achievementRows()};
    content.right = {"Done", std::move(finished)};
    screen_ = std::make_unique<ServiceScreen>(windowWidth(window), std::move(content));
    svc_ShowLayer(window, *screen_);
  }
  void dismissScreen() override { screen_.reset(); }

  void expireNotices() {
    if (!notice_ || !notice_->layer.expired()) return;
    const std::function<void()> done = std::move(notice_->done);
    notice_.reset();
    showNextNotice();
    if (done) done();
  }

 private:
  static constexpr size_t kShownScores = 10;

  struct WaitingNotice {
    Window* window;
    std::string title, message;
    std::function<void()> done;
  };
  struct ShownNotice {
    ShownNotice(const std::string& title, const std::string& message, std::function<void()> done)
        : layer(title, message), done(std::move(done)) {}
    GameNotice layer;
    std::function<void()> done;
  };

  void showNextNotice() {
    if (waitingNotices_.empty()) return;
    WaitingNotice next = std::move(waitingNotices_.front());
    waitingNotices_.erase(waitingNotices_.begin());
    notice_ = std::make_unique<ShownNotice>(next.title, next.message, std::move(next.done));
    svc_ShowLayer(next.window, notice_->layer);
  }

  // "G:2002 90, G:3003 40": the scores of other players that a leaderboard of the file starts with.
  static std::vector<std::pair<std::string, int64_t>> othersScores(std::string_view text) {
    std::vector<std::pair<std::string, int64_t>> scores;
    while (!text.empty()) {
      const size_t comma = std::min(text.find(','), text.size());
      std::string entry(text.substr(0, comma));
      text.remove_prefix(std::min(comma + 1, text.size()));
      const size_t space = entry.find_last_of(' ');
      const std::string playerId = space == std::string::npos ? "" : entry.substr(0, space);
      const size_t start = playerId.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      scores.emplace_back(playerId.substr(start), std::strtoll(entry.c_str() + space + 1, nullptr, 10));
    }
    return scores;
  }
  // Each player's best score of the category, best first; players of equal scores by their ids.
  std::vector<KeptState::Score> ranked(const std::string& category) const {
    KeptState all;
    for (const auto& scores : {othersScores_, state_.scores}) {
      for (const KeptState::Score& score : scores) {
        if (score.category == category) all.keepBest(score);
      }
    }
    std::ranges::sort(all.scores, [](const auto& a, const auto& b) {
      return a.value != b.value ? a.value > b.value : a.playerId < b.playerId;
    });
    return std::move(all.scores);
  }

  // The category given, or the first of the file.
  std::string leaderboardCategory(const std::string& category) const {
    return category.empty() && !leaderboards_.empty() ? leaderboards_.front().category : category;
  }
  std::string leaderboardTitle(const std::string& category) const {
    const std::string chosen = leaderboardCategory(category);
    const auto found = std::ranges::find(leaderboards_, chosen, &LeaderboardInfo::category);
    return found != leaderboards_.end() ? found->title : chosen.empty() ? "Leaderboard" : chosen;
  }
  std::vector<ScreenRow> leaderboardRows(const std::string& category) const {
    const std::vector<KeptState::Score> kept = ranked(leaderboardCategory(category));
    std::vector<ScreenRow> rows;
    for (size_t rank = 1; rank <= std::min(kept.size(), kShownScores); ++rank) {
      const KeptState::Score& score = kept[rank - 1];
      const std::string& name = score.playerId == player_.playerId ? player_.alias : score.playerId;
      rows.push_back({fmt::format("{}. {}", rank, name), fmt::format("{}", score.value)});
    }
    if (rows.empty()) rows.push_back({"No scores yet", ""});
    return rows;
  }
  // Those described that are not hidden or have been begun, then any others that were reported.
  std::vector<ScreenRow> achievementRows() const {
    std::vector<ScreenRow> rows;
    const auto progressOf = [&](const std::string& identifier) {
      const auto found = state_.achievements.find(identifier);
      return found == state_.achievements.end() ? 0.0 : found->second;
    };
    for (const AchievementDescription& described : achievements_) {
      const double percent = progressOf(described.identifier);
      if (described.hidden && percent <= 0) continue;
      rows.push_back({described.title, fmt::format("{:g}%", percent)});
    }
    for (const auto& [identifier, percent] : state_.achievements) {
      if (std::ranges::find(achievements_, identifier, &AchievementDescription::identifier) != achievements_.end()) {
        continue;
      }
      rows.push_back({identifier, fmt::format("{:g}%", percent)});
    }
    if (rows.empty()) rows.push_back({"No achievements yet", ""});
    return rows;
  }

  ServiceError check(const std::string& name) const {
    if (!authenticated_) return "The local player is not authenticated";
    if (!plainField(name)) return "The name is not valid";
    return std::nullopt;
  }

  KeptState& state_;
  GamePlayer player_;
  bool authenticated_ = false;
  std::vector<LeaderboardInfo> leaderboards_;
  std::vector<KeptState::Score> othersScores_;
  std::vector<AchievementDescription> achievements_;
  std::unique_ptr<ServiceScreen> screen_;
  std::unique_ptr<ShownNotice> notice_;
  std::vector<WaitingNotice> waitingNotices_;
};

class LocalStoreService final : public StoreService {
 public:
  LocalStoreService(const Offers& offers, KeptState& state) : state_(state) {
    const auto store = offers.find("Store");
    payments_ = store == offers.end() || flagOf(store->second, "payments", true);
    for (const auto& [identifier, section] : sectionsOf(offers, "Product")) {
      const double price = numberOf(*section, "price");
      products_.push_back({identifier, valueOf(*section, "title", identifier), valueOf(*section, "description"), price,
                           valueOf(*section, "priceText", fmt::format("{:.2f}", price))});
    }
  }

  bool canMakePayments() override { return payments_; }
  void requestProducts(
      const std::vector<std::string>& identifiers,
      std::function<void(ServiceError, std::vector<StoreProduct>, std::vector<std::string>)> done) override {
    std::vector<StoreProduct> found;
    std::vector<std::string> invalid;
    for (const std::string& identifier : identifiers) {
      const auto product = std::ranges::find(products_, identifier, &StoreProduct::identifier);
      if (product == products_.end()) {
        invalid.push_back(identifier);
      } else {
        found.push_back(*product);
      }
    }
    later([done = std::move(done), found, invalid] { done(std::nullopt, found, invalid); });
  }
  void addPayment(Window* window, const std::string& productId) override {
    waitingPayments_.push_back({window, productId});
    if (!sheet_) confirmNextPayment();
  }
  void restoreCompletedTransactions() override {
    for (const KeptState::Purchase& purchase : state_.purchases) {
      if (!purchase.finished) continue;
      const StoreTransaction restored{TransactionState::Restored, purchase.transactionId, purchase.productId};
      later([this, restored] { tell(restored); });
    }
  }
  void setObserver(std::function<void(const StoreTransaction&)> observer) override {
    observer_ = std::move(observer);
    later([this] {
      for (const StoreTransaction& waiting : unfinished()) tell(waiting);
    });
  }
  void finishTransaction(const std::string& transactionId) override {
    std::erase_if(failed_, [&](const StoreTransaction& t) { return t.transactionId == transactionId; });
    for (KeptState::Purchase& purchase : state_.purchases) {
      if (purchase.transactionId == transactionId && !purchase.finished) {
        purchase.finished = true;
        state_.save();
      }
    }
  }

 private:
  std::vector<StoreTransaction> unfinished() const {
    std::vector<StoreTransaction> waiting = failed_;
    for (const KeptState::Purchase& purchase : state_.purchases) {
      if (!purchase.finished)
        waiting.push_back({TransactionState::Purchased, purchase.transactionId, purchase.productId});
    }
    return waiting;
  }
  // A transaction that was finished since it was queued is not told again.
  void tell(const StoreTransaction& transaction) {
    if (!observer_) return;
    if (transaction.state != TransactionState::Restored) {
      const auto waiting = unfinished();
      if (std::ranges::find(waiting, transaction.transactionId, &StoreTransaction::transactionId) == waiting.end()) {
        return;
      }
    }
    observer_(transaction);
  }

  struct WaitingPayment {
    Window* window;
    std::string productId;
  };

  void confirmNextPayment() {
    while (!sheet_ && !waitingPayments_.empty()) {
      const WaitingPayment payment = std::move(waitingPayments_.front());
      waitingPayments_.erase(waitingPayments_.begin());
      const auto product = plainField(payment.productId)
                               ? std::ranges::find(products_, payment.productId, &StoreProduct::identifier)
                               : products_.end();
      if (product == products_.end()) {
        settle(payment.productId, false);
      } else if (!ui_IsLiveWindow(payment.window)) {
        settle(payment.productId, true);
      } else {
        const std::string id = payment.productId;
        sheet_ = std::make_unique<ServiceScreen>(
            windowWidth(payment.window),
            ServiceScreen::Content{.title = "Confirm Your In-App Purchase",
                                   .rows = {{product->title, product->currencyText}, {product->description, ""}},
                                   .right = {"Buy", [this, id] { answerSheet(id, true); }},
                                   .left = {"Cancel", [this, id] { answerSheet(id, false); }}});
        svc_ShowLayer(payment.window, *sheet_);
      }
    }
  }
  void answerSheet(const std::string& productId, bool bought) {
    sheet_.reset();
    settle(productId, bought);
    confirmNextPayment();
  }
  // A purchase is kept from now on; a failure only waits in the queue.
  void settle(const std::string& productId, bool bought) {
    const StoreTransaction transaction{bought ? TransactionState::Purchased : TransactionState::Failed,
                                       fmt::format("{}", state_.purchases.size() + failures_ + 1), productId};
    if (bought) {
      state_.purchases.push_back({transaction.transactionId, productId, false});
      state_.save();
    } else {
      ++failures_;
      failed_.push_back(transaction);
    }
    later([this, transaction] { tell(transaction); });
  }

  KeptState& state_;
  std::unique_ptr<ServiceScreen> sheet_;
  std::vector<WaitingPayment> waitingPayments_;
  bool payments_ = true;
  std::vector<StoreProduct> products_;
  std::vector<StoreTransaction> failed_;  // unfinished, and not kept
  size_t failures_ = 0;
  std::function<void(const StoreTransaction&)> observer_;
};

constexpr uint32_t kBannerColor = 0x3366CC;

uint32_t colorOf(const Section& banner) {
  const std::string text = valueOf(banner, "color");
  char* end = nullptr;
  const unsigned long color = std::strtoul(text.c_str(), &end, 16);
  return end && end != text.c_str() && *end == '\0' ? static_cast<uint32_t>(color & 0xFFFFFF) : kBannerColor;
}

class LocalAdService final : public AdService {
 public:
  explicit LocalAdService(const Section& banner)
      : available_(flagOf(banner, "available", true)),
        portrait_{numberOf(banner, "width", 320), numberOf(banner, "height", 50), colorOf(banner)},
        landscape_{numberOf(banner, "landscapeWidth", 480), numberOf(banner, "landscapeHeight", 32), colorOf(banner)} {}

  void requestBanner(Orientation, std::function<void()> loaded, std::function<void(std::string)> failed) override {
    if (available_) {
      later(std::move(loaded));
    } else {
      later([failed = std::move(failed)] { failed("No advertisement is available"); });
    }
  }
  BannerSize bannerSize(Orientation orientation) override {
    return orientation == Orientation::Portrait ? portrait_ : landscape_;
  }
  void openAdvertisement(Window* window, std::function<void()> finished) override {
    screen_ = std::make_unique<ServiceScreen>(
        windowWidth(window),
        ServiceScreen::Content{
            .title = "Advertisement", .right = {"Close", std::move(finished)}, .body = portrait_.color});
    svc_ShowLayer(window, *screen_);
  }
  void closeAdvertisement() override { screen_.reset(); }

 private:
  bool available_;
  BannerSize portrait_;
  BannerSize landscape_;
  std::unique_ptr<ServiceScreen> screen_;
};

struct StandIns {
  std::string bundle;
  KeptState state;
  std::unique_ptr<LocalGameService> game;
  std::unique_ptr<LocalStoreService> store;
  std::unique_ptr<LocalAdService> ads;
};

std::unique_ptr<StandIns>& standInsSlot() {
  static std::unique_ptr<StandIns> standIns;
  return standIns;
}

// Those of the bundle that plays now, made when first asked for.
StandIns& standIns() {
  std::unique_ptr<StandIns>& slot = standInsSlot();
  const std::string bundle = path_ToNative(path_GetBundleFolder());
  if (slot && slot->bundle == bundle) return *slot;
  slot = std::make_unique<StandIns>();
  slot->bundle = bundle;
  const Offers offers = readOffers();
  if (offers.empty()) return *slot;
  slot->state.load();
  if (offers.contains("Player")) slot->game = std::make_unique<LocalGameService>(offers, slot->state);
  if (offers.contains("Store") || !sectionsOf(offers, "Product").empty()) {
    slot->store = std::make_unique<LocalStoreService>(offers, slot->state);
  }
  if (offers.contains("Banner")) slot->ads = std::make_unique<LocalAdService>(offers.at("Banner"));
  return *slot;
}

}  // namespace

GameService* svc_GetGameService() { return standIns().game.get(); }
StoreService* svc_GetStoreService() { return standIns().store.get(); }
AdService* svc_GetAdService() { return standIns().ads.get(); }

void svc_DeliverAnswers() {
  std::vector<std::function<void()>> due = std::exchange(pendingAnswers(), {});
  for (std::function<void()>& answer : due) answer();
  if (StandIns* standIns = standInsSlot().get(); standIns && standIns->game) standIns->game->expireNotices();
  svc_ReattachLayers();
}

void svc_Reset() {
  pendingAnswers().clear();
  standInsSlot().reset();
}

}  // namespace ruvi
