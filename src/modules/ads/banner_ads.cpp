// The IAdsManager script class: one advertising banner over the stage. It shows, moved by its shown offset, when an
// advertisement has loaded, and hides, moved by its hidden offset, when none can be had; the movie's handlers of fixed
// names hear of both, and of a tap on it. The banner lies over the stage's window and sees its touches first.
#include <fmt/format.h>

#include <cmath>

#include "modules/common/service_module.h"
#include "modules/modules.h"
#include "platform/base/log.h"
#include "platform/services/service_layers.h"
#include "platform/services/services.h"
#include "platform/system/user_defaults.h"

namespace ruvi {
namespace {

// The bundle's orientation chooses the banner's content size; no key means upright.
AdService::Orientation bannerOrientation() {
  const std::string orientation = bundle_GetInfo("UIInterfaceOrientation").value_or("UIInterfaceOrientationPortrait");
  const bool landscape =
      orientation == "UIInterfaceOrientationLandscapeLeft" || orientation == "UIInterfaceOrientationLandscapeRight";
  return landscape ? AdService::Orientation::Landscape : AdService::Orientation::Portrait;
}

struct Offset {
  double x = 0;
  double y = 0;
};

class BannerAdScript final : public ScriptClass<BannerAdScript>, ServiceLayer {
 public:
  static constexpr ZunID kClassId = ZunID("1532F78E-9691-403D-B396-4B8434606008");
  explicit BannerAdScript(IZunCallback& callback) : ScriptClass(callback), pump_(callback) {}
  ~BannerAdScript() override { svc_HideLayer(*this); }

  // initBanner(hidden offset [, shown offset])
  ZunResult initBanner(ZunMmCallInfo& call) {
    Offset hidden, shown;
    if (call.args.size() < 2 || !offsetOf(call.args[1], hidden)) return kOk;
    if (call.args.size() > 2 && !offsetOf(call.args[2], shown)) return kOk;
    hidden_ = hidden;
    shown_ = shown;
    AdService* ads = svc_GetAdService();
    if (created_ || !ads) return kOk;
    const AdService::Orientation orientation = bannerOrientation();
    const BannerSize size = ads->bannerSize(orientation);
    frame_ = {shown.x, shown.y, size.width, size.height};
    color_ = size.color;
    window_ = svc_StageWindow(callback());
    movie_ = svc_ActiveMovie(callback());
    created_ = true;
    visible_ = false;
    ads->requestBanner(
        orientation, [self = Ref(this)] { self->bannerViewDidLoadAd(); },
        [self = Ref(this)](std::string why) { self->didFailToReceiveAd(why); });
    return kOk;
  }

  ZunResult getBannerSize(ZunMmCallInfo& call) {
    const GfxPoint size =
        created_ ? GfxPoint{static_cast<int32_t>(frame_.width), static_cast<int32_t>(frame_.height)} : GfxPoint{0, 0};
    call.result = utils().PointToValue(size);
    return kOk;
  }

  // The offsets apply at the next show or hide.
  ZunResult setBannerPosition(ZunMmCallInfo& call) {
    Offset hidden, shown;
    if (offsetOf(call.args[1], hidden) && offsetOf(call.args[2], shown)) {
      hidden_ = hidden;
      shown_ = shown;
    }
    return kOk;
  }

  ZunResult shouldExecuteBannerAction(ZunMmCallInfo& call) {
    int64_t flag = 0;
    if (succeeded(utils().ValueToInteger(call.args[1], flag))) executeAction_ = flag != 0;
    return kOk;
  }

  static constexpr MessageRow<BannerAdScript> kMessages[] = {
      {"new object me"},
      {"initBanner object me,*", &BannerAdScript::initBanner},
      {"getBannerSize object me", &BannerAdScript::getBannerSize},
      {"setBannerPosition object me,object,object ", &BannerAdScript::setBannerPosition},
      {"shouldExecuteBannerAction object me,integer ", &BannerAdScript::shouldExecuteBannerAction},
  };

 private:
  struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
  };

  GfxRect bannerRect() const {
    return {static_cast<int32_t>(std::lround(frame_.x)), static_cast<int32_t>(std::lround(frame_.y)),
            static_cast<int32_t>(std::lround(frame_.x + frame_.width)),
            static_cast<int32_t>(std::lround(frame_.y + frame_.height))};
  }

  void draw(const Surface& window) override {
    const GfxRect shown = bannerRect().intersection({0, 0, window.width, window.height});
    for (int32_t y = shown.top; y < shown.bottom; ++y) {
      for (int32_t x = shown.left; x < shown.right; ++x) window.store(x, y, 0xFF000000 | color_);
    }
  }
  // A tap opens the advertisement only when the script allows it; the movie hears when it is closed again.
  bool handleEvent(const EventRecord& event) override {
    if (!visible_ || !bannerRect().contains(event.point)) return false;
    if (event.type != EventType::TouchBegan) return event.type == EventType::TouchEnded;
    if (executeAction_) {
      const Ref<BannerAdScript> keep(this);
      svc_CallMovieHandler(callback(), movie_.get(), symbolFor("bannerViewActionShouldBegin"), {});
      if (AdService* ads = svc_GetAdService()) {
        ads->openAdvertisement(window_, [self = Ref(this)] {
          if (AdService* shown = svc_GetAdService()) shown->closeAdvertisement();
          svc_CallMovieHandler(self->callback(), self->movie_.get(), symbolFor("bannerViewActionDidFinish"), {});
        });
      }
    }
    return true;
  }

  bool offsetOf(const ScriptValue& value, Offset& offset) {
    GfxPoint point;
    if (failed(utils().ValueToPoint(value, point))) return false;
    offset = {double(point.x), double(point.y)};
    return true;
  }

  void bannerViewDidLoadAd() {
    svc_CallMovieHandler(callback(), movie_.get(), symbolFor("bannerViewDidLoadAd"), {});
    if (visible_) return;
    frame_.x += shown_.x;
    frame_.y += shown_.y;
    visible_ = true;
    svc_ShowLayer(window_, *this);
  }

  void didFailToReceiveAd(const std::string& why) {
    logLine("didFailToReceiveAdWithError {}", why);
    const ScriptValue description = utils().StringToValue(why);
    svc_CallMovieHandler(callback(), movie_.get(), symbolFor("didFailToReceiveAdWithError"),
                         ValueSpan(&description, 1));
    if (!visible_) return;
    frame_.x += hidden_.x;
    frame_.y += hidden_.y;
    visible_ = false;
    svc_HideLayer(*this);
  }

  ServiceAnswerPump pump_;
  Offset hidden_;
  Offset shown_;
  Frame frame_;
  bool created_ = false;
  bool visible_ = false;
  bool executeAction_ = true;
  uint32_t color_ = 0;
  Window* window_ = nullptr;
  Ref<IZunVtMovie> movie_;  // whose script made the banner, and whose handlers hear of it
};

ZunResult registerBannerAds(RegCache& cache, IZunCallback&) {
  registerScript<BannerAdScript>(cache, fmt::format("plix IAdsManager -- version {}", kModuleVersion),
                                 Safety::UnrestrictedOnly);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<BannerAdScript>()};

}  // namespace

const ModuleRow kBannerAdModule = {"IAdsManager", kClasses, &registerBannerAds};

}  // namespace ruvi
