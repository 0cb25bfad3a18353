#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/registration.h"
#include "movie/media/plix_asset.h"
#include "movie/modules/call_context.h"
#include "movie/modules/hosting.h"
#include "movie/modules/notifications.h"
#include "movie_fixture.h"
#include "platform/base/clock.h"
#include "stage/sprites/sprite_actor.h"

namespace ruvi {
namespace {

std::vector<int> heard;
uint32_t wantedEvents = 0;

class Listener final : public Component<DefaultActor> {
  ZunResult GetCaps(ActorCaps& caps) override {
    caps.events = wantedEvents;
    return kOk;
  }
  ZunResult Event(const ActorEventRecord& event, const ActorContext&, bool&) override {
    heard.push_back(static_cast<int>(event.code));
    return kOk;
  }
};

class Note final : public Component<DefaultAsset> {
 public:
  static constexpr ZunID kClassId = ZunID("00000031-1111-2222-3333-444444444444");
  Bytes props, media;
  StageContext* madeFor = reg_GetCallContext().stage;

 private:
  Bytes saveProps() override { return props; }
  Bytes saveMedia() override { return media; }
  ZunResult loadProps(ByteSpan bytes) override { return props = toBytes(bytes), kOk; }
  ZunResult loadMedia(ByteSpan bytes) override { return media = toBytes(bytes), kOk; }
  ZunResult NewSpriteActor(Ref<IZunUnknown>& actor) override { return actor = makeRef<Listener>(), kOk; }
};

constexpr ClassRow kClasses[] = {classRow<Note>()};
constexpr ModuleRow kNotes = {"Notes", kClasses, [](RegCache& cache, IZunCallback&) {
                                registerMemberType(cache, Note::kClassId, {"testNote", "A Note"});
                                return kOk;
                              }};

class ModuleMembers : public MovieFixture {
 protected:
  void installModule() {
    ASSERT_EQ(reg_AddStaticModule(kNotes), kOk);
    reg_StartPlayerHosting(player());
  }
  static Note& noteOf(MemberRecord& of) { return dynamic_cast<Note&>(*of.data<PlixData>().asset); }
};

TEST_F(ModuleMembers, KeepTheirDataWithOrWithoutTheirModule) {
  MovieBuilder builder;
  builder.cast()
      .add(1, MemberType::Plix)
      .withTypeData({0, 0, 0, 8, 't', 'e', 's', 't', 'N', 'o', 't', 'e', 0, 0, 0, 2, 4, 5})
      .chunk(fourCC("XMED"), {7, 8, 9});
  builder.write(folder / "a.vmov");
  const auto duplicate = [&](int16_t from, int16_t to) {
    ScratchPtr copy = mbr_DuplicateMember(stage(), ref(from));
    ASSERT_TRUE(mbr_InstallMember(&stage(), ref(to), copy, true, true));
  };
  ASSERT_EQ(load("a.vmov"), LoadResult::Done);
  EXPECT_EQ(movie().missingClasses.size(), 1u);
  EXPECT_EQ(plx_GetDefaultRect(&stage(), member(1)), (GfxRect{-16, -16, 16, 16}));
  duplicate(1, 2);
  ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, false));

  installModule();
  ASSERT_EQ(load("a.vmov"), LoadResult::Done);
  duplicate(2, 3);
  EXPECT_NE(&noteOf(member(2)), &noteOf(member(3)));
  ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, false));
  ASSERT_EQ(load("a.vmov"), LoadResult::Done);
  const MediaLock lock(&stage(), member(3));
  EXPECT_EQ(noteOf(member(3)).props, (Bytes{4, 5}));
  EXPECT_EQ(noteOf(member(3)).media, (Bytes{7, 8, 9}));
  EXPECT_EQ(noteOf(member(3)).madeFor, &stage());
}

TEST_F(ModuleMembers, ActorsHearOnlyWhatTheyAskFor) {
  installModule();
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(1), MemberType{symbolNumber(sym_NameStoreFind("testNote"))}));
  const struct {
    uint32_t wanted;
    std::vector<int> events;
  } cases[] = {
      {0, {9, 20}},
      {kActorWantsPointer | kActorWantsControl, {1, 9, 20, 26}},
      {kActorWantsFocus | kActorWantsBeginEnd, {14, 9, 11, 20, 12, 15}},
  };
  for (const auto& each : cases) {
    heard.clear();
    wantedEvents = each.wanted;
    SpriteRecord sprite{.stage = &stage(), .kind = SpriteKind::AsMember, .memberRef = {1, 1}, .member = &member(1)};
    ASSERT_TRUE(stage_PrepareActorSprite(stage(), sprite, 0));
    for (const int event : {0, 1, 9, 12, 11, 11, 13, 20, 26})
      stage_SendActorEvent(stage(), sprite, ActorEvent{event}, 0);
    stage_ReleaseActor(sprite);
    EXPECT_EQ(heard, each.events);
  }
}

struct Client final : Component<IZunNotificationClient> {
  ZunResult Notify(const ZunID& id, void* data, void*) override {
    notes.push_back(id == NotifyEngineIdle ? *static_cast<int64_t*>(data) : 0);
    if (leaves) reg_UnregisterNotificationClient(*reg_GetCallContext().player, *this, nullptr);
    return kOk;
  }
  std::vector<int64_t> notes;
  bool leaves = false;
};

TEST_F(ModuleMembers, NotificationsAreMergedPacedAndSurviveLeavers) {
  SteppedClock clock;
  const auto leaver = makeRef<Client>(), watcher = makeRef<Client>(), timer = makeRef<Client>();
  leaver->leaves = true;
  for (const auto& each : {leaver, watcher}) {
    reg_RegisterNotificationClient(player(), *each, notificationId(NotificationKind::MemberChanged));
  }
  for (const int16_t number : {1, 1, 2}) mov_NotifyMovieChange(&stage(), MovieChange::MemberMedia, ref(number));
  EXPECT_TRUE(watcher->notes.empty());
  reg_FlushPlixNotifications(context());
  EXPECT_EQ(leaver->notes.size(), 1u);
  EXPECT_EQ(watcher->notes.size(), 2u);

  reg_RegisterNotificationClient(player(), *timer, NotifyEngineIdle, NotificationPeriod{100});
  for (int tick = 0; tick < 7; ++tick) {
    clock.advanceMilliseconds(40);
    reg_NotifyPlixById(context(), NotifyEngineIdle, nullptr);
  }
  EXPECT_EQ(timer->notes, (std::vector<int64_t>{120, 120}));
}

TEST_F(ModuleMembers, UnregisteringWithoutAnIdLeavesEveryKind) {
  const auto client = makeRef<Client>();
  const NotificationKind kinds[] = {NotificationKind::General, NotificationKind::PlayState, NotificationKind::Kind17,
                                    NotificationKind::Kind22};
  for (const NotificationKind kind : kinds) {
    ASSERT_EQ(reg_RegisterNotificationClient(player(), *client, notificationId(kind)), kOk);
  }
  EXPECT_EQ(reg_UnregisterNotificationClient(player(), *client, nullptr), kOk);
  for (const NotificationKind kind : kinds) reg_NotifyPlixByIndex(context(), static_cast<int32_t>(kind), nullptr);
  EXPECT_TRUE(client->notes.empty());
  EXPECT_EQ(client->refCount(), 1);
}

}  // namespace
}  // namespace ruvi
