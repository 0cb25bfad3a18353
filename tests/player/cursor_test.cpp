// Cursors that scripts choose, as the desktop is asked to show them.
#include <gtest/gtest.h>

#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/module_object.h"
#include "interfaces/kit/registration.h"
#include "platform/input/cursor.h"
#include "platform/input/input_state.h"
#include "player/playback/playback.h"
#include "shell/module_table.h"
#include "support/headless_player.h"
#include "support/movie_in_sprite.h"

namespace ruvi {
namespace {

// Member 1 is a 1-bit 16 by 16 image with a black top-left corner; member 2 its mask, set on the top two rows.
const std::string kBitmaps = R"(m = new(#bitmap)
img = image(16, 16, 1)
img.setPixel(0, 0, rgb(0, 0, 0))
img.setPixel(1, 0, rgb(0, 0, 0))
m.image = img
m.regPoint = point(3, 4)
k = new(#bitmap)
mask = image(16, 16, 1)
mask.fill(0, 0, 16, 2, rgb(0, 0, 0))
k.image = mask
put [m.depth, k.depth]
)";

// A module member that draws its own cursor, and says when it starts and stops.
std::string cursorCalls;

class PointerAsset final : public ModuleObject<DefaultAsset, IZunMmXCursor> {
 public:
  static constexpr ZunID kClassId = ZunID("3C9D51E4-7A20-4F6B-8E13-52B0A6D94C11");
  using ModuleObject::ModuleObject;

  ZunResult Start() override { return cursorCalls += "start ", kOk; }
  ZunResult Stop() override { return cursorCalls += "stop ", kOk; }
};

ZunResult registerPointers(RegCache& cache, IZunCallback&) {
  registerMemberType(cache, PointerAsset::kClassId, {"pointer", "Pointer"});
  return kOk;
}

constexpr ClassRow kPointerClasses[] = {classRow<PointerAsset>()};
const ModuleRow kPointerModule = {"Pointers", kPointerClasses, &registerPointers};

// The module's cursor is started when it is shown and stopped when another takes its place. Setting any channel's
// cursor first stops the one shown, which is then started again when it is still the one chosen.
TEST(Cursors, AModuleCursorIsGivenBackWhenAnotherIsShown) {
  const ExtraModule installed(kPointerModule);
  ui_SetMouseLoc({15, 15});
  {
    AuthoringSession session;
    const auto calls = [&](std::string_view statements) {
      EXPECT_EQ(session.run(statements), "") << statements;
      return std::exchange(cursorCalls, {});
    };
    EXPECT_EQ(calls("m = new(#pointer)\ncursor [m]"), "start ");
    EXPECT_EQ(ui_GetCursor().kind, CursorKind::BuiltIn);
    EXPECT_EQ(calls("cursor [member(1)]"), "stop start ");
    EXPECT_EQ(calls("cursor 4"), "stop ");
    EXPECT_EQ(ui_GetCursor().id, kCursorWatch);
    EXPECT_EQ(calls("cursor [member(1)]"), "start ");

    // A sprite under the pointer with a cursor of its own takes over, and gives the stage's back when it drops it.
    EXPECT_EQ(
        calls("b = new(#bitmap)\nb.image = image(20, 20, 32)\nsprite(1).member = b\nsprite(1).loc = point(10, 10)\n"
              "updateStage\nsprite(1).cursor = 4"),
        "stop ");
    EXPECT_EQ(ui_GetCursor().id, kCursorWatch);
    EXPECT_EQ(calls("sprite(1).cursor = 0"), "start ");
  }
  // A movie that closes gives back what it showed.
  EXPECT_EQ(std::exchange(cursorCalls, {}), "stop ");
  ui_SetMouseLoc({});
}

TEST(Cursors, BitmapMemberBecomesTheDesktopsCursor) {
  AuthoringSession session;
  ASSERT_EQ(session.run(kBitmaps + "cursor [m, k]"), "[1, 1]");
  const CursorChoice shown = ui_GetCursor();
  ASSERT_EQ(shown.kind, CursorKind::Bitmap);
  ASSERT_TRUE(shown.bitmap);
  EXPECT_EQ(shown.bitmap->width(), 16);
  EXPECT_EQ(shown.bitmap->hotSpot(), (GfxPoint{3, 4}));
  // Black where the image is set, white where only the mask is, clear outside the mask.
  EXPECT_EQ(shown.bitmap->pixel(0, 0), 0xFF000000);
  EXPECT_EQ(shown.bitmap->pixel(5, 1), 0xFFFFFFFF);
  EXPECT_EQ(shown.bitmap->pixel(5, 2), 0u);

  // Without a mask the black pixels are the shape; a registration point far in puts the hot spot in the middle.
  ASSERT_EQ(session.run("member(1).regPoint = point(20, 0)\ncursor [member(1)]"), "");
  EXPECT_EQ(ui_GetCursor().bitmap->hotSpot(), (GfxPoint{8, 8}));
  EXPECT_EQ(ui_GetCursor().bitmap->pixel(1, 0), 0xFF000000);
  EXPECT_EQ(ui_GetCursor().bitmap->pixel(2, 0), 0u);

  ASSERT_EQ(session.run("cursor 4"), "");
  EXPECT_EQ(ui_GetCursor().kind, CursorKind::BuiltIn);
  EXPECT_EQ(ui_GetCursor().id, kCursorWatch);
  EXPECT_FALSE(ui_GetCursor().bitmap);
}

TEST(Cursors, OnlyOneBitBitmapsMakeCursors) {
  AuthoringSession session;
  ASSERT_EQ(session.run(kBitmaps + "c = new(#bitmap)\nc.image = image(16, 16, 32)\ncursor [c]"), "[1, 1]");
  EXPECT_EQ(ui_GetCursor().kind, CursorKind::BuiltIn);
  EXPECT_EQ(ui_GetCursor().id, kCursorArrow);

  const CursorBits image{16, 16, 2, std::vector<uint8_t>(32)};
  const CursorBits smaller{8, 8, 1, std::vector<uint8_t>(8)};
  const CursorBits truncated{16, 16, 2, std::vector<uint8_t>(31)};
  EXPECT_TRUE(ui_MakeBitmapCursor(image, &image, {0, 0}));
  EXPECT_FALSE(ui_MakeBitmapCursor(image, &smaller, {0, 0}));
  EXPECT_FALSE(ui_MakeBitmapCursor(truncated, nullptr, {0, 0}));
}

// A movie of one frame with the movie script kScript.
void authorMovie(TestBundle& bundle, const std::string& name, const std::string& script) {
  ASSERT_EQ(bundle.author(name, R"(beginRecording
sprite(1).member = new(#shape)
updateFrame
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptText = kScript)",
                          {{"kScript", script}}),
            "");
}

TEST(Cursors, TheBusyCursorShowsWhileTheNextMovieOpensThenThatMoviesOwn) {
  for (const std::string own : {"", "cursor 2\n"}) {
    TestBundle bundle;
    authorMovie(bundle, "a.vmov", "on exitFrame\ncursor 3\ngo movie \"b\"\nend");
    authorMovie(bundle, "b.vmov", "on prepareMovie\nput 1\nend\non startMovie\n" + own + "put 2\nend");
    HeadlessPlayer player(bundle);
    // What the pointer showed as each line was written.
    std::vector<std::pair<int64_t, bool>> seen;
    MovieContext& context = *player.engine().player().context;
    player.engine().record().callbacks.writeMessage = [&](std::string_view) {
      seen.emplace_back(ui_GetCursor().id, plr_IsBusyCursorShown(context));
    };
    player.tick(2);
    const std::pair<int64_t, bool> busy = {kCursorWatch, true};
    EXPECT_EQ(seen, (std::vector{busy, std::pair<int64_t, bool>{own.empty() ? kCursorWatch : 2, true}})) << own;
    EXPECT_EQ(ui_GetCursor().id, own.empty() ? kCursorArrow : 2);
    EXPECT_FALSE(plr_IsBusyCursorShown(context));
  }
}

// The cursor that a movie chooses shows while the pointer is over it, whether it plays on the stage or in a sprite;
// beside the sprite the movie around shows its own. Before, a movie in a sprite chose a cursor that never showed.
TEST(Cursors, AMovieInASpriteShowsTheCursorItChoosesUnderThePointer) {
  struct Case {
    const char* where;  // empty: the movie plays on the stage
    GfxPoint pointer;
    int64_t shown;
  };
  for (const auto& [where, pointer, shown] : {Case{"", {100, 100}, 4}, Case{"rect(0, 0, 640, 480)", {100, 100}, 4},
                                              Case{"rect(0, 0, 320, 240)", {400, 300}, kCursorArrow}}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov",
                            "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript\n"
                            "beginRecording\nupdateFrame\nendRecording",
                            {{"kScript", "on exitFrame\n  cursor 4\n  go the frame\nend"}}),
              "");
    if (*where) {
      ASSERT_EQ(authorMovieInASprite(bundle, std::string("sprite(1).rect = ") + where), "");
    } else {
      bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
    }
    ui_SetMouseLoc(pointer);
    HeadlessPlayer player(bundle);
    player.tick(8);
    EXPECT_EQ(ui_GetCursor().id, shown) << where;
  }
}

// A sprite of the stage with a cursor of its own shows it under the pointer while a movie plays in another sprite,
// whether or not the pointer is over that movie too. Before, the movie in the sprite chose the stage's cursor again at
// each of its frames, so the sprite's cursor and the arrow took turns.
TEST(Cursors, ASpritesOwnCursorHoldsBesideAMovieInAnotherSprite) {
  for (const char* nested : {"rect(300, 200, 620, 440)", "rect(0, 0, 320, 240)"}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", "beginRecording\nupdateFrame\nendRecording"), "");
    ASSERT_EQ(authorMovieInASprite(bundle,
                                   std::string("sprite(1).rect = ") + nested +
                                       "\nsprite(2).member = new(#shape)\nsprite(2).rect = rect(0, 0, 50, 50)",
                                   {{"kScript", "on startMovie\n  sprite(2).cursor = 4\nend"}}),
              "");
    ui_SetMouseLoc({20, 20});
    HeadlessPlayer player(bundle);
    for (int tick = 0; tick < 8; ++tick) {
      player.tick();
      EXPECT_EQ(ui_GetCursor().id, kCursorWatch) << nested << " " << tick;
    }
  }
  ui_SetMouseLoc({});
}

}  // namespace
}  // namespace ruvi
