// 3D members as scripts make them, and the media chunk a saved movie keeps of their world.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "3d/script/member/world_asset.h"
#include "movie/cast/cast_table.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "platform/files/files.h"
#include "platform/files/save_faults.h"
#include "registry/files/path_name.h"
#include "shell/engine.h"
#include "support/arriving_stream.h"
#include "support/authored_cases.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

// A movie that saves a world of six boxes to kFile and empties its member again, runs `between`, and loops on its
// frame.
std::string boxesMovie(const std::string& between = "") {
  return "m = new(#quellarin3d)\n"
         "b = new(#quellarin3d)\n"
         "repeat with i = 1 to 6\n"
         "  b.newModel(\"box\" & i, b.newModelResource(\"r\" & i, #box))\n"
         "end repeat\n"
         "b.savew3d(kFile)\n"
         "b.erase()\n" +
         between +
         "s = new(#script)\n"
         "s.scriptType = #score\n"
         "s.scriptText = \"on exitFrame\" & RETURN & \"go the frame\" & RETURN & \"end\"\n"
         "beginRecording\n"
         "set the frameScript to s.number\n"
         "updateFrame\n"
         "endRecording\n";
}

// Makes the movie "a.vmov" whose member 1, a movie script, runs `atFirstExit` as the first frame ends and stays on
// that frame; the statements make the rest, finding the file's path in kFile. Answers their output.
std::string authorWithFirstFrame(TestBundle& bundle, const std::string& statements, const std::string& atFirstExit,
                                 const std::string& file) {
  return bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript\n" + statements,
                       {{"kFile", file},
                        {"kMovieScript", "on exitFrame\nglobal done\nif done then exit\ndone = 1\n" + atFirstExit +
                                             "\ngo the frame\nend"}});
}

// Plays the bundle's movie for its first frames and answers what it put.
std::string playedFirstFrames(const TestBundle& bundle) {
  HeadlessPlayer player(bundle);
  player.tick(3);
  return player.output();
}

TEST(WorldMember, ScriptsMakeThem) {
  expectAuthored({
      {"m = new(#quellarin3d);put m.type;put m.rect;put m.number", "#quellarin3d | rect(0, 0, 240, 320) | 1"},
      {"m = new(#quellarin3d, member 5);put m.number;put member(5).type", "5 | #quellarin3d"},
  });
}

// The chunk holds its tag, its size, version 2 and the size of the world file behind it, each 32 bits big-endian.
// The member's image is a picture of its world as it was when read, in pixels of its own: a box added after it does
// not show in it, though it shows in the image read again, and a pixel set in it stays. Before, the image drew the
// world again at every use, so it showed the box, lost the pixel and took a frame's drawing for each getPixel.
TEST(WorldMember, ItsImageIsAPictureTakenOnce) {
  expectAuthored({
      {"m = new(#quellarin3d);i = m.image;put i.getPixel(120, 160);m.newModel(\"b\", m.newModelResource(\"r\", "
       "#box));put i.getPixel(120, 160), m.image.getPixel(120, 160) <> i.getPixel(120, 160);"
       "i.setPixel(1, 1, rgb(0, 0, 255));put i.getPixel(1, 1)",
       "rgb(0, 0, 0) | rgb(0, 0, 0) 1 | rgb(0, 0, 255)"},
  });
}

TEST(WorldMember, ASavedMovieKeepsTheWorldAsAMediaChunk) {
  TestBundle bundle;
  bundle.author("a.vmov", "new(#quellarin3d)");
  const std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  const BuiltMember& member = movie->cast().members.at(1);
  ASSERT_EQ(member.chunks.size(), 1u);
  const Bytes& chunk = member.chunks[0].second;
  ASSERT_GT(chunk.size(), 20u);
  ASSERT_LT(chunk.size(), 0x10000u);
  const auto size = static_cast<uint8_t>(chunk.size()), high = static_cast<uint8_t>(chunk.size() >> 8);
  const auto file = static_cast<uint8_t>(chunk.size() - 16), fileHigh = static_cast<uint8_t>((chunk.size() - 16) >> 8);
  EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 16),
            (Bytes{'3', 'D', 'E', 'M', 0, 0, high, size, 0, 0, 0, 2, 0, 0, fileHigh, file}));
  EXPECT_EQ(Bytes(chunk.begin() + 16, chunk.begin() + 20), (Bytes{'I', 'F', 'X', 0}));
}

// Points in a member's userData come back from the saved movie with the coordinates the script gave them, fractions
// and all, whole ones still integers. Before, every coordinate came back rounded: point(1.5, -0.25) as point(2, 0).
TEST(WorldMember, PointsInItsUserDataKeepTheirFractions) {
  TestBundle bundle;
  bundle.author("a.vmov",
                "m = new(#quellarin3d)\n"
                "m.userData = [point(1.5, -0.25), [#at: point(-2.5, 1e6)], point(7, 8)]\n"
                "s = new(#script)\ns.scriptType = #movie\n"
                "s.scriptText = \"on startMovie\" & RETURN & \"put member(1).userData\" & RETURN & "
                "\"d = member(1).userData\" & RETURN & \"put ilk(d[3][1]), ilk(d[1][2])\" & "
                "RETURN & \"end\"");
  EXPECT_EQ(playedFirstFrames(bundle),
            "[point(1.5000, -0.2500), [#at: point(-2.5000, 1000000)], point(7, 8)]\n"
            "#integer #float");
}

// A symbol in a member's userData whose name is longer than the saved movie keeps, 255 bytes, comes back cut at a whole
// character: a symbol of 200 "ä" as the first 127, the same symbol wherever it stands, and the save says so once, with
// the 254 bytes it keeps, as it does for a symbol that it meets twice after 256 others, when it writes the name twice.
// Before, it said nothing of it; and then it said 255 bytes, and told of the symbol after the 256 others twice. A
// string comes back whole, however long: 20,000 "ä" (40,000 bytes) as 20,000. Before, a symbol was cut inside a
// character and ended in its first byte alone, a broken character that read as "Ã" (charToNum 195); and a string past
// 32,767 bytes came back cut there, its end lost, though the movie held all of it.
TEST(WorldMember, LongSymbolsComeBackCutAtAWholeCharacterAndLongStringsWhole) {
  std::string letters;
  for (int i = 0; i < 200; ++i) letters += "\xC3\xA4";
  TestBundle bundle;
  testing::internal::CaptureStderr();
  bundle.author("a.vmov",
                "s = \"\"\nrepeat with i = 1 to 100\n  put kLetters after s\nend repeat\n"
                "many = []\nrepeat with i = 1 to 256\n  many.add(symbol(\"s\" & i))\nend repeat\n"
                "many.add(symbol(kOther))\nmany.add(symbol(kOther))\n"
                "m = new(#quellarin3d)\nm.userData = [symbol(kLetters), [#at: symbol(kLetters)], s & \"end\", many]\n"
                "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                {{"kLetters", letters},
                 {"kOther", std::string(300, 'b')},
                 {"kMovieScript",
                  "on startMovie\nd = member(1).userData\nrepeat with t in [string(d[1]), d[3]]\n"
                  "  put length(t), charToNum(t.char[length(t)])\nend repeat\nput d[2].at = d[1]\nend"}});
  const std::string told = testing::internal::GetCapturedStderr();
  const auto said = [](const std::string& start, int kept, int of) {
    return fmt::format(
        "Saving member 1 of castLib 1: the symbol #{}... in its userData is cut to its first {} bytes of {}, the whole "
        "characters within the 255 bytes of the longest name the movie keeps",
        start, kept, of);
  };
  for (const std::string& each : {said(letters.substr(0, 40), 254, 400), said(std::string(40, 'b'), 255, 300)}) {
    EXPECT_NE(told.find(each), std::string::npos) << told;
    EXPECT_EQ(told.find(each), told.rfind(each));
  }
  EXPECT_EQ(playedFirstFrames(bundle), "127 228\n20003 100\n1");
}

// A member linked to a world file keeps only its link in the movie, and reads its world from the file when the movie
// opens.
TEST(WorldMember, ALinkedMemberReadsItsWorldFromItsFile) {
  TestBundle bundle;
  const std::string file = bundle / "box.w3d";
  const std::string movie = authorWithFirstFrame(
      bundle,
      "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\nb.savew3d(kFile)\n"
      "m = new(#quellarin3d)\nput [m.linked, m.pathName]\nm.pathName = kFile\nput [m.linked, "
      "m.pathName, m.model.count]\nm.preload = 0\nput m.preload\nb.erase()",
      "put member(3).linked, member(3).model.count", file);
  EXPECT_EQ(movie, "[0, \"\"]\n[1, \"" + file + "\", 1]\n0");

  // The movie keeps no world for the member, and the player hands it the file as it opens.
  const std::optional<MovieBuilder> built = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->cast().members.at(3).chunks.empty());
  EXPECT_EQ(playedFirstFrames(bundle), "1 1");
}

// A world file imported into a member is read into its world, which the movie then keeps as the member's media.
TEST(WorldMember, AnImportedWorldFileBecomesTheMembersWorld) {
  TestBundle bundle;
  const std::string movie =
      authorWithFirstFrame(bundle,
                           "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\n"
                           "b.savew3d(kFile)\nb.erase()\nimportFileInto member(5), kFile\n"
                           "put [member(5).type, member(5).linked, member(5).model.count, member(5).model(1).name]",
                           "put member(5).model.count", bundle / "box.w3d");
  EXPECT_EQ(movie, "[#quellarin3d, 0, 1, \"box\"]");
  std::filesystem::remove(bundle / "box.w3d");
  EXPECT_EQ(playedFirstFrames(bundle), "1");
}

// A world file imported into a member, or linked to it, keeps its first shader's texture and its own lighting: the
// member takes the world's settings, so its texture type #Default stands for that texture and it has no preset, and
// the directional light of its own goes. The movie plays the imported world so.
TEST(WorldMember, AnImportedOrLinkedWorldKeepsItsTextureAndItsLights) {
  TestBundle bundle;
  const std::string shown =
      "put [member(5).shader(1).texture, member(5).directionalPreset, member(5).light(\"UIDirectional\")]";
  const std::string movie = authorWithFirstFrame(
      bundle,
      "b = new(#quellarin3d)\nb.directionalPreset = #none\n"
      "b.shader(1).texture = b.newTexture(\"wood\", #fromImageObject, image(8, 8, 32))\nb.savew3d(kFile)\nb.erase()\n"
      "importFileInto member(5), kFile\n" +
          shown +
          "\nm = new(#quellarin3d)\nm.pathName = kFile\n"
          "put [m.shader(1).texture, m.textureType, m.directionalPreset, m.light(\"UIDirectional\")]\nm.erase()",
      shown, bundle / "wood.w3d");
  EXPECT_EQ(movie, "[texture(\"wood\"), #none, VOID]\n[texture(\"wood\"), #default, #none, VOID]");
  EXPECT_EQ(playedFirstFrames(bundle), "[texture(\"wood\"), #none, VOID]");
}

// A world whose first shader has no texture keeps it so: #Default then names no texture.
TEST(WorldMember, AnImportedWorldWhoseFirstShaderHasNoTextureKeepsItSo) {
  TempFolder folder;
  EXPECT_EQ(authored("b = new(#quellarin3d)\nb.shader(1).texture = VOID\nb.savew3d(kFile)\n"
                     "importFileInto member(5), kFile\nmember(5).textureType = #default\n"
                     "put member(5).shader(1).texture, member(5).textureType",
                     {{"kFile", folder / "bare.w3d"}}),
            "VOID #default");
}

// A file that is not a world file is refused before the member's world, read from a world file, is emptied.
TEST(WorldMember, RefusesToImportAFileThatIsNoWorldAndKeepsItsOwn) {
  TestBundle bundle;
  const std::string world = bundle / "box.w3d";
  const std::string notes = bundle / "notes.w3d";
  std::ofstream(notes) << "just some words, no world";
  AuthoringSession session;
  session.run(
      "b = new(#quellarin3d)\nb.newModel(\"box\", b.newModelResource(\"b\", #box))\nb.savew3d(kFile)\n"
      "importFileInto member(2), kFile",
      {{"kFile", world}});
  CZun3dAsset* asset = testing_world::memberAsset(session, 2);
  ASSERT_TRUE(asset);
  ASSERT_EQ(session.run("put member(2).model.count"), "1");
  const Ref<IZunPathName> path = newPathName();
  ASSERT_EQ(path->SetFromString(notes), kOk);
  EXPECT_EQ(asset->ImportFromFile(*path), kErrNoAgent);
  EXPECT_EQ(session.run("put member(2).model.count, member(2).model(1).name"), "1 \"box\"");
}

// A world file that does not import, being cut short, damaged or not there, is refused: importFileInto answers 0, the
// log names the file, and the member keeps the world that it had, made by scripts or read from a file.
TEST(WorldMember, AWorldFileThatDoesNotImportIsNamedAndTheMemberKeepsItsWorld) {
  TestBundle bundle;
  writeBoxWorldFiles(bundle, "boxes.w3d", "damaged.w3d");
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d, member 2)\nm.newModel(\"mine\", m.newModelResource(\"s\", #sphere))\n"
                        "put m.model.count"),
            "1");
  for (const char* file : {"cut.w3d", "damaged.w3d", "none.w3d"}) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(session.run("put member(2).importFileInto(kFile)", {{"kFile", bundle / file}}), "0");
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string named =
        bundle / file + (file[0] == 'n' ? ": the file for member 2 of castLib 1 was not found"
                                        : ": the file did not import into member 2 of castLib 1: it is damaged, cut "
                                          "short or of another kind than its member reads");
    EXPECT_NE(log.find(named + ", and the member is as it was"), log.npos) << log;
    EXPECT_EQ(session.run("put [member(2).type, member(2).model.count, member(2).model(1).name]"),
              "[#quellarin3d, 1, \"mine\"]");
  }
  // A world read from a file is kept as well.
  session.run("member(2).importFileInto(kFile)", {{"kFile", bundle / "boxes.w3d"}});
  session.run("member(2).importFileInto(kFile)", {{"kFile", bundle / "cut.w3d"}});
  EXPECT_EQ(session.run("put member(2).model.count, member(2).model(6).name"), "6 \"box6\"");
}

// A file that does not import into a member that a sprite shows leaves the stage as it was: the sprite shows the
// member's world, or its image, at every tick after the import failed, as before it.
TEST(WorldMember, AFailedImportLeavesTheMembersSpritesShowingIt) {
  TestBundle bundle;
  AuthoringSession session;
  session.run("b = new(#quellarin3d, member 9)\nb.newModel(\"box\", b.newModelResource(\"r\", #box))\nb.savew3d(kFile)",
              {{"kFile", bundle / "box.w3d"}});
  const std::string whole = bundle.read("box.w3d");
  bundle.write("cut.w3d", whole.substr(0, whole.size() / 2));
  // The world is a red box that fills its sprite; the bitmap is blue.
  const std::string frame = fmt::format(
      "global n\ron exitFrame\r  n = n + 1\r"
      "  if n = 1 then\r    w = member(1)\r    r = w.newModelResource(\"big\", #box)\r    r.width = 300\r"
      "    r.height = 300\r    r.length = 300\r    w.newModel(\"mine\", r)\r    w.shader(1).diffuse = rgb(255, 0, 0)\r"
      "  end if\r  go the frame\r"
      "  if n = 3 then member(1).importFileInto(\"{0}\")\r  if n = 5 then member(2).importFileInto(\"{0}\")\rend",
      bundle / "cut.w3d");
  ASSERT_EQ(bundle.author("a.vmov",
                          "w = new(#quellarin3d, member 1)\nart = image(100, 100, 32)\n"
                          "art.fill(art.rect, rgb(0, 0, 255))\nnew(#bitmap, member 2).image = art\n"
                          "f = new(#script, member 3)\nf.scriptType = #score\nf.scriptText = kFrame\n"
                          "beginRecording\nset the frameScript to f.number\nsprite(1).member = w\n"
                          "sprite(1).rect = rect(0, 0, 200, 150)\nsprite(2).member = member(2)\n"
                          "sprite(2).loc = point(300, 100)\nupdateFrame\nendRecording",
                          {{"kFrame", frame}}),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  const uint32_t world = player.pixel(50, 40);
  const uint32_t image = player.pixel(300, 100);
  ASSERT_NE(world, player.pixel(220, 20));
  ASSERT_EQ(image, 0x0000FFu);
  std::string output;
  for (int tick = 0; tick < 24; ++tick) {
    SCOPED_TRACE(tick);
    ASSERT_TRUE(player.tick());
    if (const std::string lines = player.output(); !lines.empty()) output += lines + "\n";
    EXPECT_EQ(player.pixel(50, 40), world);
    EXPECT_EQ(player.pixel(300, 100), image);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // Each import was refused, the log naming the file and the member, and the movie went on.
  EXPECT_EQ(output, "");
  for (int member : {1, 2}) {
    EXPECT_NE(
        log.find(fmt::format("{}: the file did not import into member {} of castLib 1", bundle / "cut.w3d", member)),
        log.npos)
        << log;
  }
}

// A linked member saving its whole world writes it to its file with the movie; the next save writes the file no more.
TEST(WorldMember, ALinkedMemberSavesItsWholeWorldToItsFile) {
  TestBundle bundle;
  const std::string file = bundle / "box.w3d";
  EXPECT_EQ(authorWithFirstFrame(bundle,
                                 "b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                                 "m = new(#quellarin3d)\nm.pathName = kFile\nm.newModel(\"ball\")\nm.saveWorld()",
                                 "put member(2).model.count, member(2).FileSaveMode", file),
            "");
  EXPECT_EQ(playedFirstFrames(bundle), "2 #saveOriginal");
}

// A file that may not be written is refused by a save of the world, savew3d or the movie's save of a linked world,
// as by the save of a movie, even when root runs the player, who could write it; the file stays as it was.
TEST(WorldMember, AWorldIsNotSavedOverAFileThatMayNotBeWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may write a file that its bits forbid";
  TestBundle bundle;
  const std::string file = bundle / "box.w3d";
  AuthoringSession session;
  ASSERT_EQ(session.run("b = new(#quellarin3d, member 1)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                        "m = new(#quellarin3d, member 2)\nm.pathName = kFile\nm.newModel(\"ball\")\nm.saveWorld()\n"
                        "c = new(#quellarin3d, member 3)\nc.newModel(\"cone\")",
                        {{"kFile", file}}),
            "");
  ASSERT_TRUE(session.save(bundle / "first.vmov"));
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const std::string before = bundle.read("box.w3d");
  testing::internal::CaptureStderr();
  session.run("member(3).savew3d(kFile)", {{"kFile", file}});
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(fmt::format("The world could not be saved to the file \"{}\"", file)), log.npos) << log;
  session.run("member(2).newModel(\"more\")\nmember(2).saveWorld()");
  EXPECT_FALSE(session.save(bundle / "second.vmov"));
  std::filesystem::permissions(bundle / "first.vmov", std::filesystem::perms::owner_read);
  EXPECT_FALSE(session.save(bundle / "first.vmov"));
  EXPECT_TRUE(bundle.read("box.w3d") == before);
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount()", {{"kFile", file}}), "2");
}

// A name that no world file can have is told as such, by savew3d and loadFile alike: none at all, or a folder's; the
// world stays as it was.
TEST(WorldMember, ASaveOrLoadOfNoFileNameOrAFolderSaysSo) {
  TestBundle bundle;
  const std::string folder = bundle / "levels";
  std::filesystem::create_directory(folder);
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"mine\")"), "");
  const struct {
    const char* call;
    std::string said;
  } cases[] = {{"m.savew3d(\"\")", "savew3d takes the name of a world file, and \"\" names none"},
               {"m.loadFile(\"\")", "loadFile takes the name of a world file, and \"\" names none"},
               {"m.loadFile(\"\", FALSE)", "loadFile takes the name of a world file, and \"\" names none"},
               {"m.savew3d(kFolder)", "The world could not be saved to \"" + folder + "\", since that is a folder"},
               {"m.loadFile(kFolder)", "\"" + folder + "\" is a folder, not a world file"}};
  for (const auto& [call, said] : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(session.run(std::string("m = member(1)\n") + call, {{"kFolder", folder}}), "error 121") << call;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(said), log.npos) << log;
    EXPECT_EQ(session.run("put member(1).modelCount(), member(1).model(1).name"), "1 \"mine\"") << call;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// In a projector, savew3d without a file writes a linked member's world to the member's own file.
TEST(WorldMember, ALinkedMemberSavesItsWorldToItsOwnFileInAProjector) {
  TestBundle bundle;
  const std::string file = bundle / "box.w3d";
  EXPECT_EQ(authorWithFirstFrame(bundle,
                                 "b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                                 "m = new(#quellarin3d)\nm.pathName = kFile\nm.savew3d()",
                                 "member(2).newModel(\"ball\")\nmember(2).savew3d()", file),
            "");
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount()", {{"kFile", file}}), "1");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount()", {{"kFile", file}}), "2");
}

// A linked member whose file cannot be written fails the movie's save, which then leaves the movie file as it was,
// and the author is told of which member and file; the member still saves its whole world, so a later save writes
// the file once it can.
TEST(WorldMember, AFailedWriteOfTheLinkedFileFailsTheMovieSave) {
  TestBundle bundle;
  const std::filesystem::path folder = bundle / "worlds";
  std::filesystem::create_directory(folder);
  const std::string file = (folder / "box.w3d").string();
  AuthoringSession session;
  EXPECT_EQ(session.run("b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                        "m = new(#quellarin3d)\nm.pathName = kFile\nm.newModel(\"ball\")\nm.saveWorld()",
                        {{"kFile", file}}),
            "");
  std::filesystem::remove_all(folder);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(session.save(bundle / "a.vmov"));
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("Saving the world of member 1 of castLib 1 to its file \"" + file +
                                                  "\": it is not saved, since the file could not be "
                                                  "stored on the disk"),
      std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bundle / "a.vmov"));
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveAll");

  std::filesystem::create_directory(folder);
  EXPECT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveOriginal");
}

// A movie save writes the movie's file and a linked member's world together: when either cannot be written, the
// movie into a folder that is not there or the world's own file, neither file changes and the world is still to be
// saved whole. A draft that a save cut short left beside either file goes at their next save, and nothing else does.
TEST(WorldMember, AMovieSaveWritesItsLinkedWorldOnlyWithTheMovie) {
  TestBundle bundle;
  const std::string file = bundle / "box.w3d";
  AuthoringSession session;
  ASSERT_EQ(session.run("b = new(#quellarin3d)\nb.newModel(\"box\")\nb.savew3d(kFile)\nb.erase()\n"
                        "m = new(#quellarin3d)\nm.pathName = kFile",
                        {{"kFile", file}}),
            "");
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  ASSERT_EQ(session.run("member(1).newModel(\"ball\")\nmember(1).saveWorld()"), "");
  const std::string world = bundle.read("box.w3d"), movie = bundle.read("a.vmov");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(bundle.path())) {
      found.push_back(entry.path().filename());
    }
    std::ranges::sort(found);
    return found;
  };
  const std::pair<std::string, std::function<void()>> failures[] = {
      {"nowhere/a.vmov", [] {}},
      {"a.vmov", [] { file_FailNextSave(SaveStep::Write); }},
  };
  for (const auto& [target, breakNextSave] : failures) {
    SCOPED_TRACE(target);
    breakNextSave();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session.save(bundle / target));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bundle.read("box.w3d"), world);
    EXPECT_EQ(bundle.read("a.vmov"), movie);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.vmov", "box.w3d"}));
    EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveAll");
  }

  for (const char* left : {"a.vmov.ruvi-draft", "box.w3d.ruvi-draft", "temp0000.tmp", "c.vmov.ruvi-draft"}) {
    bundle.write(left, "cut short");
  }
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(names(), (std::vector<std::string>{"a.vmov", "box.w3d", "c.vmov.ruvi-draft", "temp0000.tmp"}));
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount()", {{"kFile", file}}), "2");
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveOriginal");
}

// A world kept in the movie's own file stays to be saved whole while a save cannot write that file, at any step: the
// next save that can keeps what scripts made, and the movie plays it.
TEST(WorldMember, AFailedMovieSaveLeavesItsWorldToBeSavedWhole) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  AuthoringSession session;
  ASSERT_EQ(session.run("m = new(#quellarin3d)\nm.newModel(\"ball\")\nm.saveWorld()\n"
                        "s = new(#script)\ns.scriptType = #movie\n"
                        "s.scriptText = \"on startMovie\" & RETURN & \"put member(1).model.count\" & RETURN & \"end\""),
            "");
  for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    file_FailNextSave(step);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session.save(bundle / "a.vmov"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveAll");
  }
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveOriginal");
  EXPECT_EQ(playedFirstFrames(bundle), "1");
}

// A movie and its linked world whose names are as long as a file name may be are saved, through drafts that leave
// nothing behind, and the world loads back.
TEST(WorldMember, FilesOfTheLongestNamesAreSaved) {
  TestBundle bundle;
  const std::string world = std::string(251, 'w') + ".w3d", movie = std::string(250, 'm') + ".vmov";
  AuthoringSession session;
  ASSERT_EQ(session.run("w = new(#quellarin3d)\nw.newModel(\"a\")\nw.savew3d(kFile)\n"
                        "m = new(#quellarin3d)\nm.pathName = kFile\nm.newModel(\"b\")\nm.saveWorld()",
                        {{"kFile", bundle / world}}),
            "");
  ASSERT_TRUE(session.save(bundle / movie));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(bundle.path())) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{movie, world}));
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount()", {{"kFile", bundle / world}}), "2");
}

// saveWorld asks the next save for the whole world; the save leaves the world saving as it was loaded again.
TEST(WorldMember, SavingTheMovieEndsASaveOfTheWholeWorld) {
  TestBundle bundle;
  AuthoringSession session;
  EXPECT_EQ(session.run("m = new(#quellarin3d)\nm.saveWorld()\nput m.FileSaveMode"), "#saveAll");
  ASSERT_TRUE(session.save(bundle / "a.vmov"));
  EXPECT_EQ(session.run("put member(1).FileSaveMode"), "#saveOriginal");
}

// A played movie whose sprite's world came from a script's loadFile saves itself and then that world: the saved movie
// holds the member's media as it read it, and that media reads as unchanged once saved, but the world on the stage
// stays the file's, with its box lit by its directional light, and so does the world file written after.
TEST(WorldMember, AWorldThatLoadFileGaveStaysOnTheStageAfterTheMovieIsSaved) {
  TestBundle bundle;
  const BehaviourSprite sprite{.setUp =
                                   "b = new(#quellarin3d)\n"
                                   "b.newModel(\"box\", b.newModelResource(\"r\", #box))\n"
                                   "b.savew3d(\"box.w3d\")\n"
                                   "b.erase()\n",
                               .frameScript = kLoopOnFrame};
  ASSERT_EQ(authorWorldBehaviour(bundle,
                                 "property frames\n"
                                 "on beginSprite me\n"
                                 "  frames = 0\n"
                                 "  sprite(1).member.loadFile(the moviePath & \"box.w3d\")\n"
                                 "end\n"
                                 "on exitFrame me\n"
                                 "  frames = frames + 1\n"
                                 "  w = sprite(1).member\n"
                                 "  if frames = 2 then\n"
                                 "    saveMovie(the moviePath & \"saved.vmov\")\n"
                                 "    w.savew3d(the moviePath & \"again.w3d\")\n"
                                 "    put w.modelCount(), w.lightCount()\n"
                                 "  end if\n"
                                 "end\n",
                                 sprite),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(10));
  EXPECT_EQ(player.output(), "1 2");
  // A square of the box's checked front, lit, where an unlit box shows black.
  const uint32_t shown = player.pixel(190, 165);
  EXPECT_GT(shown >> 16, 0x80u) << std::hex << shown;
  EXPECT_EQ(authored("n = new(#quellarin3d)\nn.loadFile(kFile)\nput n.modelCount(), n.lightCount()",
                     {{"kFile", bundle / "again.w3d"}}),
            "1 2");
}

// A world that the member's own preset lit, then replaced by a file or emptied by resetWorld, holds no light of the
// member's making: the file's directional light stays when the camera is moved, which gives the preset, none since,
// to the world again, and a revert takes back no preset of the world that is gone. The box stays lit.
TEST(WorldMember, AWorldThatAFileOrAResetReplacedKeepsItsOwnDirectionalLight) {
  const struct {
    const char* what;
    std::string steps;
  } cases[] = {
      {"replaced by the file", "  w.loadFile(the moviePath & \"box.w3d\")\n  w.cameraPosition = vector(0, 0, 250)\n"},
      {"reset, then joined by the file",
       "  w.resetWorld()\n  w.loadFile(the moviePath & \"box.w3d\", FALSE)\n  w.cameraPosition = vector(0, 0, 250)\n"},
      {"replaced by the file, then reverted",
       "  w.loadFile(the moviePath & \"box.w3d\")\n  w.revertToWorldDefaults()\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBundle bundle;
    // The member's world has no directional light until its preset makes one at play.
    const BehaviourSprite sprite{.setUp =
                                     "b = new(#quellarin3d)\n"
                                     "b.newModel(\"box\", b.newModelResource(\"r\", #box))\n"
                                     "b.savew3d(\"box.w3d\")\n"
                                     "b.erase()\n"
                                     "m.directionalPreset = #none\n",
                                 .frameScript = kLoopOnFrame};
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  put w.lightCount()\n"
                                   "  w.directionalPreset = #topLeft\n"
                                   "  put w.light(\"UIDirectional\")\n" +
                                       c.steps +
                                       "  put w.lightCount(), w.light(\"UIDirectional\"), w.directionalPreset\n"
                                       "end\n",
                                   sprite),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(4));
    EXPECT_EQ(player.output(), "1\nlight(\"UIDirectional\")\n2 light(\"UIDirectional\") #none");
    // A square of the box's checked front, lit, where an unlit box shows black.
    const uint32_t shown = player.pixel(190, 165);
    EXPECT_GT(shown >> 16, 0x80u) << std::hex << shown;
  }
}

// The texture that #Default gives the first shader is, once a file has replaced the world or resetWorld has emptied
// it, the one that the first shader of that world wears, and not that of the world before, whose name the file may
// hold for another texture.
TEST(WorldMember, TheDefaultTextureOfAWorldThatAFileReplacedIsItsOwn) {
  const struct {
    const char* what;
    std::string steps, worn;
  } cases[] = {
      {"replaced by the file", "  w.loadFile(the moviePath & \"other.w3d\")\n", "texture(\"DefaultTexture\")"},
      {"reset", "  w.resetWorld()\n", "texture(\"wood\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBundle bundle;
    const BehaviourSprite sprite{.setUp =
                                     "b = new(#quellarin3d)\n"
                                     "b.newTexture(\"wood\")\n"
                                     "b.savew3d(\"other.w3d\")\n"
                                     "b.erase()\n"
                                     "m.shader(1).texture = m.newTexture(\"wood\")\n"
                                     "m.saveWorld()\n"};
    ASSERT_EQ(authorWorldBehaviour(bundle,
                                   "on beginSprite me\n"
                                   "  w = sprite(1).member\n"
                                   "  put w.shader(1).texture\n" +
                                       c.steps +
                                       "  w.textureType = #none\n"
                                       "  w.textureType = #Default\n"
                                       "  put w.shader(1).texture\n"
                                       "end\n",
                                   sprite),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    EXPECT_EQ(player.output(), "texture(\"wood\")\n" + c.worn);
  }
}

TEST(WorldMember, LinksOnlyToFilesThatAreThere) {
  expectAuthored({
      {"m = new(#quellarin3d);m.pathName = \"/nowhere/at/all.w3d\"", "error 122"},
      {"m = new(#quellarin3d);m.pathName = \"\";put [m.linked, m.pathName]", "[0, \"\"]"},
      {"m = new(#quellarin3d);m.linked = 1", "error 121"},
      {"m = new(#quellarin3d);m.linked = 0;put m.linked", "0"},
  });
}

// Scripts reach a world that is still arriving only once it has loaded far enough: the whole world for a member kept
// in the movie, which always preloads, at least its first objects for a linked one that does not. Both keep their
// preload setting through the import.
TEST(WorldMember, ScriptsReachAnArrivingWorldOnlyOnceItHasLoadedFarEnough) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "kept in the movie");
    TestBundle bundle;
    const std::string file = bundle / "boxes.w3d";
    EXPECT_EQ(bundle.author("world.vmov",
                            boxesMovie("if kLinked = \"1\" then\n"
                                       "  m.pathName = kFile\n"
                                       "  m.preload = 0\n"
                                       "end if\n") +
                                "put m.preload",
                            {{"kFile", file}, {"kLinked", linked ? "1" : "0"}}),
              linked ? "0" : "1");
    const std::optional<Bytes> bytes = file_ReadAll(path_FromText(file));
    ASSERT_TRUE(bytes);
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(2));
    MovieContext& movie = *player.engine().player().context;
    MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
    ASSERT_TRUE(member);
    auto* asset = dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get());
    ASSERT_TRUE(asset);

    const auto stream = makeRef<ArrivingStream>(*bytes);
    stream->arrived = bytes->size() / 2;
    ASSERT_EQ(asset->ImportFromStream(*stream), kOk);
    const auto stateAndModels = [&] {
      ScriptValue state, preload;
      EXPECT_EQ(asset->GetProp(sym_NameStoreFind("state"), state), kOk);
      EXPECT_EQ(asset->GetProp(sym_NameStoreFind("preload"), preload), kOk);
      EXPECT_EQ(preload.integer(), int64_t{!linked});
      int32_t count = -1;
      const ZunResult counted = asset->CountElements(sym_NameStoreFind("model"), count);
      return std::tuple{state.integer(), counted, count};
    };
    ASSERT_TRUE(player.tick(4));
    EXPECT_EQ(stateAndModels(), std::tuple(int64_t{1}, kErrWorldNotReady, 0));
    stream->arrived = bytes->size();
    ASSERT_TRUE(player.tick(4));
    EXPECT_EQ(stateAndModels(), std::tuple(int64_t{4}, kOk, 6));
  }
}

// A movie whose first member is an empty 3D member, looping on its frame, beside a world file of six boxes.
struct BoxesBeside {
  BoxesBeside() {
    EXPECT_EQ(bundle.author("world.vmov", boxesMovie(), {{"kFile", file}}), "");
    bytes = file_ReadAll(path_FromText(file)).value_or(Bytes{});
    player.emplace(bundle);
    EXPECT_TRUE(player->tick(2));
    MovieContext& movie = *player->engine().player().context;
    MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
    asset = member ? dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get()) : nullptr;
  }

  int32_t state() {
    ScriptValue value;
    EXPECT_EQ(asset->GetProp(sym_NameStoreFind("state"), value), kOk);
    return static_cast<int32_t>(value.integer());
  }
  std::pair<ZunResult, int32_t> models() {
    int32_t count = -1;
    const ZunResult result = asset->CountElements(sym_NameStoreFind("model"), count);
    return {result, count};
  }
  ZunResult loadFile() {
    const ScriptValue args[] = {ScriptValue(), ScriptValue(file)};
    ZunMmCallInfo load{.method = sym_NameStoreFind("loadFile"), .args = args};
    return asset->CallFunction(load);
  }

  TestBundle bundle;
  const std::string file = bundle / "boxes.w3d";
  Bytes bytes;
  std::optional<HeadlessPlayer> player;
  CZun3dAsset* asset = nullptr;
};

// A world whose load failed is out of scripts' reach, all but its loadFile: a script may still read a whole world file
// into it.
TEST(WorldMember, AWorldWhoseLoadFailedTakesAWorldFileStill) {
  BoxesBeside movie;
  ASSERT_TRUE(movie.asset);
  const auto cut = makeRef<ArrivingStream>(Bytes(movie.bytes.begin(), movie.bytes.begin() + movie.bytes.size() / 2));
  cut->arrived = movie.bytes.size() / 2;
  (void)movie.asset->ImportFromStream(*cut);
  ASSERT_TRUE(movie.player->tick(4));
  EXPECT_EQ(movie.state(), -1);
  EXPECT_EQ(movie.models(), std::pair(kErrWorldNotReady, 0));
  EXPECT_EQ(movie.loadFile(), kOk);
  EXPECT_EQ(movie.models(), std::pair(kOk, 6));
}

// A world that a script's loadFile filled and that is then read anew from a stream is the stream's: scripts wait for
// it to arrive, and once it has, the sprite's and the player's news set its clock again.
TEST(WorldMember, AWorldReadAnewAfterALoadFileIsTheNewReadsOnceMore) {
  BoxesBeside movie;
  ASSERT_TRUE(movie.asset);
  ASSERT_EQ(movie.loadFile(), kOk);
  const auto stream = makeRef<ArrivingStream>(movie.bytes);
  stream->arrived = movie.bytes.size() / 2;
  ASSERT_EQ(movie.asset->ImportFromStream(*stream), kOk);
  ASSERT_TRUE(movie.player->tick(4));
  EXPECT_EQ(movie.models(), std::pair(kErrWorldNotReady, 0));
  stream->arrived = movie.bytes.size();
  ASSERT_TRUE(movie.player->tick(4));
  EXPECT_EQ(movie.state(), 4);
  EXPECT_EQ(movie.models(), std::pair(kOk, 6));
  EXPECT_FALSE(movie.asset->loadPending());
}

// A purge while the world still arrives ends the load: nothing is pending, the stream is let go, and scripts reach the
// member's own media again.
TEST(WorldMember, APurgeDuringALoadEndsIt) {
  BoxesBeside movie;
  ASSERT_TRUE(movie.asset);
  const auto stream = makeRef<ArrivingStream>(movie.bytes);
  stream->arrived = movie.bytes.size() / 2;
  ASSERT_EQ(movie.asset->ImportFromStream(*stream), kOk);
  ASSERT_TRUE(movie.player->tick(2));
  ASSERT_TRUE(movie.asset->loadPending());
  EXPECT_EQ(movie.asset->FreeMedia(), kOk);
  EXPECT_FALSE(movie.asset->loadPending());
  stream->arrived = movie.bytes.size();
  ASSERT_TRUE(movie.player->tick(4));
  EXPECT_FALSE(movie.asset->loadPending());
  EXPECT_EQ(movie.models().first, kOk);
}

}  // namespace
}  // namespace ruvi
