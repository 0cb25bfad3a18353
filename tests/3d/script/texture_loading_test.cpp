// Textures that take their images from scripts: image objects and cast members sized to powers of two, cube maps
// face by face, and compressed PVR files, each checked before the texture changes.
#include <gtest/gtest.h>

#include "3d/base/blocks/block_types.h"
#include "3d/script/renderer/renderer_services.h"
#include "3d/worldfile/hand_laid_world.h"
#include "support/authored_cases.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

TEST(TextureLoading, ImageObjectsRoundTheirSizesToPowersOfTwo) {
  // The nearest power of two, a tie going down: 100 gives 128, 60 64, 96 64, 12 8.
  expectAuthored({
      {"m = new(#quellarin3d);t = m.newTexture(\"a\", #fromImageObject, image(100, 60, 32));"
       "put [t.type, t.width, t.height]",
       "[#fromImageObject, 128, 64]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"a\", #fromImageObject, image(96, 96, 32));put [t.width, t.height]",
       "[64, 64]"},
      // An image of fewer bits is copied into 32 first.
      {"m = new(#quellarin3d);t = m.newTexture(\"a\", #fromImageObject, image(48, 12, 16));put [t.width, t.height]",
       "[32, 8]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"a\");t.image = image(20, 20, 24);put [t.type, t.width, t.height]",
       "[#fromImageObject, 16, 16]"},
  });
}

TEST(TextureLoading, CastMembersGiveTheirImages) {
  const std::string bitmap = "m = new(#quellarin3d);b = new(#bitmap);b.image = image(100, 60, 32);";
  expectAuthored({
      {bitmap + "t = m.newTexture(\"a\", #fromCastMember, b);put [t.type, t.width, t.height, t.member = b]",
       "[#fromCastMember, 128, 64, 1]"},
      {bitmap + "t = m.newTexture(\"a\");t.member = b;put [t.type, t.width, t.member = b]",
       "[#fromCastMember, 128, 1]"},
      {bitmap + "t = m.newTexture(\"a\");t.member = 5", "error 16"},
      {bitmap + "t = m.newTexture(\"a\", #fromCastMember, VOID)", "error 121"},
      // A member without an image gives none, and the texture keeps no member.
      {bitmap + "s = new(#script);t = m.newTexture(\"a\");t.member = s", "error 55"},
      // Cube faces are members or image objects.
      {bitmap + "b.image = image(16, 16, 32);i = image(16, 16, 32);"
                "t = m.newTexture(\"c\", #cubemapTexture, 16, b, i, b, i, b, i);put [t.type, t.width]",
       "[#cubemapTexture, 16]"},
  });
}

TEST(TextureLoading, RefusedImagesChangeNothing) {
  expectAuthored({
      // What is no image is refused before the texture changes.
      {"m = new(#quellarin3d);t = m.newTexture(\"a\");t.image = 5", "error 19"},
      {"m = new(#quellarin3d);t = m.newTexture(\"a\");t.image = VOID", "error 121"},
      // A texture whose image cannot be had is not made.
      {"m = new(#quellarin3d);n = m.textureCount();put m.newTexture(\"a\", #fromImageObject, VOID)", "error 121"},
      {"m = new(#quellarin3d);m.newTexture(\"a\", #fromImageObject)", "error 25"},
      {"m = new(#quellarin3d);m.newTexture(\"a\", #fromNowhere, 1)", "error 11"},
  });
}

TEST(TextureLoading, CubeMapsTakeSquareFacesOfTheirEdge) {
  const std::string faces = "i = image(16, 16, 32);";
  expectAuthored({
      {"m = new(#quellarin3d);" + faces +
           "t = m.newTexture(\"c\", #cubemapTexture, 16, i, i, i, i, i, i);put [t.type, t.width, t.height]",
       "[#cubemapTexture, 16, 16]"},
      {"m = new(#quellarin3d);" + faces +
           "t = m.newTexture(\"r\", #cubemapRenderTexture, 16, i, i, i, i, i, i);put t.type",
       "#cubemapRenderTexture"},
      {"m = new(#quellarin3d);" + faces + "m.newTexture(\"c\", #cubemapTexture, 16, i, i, i, i, i)", "error 25"},
      // A face of another size is refused, and the texture goes again.
      {"m = new(#quellarin3d);" + faces + "m.newTexture(\"c\", #cubemapTexture, 16, i, i, i, i, i, image(8, 8, 32))",
       "error 121"},
  });
}

// A PVR file: a 52-byte header, then one level of `side` by 8 pixels (8 by 8 at 4 bits is 32 bytes).
std::string pvrFile(uint32_t format, uint32_t dataLength, size_t levelBytes, uint32_t side = 8) {
  std::string file(52, '\0');
  const auto put = [&](size_t at, uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) file[at + byte] = static_cast<char>(value >> (8 * byte));
  };
  put(0, 52);
  put(4, 8);
  put(8, side);
  put(16, format);
  put(20, dataLength);
  put(44, 0x21525650);
  file.append(levelBytes, '\x55');
  return file;
}

TEST(TextureLoading, PVRFilesGiveTheirSizeAndOthersAreRefused) {
  TempFolder folder;
  const ScriptTexts texts = {
      {"kPvr", folder.write("a.pvr", pvrFile(0x19, 32, 32))},
      {"kShort", folder.write("short.pvr", pvrFile(0x19, 4096, 8))},
      {"kOther", folder.write("b.pvr", std::string(80, 'x'))},
      {"kFormat", folder.write("c.pvr", pvrFile(0x11, 32, 32))},
      {"kOdd", folder.write("odd.pvr", pvrFile(0x19, 48, 48, 12))},
  };
  const std::pair<std::string, std::string> cases[] = {
      {"m = new(#quellarin3d);t = m.newTexture(\"p\", #pvrTexture, kPvr);put [t.type, t.width, t.height]",
       "[#pvrTexture, 8, 8]"},
      // A header that claims more than the file holds loads no level beyond it, and the size still comes with it.
      {"m = new(#quellarin3d);t = m.newTexture(\"p\", #pvrTexture, kShort);put [t.type, t.width]", "[#pvrTexture, 8]"},
      // What is not PVR data is said to be so, and the texture is not made.
      {"m = new(#quellarin3d);n = m.textureCount();m.newTexture(\"p\", #pvrTexture, kOther)", "error 97"},
      {"m = new(#quellarin3d);m.newTexture(\"p\", #pvrTexture, kFormat)", "error 97"},
      // Nor has compressed data a picture at sides other than powers of two: the texture is not made either.
      {"m = new(#quellarin3d);n = m.textureCount();m.newTexture(\"p\", #pvrTexture, kOdd)", "error 121"},
      {"m = new(#quellarin3d);m.newTexture(\"p\", #pvrTexture, VOID)", "error 121"},
      {"m = new(#quellarin3d);m.newTexture(\"p\", #pvrTexture, kPvr, 1)", "error 25"},
      // Script text is no PVR data: the texture keeps its image, and its image and member are its own.
      {"m = new(#quellarin3d);t = m.newTexture(\"p\", #pvrTexture, kPvr);t.pvrTexture = \"PVR!\";"
       "t.image = image(4, 4, 32);put [t.width, t.type]",
       "[8, #pvrTexture]"},
      {"m = new(#quellarin3d);t = m.newTexture(\"p\");t.pvrTexture = \"x\"", "error 116"},
  };
  for (const auto& [statements, output] : cases) {
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), texts), "\n", " | "), output) << statements;
  }
}

// Shows the texture `r` of the world `n` flat on a plane facing the camera in white ambient light alone, and puts the
// colour at the centre of the world's image.
const std::string kShownFlat =
    "n.directionalPreset = #none;n.newLight(\"white\", #ambient);n.light(\"white\").color = rgb(255, 255, 255);"
    "s = n.newShader(\"flat\", #standard);s.ambient = rgb(255, 255, 255);s.diffuse = rgb(0, 0, 0);"
    "s.specular = rgb(0, 0, 0);s.texture = r;p = n.newModel(\"p\", n.newModelResource(\"q\", #plane));"
    "p.shaderList = s;i = n.image;put i.getPixel(i.width / 2, i.height / 2)";

// A world whose texture took its image from a script saves and reads back with that image, its colours and its size.
TEST(TextureLoading, ImagesGivenByScriptsTravelWithTheirWorldsFile) {
  TempFolder folder;
  const ScriptTexts texts = {{"kFile", folder / "tiles.w3d"}};
  const std::string statements =
      "m = new(#quellarin3d);i = image(32, 16, 32);i.fill(rect(0, 0, 32, 16), rgb(136, 40, 10));"
      "t = m.newTexture(\"tiles\", #fromImageObject, i);put m.savew3d(kFile);"
      "n = new(#quellarin3d);n.loadFile(kFile);r = n.texture(\"tiles\");put [r.width, r.height];"
      // Shown flat on a plane facing the camera in white ambient light alone, the texture gives its own colour as
      // the default 5:5:5:1 format keeps it: 16, 4 and 1 of 31 steps, which both rasterisers widen to the same bytes.
      + kShownFlat;
  EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), texts), "\n", " | "),
            "VOID | [32, 16] | rgb(132, 33, 8)");
}

// A texture read beside one of its name takes a longer name, and its picture comes with it whole: shown as above, the
// renamed texture gives the file's colour and size, and the world's own texture keeps its own.
TEST(TextureLoading, ATextureRenamedAsItIsReadKeepsItsImage) {
  TempFolder folder;
  const ScriptTexts texts = {{"kFile", folder / "tiles.w3d"}};
  const std::string statements =
      "m = new(#quellarin3d);i = image(32, 16, 32);i.fill(rect(0, 0, 32, 16), rgb(136, 40, 10));"
      "m.newTexture(\"tiles\", #fromImageObject, i);m.savew3d(kFile);"
      "n = new(#quellarin3d);g = image(8, 8, 32);g.fill(rect(0, 0, 8, 8), rgb(20, 200, 60));"
      "n.newTexture(\"Tiles\", #fromImageObject, g);n.loadFile(kFile, FALSE, TRUE);r = n.texture(n.textureCount());"
      "put [r.name, r.width, r.height];" +
      kShownFlat + ";s.texture = n.texture(\"tiles\");i = n.image;put i.getPixel(i.width / 2, i.height / 2)";
  EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), texts), "\n", " | "),
            "[\"tiles-copy1\", 32, 16] | rgb(132, 33, 8) | rgb(16, 198, 57)");
}

// A picture that a file brings for a texture the world holds already is taken at its own size, by a join as by a
// load: a row of red, green, blue and white, four by one, over a texture of two by two. Shown across a plane as wide as
// the view, its first and last quarters keep their colours; before, the join squeezed the row into the old
// two by two and the quarters showed their neighbours' averages.
TEST(TextureLoading, AJoinedPictureKeepsItsOwnSize) {
  HandLaidPayload declaration, pixels, options;
  // name, kind, width, height, image type; name, raw colour, width, height, then each pixel's red, green, blue
  declaration.text("tiles").u8(7).u32(4).u32(1).u8(3);
  pixels.text("tiles").u8(4).u32(4).u32(1);
  for (const uint8_t channel : {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}) pixels.u8(channel);
  // name, render format, mip mode, magnification, image flag: nearest pixels, no mipmaps
  options.text("tiles").u8(0).u8(0).u8(0).u8(1);
  TempFolder folder;
  const std::string file = folder.write("row.w3d", HandLaidWorld()
                                                       .block(block::kTextureDeclaration, declaration)
                                                       .block(block::kTextureImage, pixels)
                                                       .block(block::kTextureOptions, options)
                                                       .bytes());
  for (const char* load : {"n.loadFile(kFile)", "n.loadFile(kFile, FALSE)"}) {
    const std::string statements =
        "n = new(#quellarin3d);g = image(2, 2, 32);g.fill(rect(0, 0, 2, 2), rgb(20, 200, 60));"
        "r = n.newTexture(\"tiles\", #fromImageObject, g);put r.width;" +
        std::string(load) +
        ";r = n.texture(\"tiles\");put [r.width, r.height];n.directionalPreset = #none;"
        "s = n.newShader(\"flat\", #standard);s.ambient = rgb(0, 0, 0);s.diffuse = rgb(0, 0, 0);s.texture = r;"
        "s.emissive = rgb(255, 255, 255);s.specular = rgb(0, 0, 0);p = n.newModel(\"p\", n.newModelResource(\"q\", "
        "#plane));"
        "p.shaderList = s;p.resource.width = 120;i = n.image;put [i.getPixel(i.width / 8, i.height / 2), "
        "i.getPixel(i.width * 7 / 8, i.height / 2), r.width, r.height]";
    EXPECT_EQ(replacingAll(authored(replacingAll(statements, ";", "\n"), {{"kFile", file}}), "\n", " | "),
              "2 | [4, 1] | [rgb(255, 0, 0), rgb(255, 255, 255), 4, 1]")
        << load;
  }
  // A render texture has the size that its script gave it, which a joined file naming it leaves as it was.
  EXPECT_EQ(authored("n = new(#quellarin3d)\nr = n.newTexture(\"tiles\", #renderTexture, 32, 32)\n"
                     "n.loadFile(kFile, FALSE)\nput [r.width, r.height]",
                     {{"kFile", file}}),
            "[32, 32]");
}

// Every pixel of an image reaches the texture in its place: the world file carries the image raw, rows from the
// bottom up, red, green and blue. A width of 21 takes each way a row is packed: sixteen pixels a step, four, one.
TEST(TextureLoading, EveryPixelOfAnImageReachesTheTexture) {
  TempFolder folder;
  const ScriptTexts texts = {{"kFile", folder / "pixels.w3d"}};
  const std::string statements =
      "m = new(#quellarin3d);i = image(21, 3, 32);"
      "repeat with y = 0 to 2;repeat with x = 0 to 20;i.setPixel(x, y, rgb(10 * x + 1, 7 * y + 50, x * y + 3));"
      "end repeat;end repeat;m.newTexture(\"t\", #fromImageObject, i);put m.savew3d(kFile)";
  ASSERT_EQ(authored(replacingAll(statements, ";", "\n"), texts), "VOID");
  std::string expected;
  for (int y = 2; y >= 0; --y) {
    for (int x = 0; x < 21; ++x) expected += {char(10 * x + 1), char(7 * y + 50), char(x * y + 3)};
  }
  EXPECT_NE(folder.read("pixels.w3d").find(expected), std::string::npos);
}

// The world's image draws textures that set no format of their own in the renderer services' format, those drawn
// already too once a script changes it, and one that sets its own in that: 136, 40 and 10 keep 16, 4 and 1 of 31
// steps in 5:5:5:1, 8, 2 and 0 of 15 in 4:4:4:4, and stay as they are in eight bits.
TEST(TextureLoading, TheWorldsImageTakesTheTextureFormatScriptsChoose) {
  RendererSettings& settings = rendererSettings();
  const RendererSettings kept = settings;
  // The formats are those of the renderer of a stage that the player shows.
  settings = RendererSettings{};
  const std::string statements =
      "n = new(#quellarin3d);i = image(32, 16, 32);i.fill(rect(0, 0, 32, 16), rgb(136, 40, 10));"
      "r = n.newTexture(\"tiles\", #fromImageObject, i);" +
      kShownFlat +
      ";getRendererServices().textureRenderFormat = #rgba4444;i = n.image;put i.getPixel(i.width / 2, i.height / 2);"
      "r.renderFormat = #rgba8888;i = n.image;put i.getPixel(i.width / 2, i.height / 2)";
  TestBundle bundle;
  bundle.author("formats.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                {{"kScript", "on startMovie\n" + replacingAll(statements, ";", "\n") + "\nend\n"}});
  HeadlessPlayer player(bundle);
  EXPECT_EQ(replacingAll(player.output(), "\n", " | "), "rgb(132, 33, 8) | rgb(136, 34, 0) | rgb(136, 40, 10)");
  settings = kept;
}

}  // namespace
}  // namespace ruvi
