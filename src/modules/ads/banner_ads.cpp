// The IAdsManager script class: one advertising banner over the stage. It shows, moved by its shown offset, when an
// advertisement has loaded, and hides, moved by its hidden offset, when none can be had; the movie's handlers of fixed
// names hear of both.
#include <fmt/format.h>

#include "modules/common/service_module.h"
#include "modules/modules.h"
#include "platform/base/log.h"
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

class BannerAdScript final : public ScriptClass<BannerAdScript> {
 public:
  static constexpr ZunID kClassId = ZunID("1532F78E-9691-403D-B396-4B8434606008");
  explicit BannerAdScript(IZunCallback& callback) : ScriptClass(callback), pump_(callback) {}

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

  bool offsetOf(const ScriptValue& value, Offset& offset) {
    GfxPoint point;
    if (failed(utils().ValueToPoint(value, point))) return false;
    offset = {double(point.x), double(point.y)};
    return true;
  }

  void bannerViewDidLoadAd() {
    svc_CallMovieHandler(callback(), symbolFor("bannerViewDidLoadAd"), {});
    if (visible_) return;
    frame_.x += shown_.x;
    frame_.y += shown_.y;
    visible_ = true;
  }

  void didFailToReceiveAd(const std::string& why) {
    logLine("didFailToReceiveAdWithError {}", why);
    const ScriptValue description = utils().StringToValue(why);
    svc_CallMovieHandler(callback(), symbolFor("didFailToReceiveAdWithError"), ValueSpan(&description, 1));
    if (!visible_) return;
    frame_.x += hidden_.x;
    frame_.y += hidden_.y;
    visible_ = false;
  }

  ServiceAnswerPump pump_;
  Offset hidden_;
  Offset shown_;
  Frame frame_;
  bool created_ = false;
  bool visible_ = false;
  bool executeAction_ = true;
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
