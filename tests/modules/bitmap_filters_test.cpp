#include <fmt/core.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/headless_player.h"
#include "support/recorded_frames.h"

namespace ruvi {
namespace {

struct ScriptCase {
  std::string statements;
  std::string output;
};

void expectOutputs(std::initializer_list<ScriptCase> cases) {
  for (const ScriptCase& each : cases) EXPECT_EQ(authored(each.statements), each.output) << each.statements;
}

// A 16 x 16 transparent image with an opaque red square from (4, 4) to (12, 12).
const std::string kSquare = "img = image(16, 16, 32, 8)\nimg.setAlpha(0)\nimg.fill(4, 4, 12, 12, rgb(255, 0, 0))\n";

std::string pixelsAfter(const std::string& filter, const std::string& points) {
  return authored(kSquare + "f = filter(" + filter + ")\nimg.applyFilter(f)\nput " + points);
}

// A 20 x 20 bitmap in one colour, made as member 1.
std::string squareMember(std::string_view color) {
  return "art = image(20, 20, 32)\nart.fill(art.rect, " + std::string(color) + ")\nnew(#bitmap).image = art\n";
}

// Authoring that gives the movie the script kMovie and opens a recording of four frames, in each of which sprite 1
// shows a black square; what follows runs in each frame, up to the end of the repeat and of the recording.
std::string recordingFourFramesOfASquare() {
  return squareMember("rgb(0, 0, 0)") + R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    beginRecording
    repeat with frame = 1 to 4
      sprite(1).member = member(1)
)";
}

// A movie of one frame whose sprite 1 shows member 1, which `member` makes, centred at (40, 40). `movieScript` is its
// movie script, and `recorded` sets more of the sprite before the frame is recorded. Answers the authoring output.
std::string authorSpriteAt40(TestBundle& bundle, const std::string& member, const std::string& movieScript,
                             std::string_view recorded = "") {
  return bundle.author("a.vmov",
                       member + R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    beginRecording
    sprite(1).member = member(1)
    sprite(1).loc = point(40, 40)
    )" + std::string(recorded) +
                           R"(
    updateFrame
    endRecording)",
                       {{"kMovie", movieScript}});
}

TEST(BitmapFilters, NameTheirPropertiesAndKeepThemInRange) {
  expectOutputs({
      {"put filter(#BlurFilter).dbgPropList()", "[#blurX, #blurY, #quality]"},
      {"put filter(#GlowFilter).dbgPropList()",
       "[#alpha, #blurX, #blurY, #color, #quality, #strengthPercent, #strength, #inner, #knockout]"},
      {"put filter(#BevelFilter).dbgPropList().count, filter(#BevelFilter).quality", "11 1"},
      {"f = filter(#BlurFilter)\nput [f.blurX, f.blurY, f.quality]", "[5, 5, 1]"},
      {"f = filter(#GlowFilter)\nput [f.blurX, f.color, f.strength, f.strengthPercent]",
       "[6, rgb(255, 0, 0), 2.0000, 200]"},
      {"f = filter(#DropShadowFilter)\nf.strengthPercent = 150\nf.alpha = 100\nput [f.strength, f.alpha, f.color]",
       "[1.5000, 100, rgb(0, 0, 0)]"},
      // Hundredths that no binary fraction holds exactly read back as they were given, in either form.
      {"f = filter(#BevelFilter)\nf.strengthPercent = 29\ng = filter(#GlowFilter, [#strength: 0.57])\n"
       "put [f.strengthPercent, f.strength, g.strengthPercent]",
       "[29, 0.2900, 57]"},
      {"f = filter(#BevelFilter)\nf.inner = 2\nf.distance = -32\nput [f.inner, f.distance]", "[2, -32]"},
      {"f = filter(#DisplacementMapFilter)\nf.componentX = #green\nput [f.componentX, f.componentY]",
       "[#green, #none]"},
  });
  // Values out of range, values of the wrong kind and names that are no property are refused.
  expectOutputs({
      {"f = filter(#BlurFilter)\nf.blurX = 256", "error 61"},
      {"f = filter(#BlurFilter)\nf.blurX = -1", "error 61"},
      {"f = filter(#BlurFilter)\nf.blurX = \"wide\"", "error 7"},
      {"f = filter(#BlurFilter)\nf.quality = 16", "error 61"},
      {"f = filter(#BevelFilter)\nf.inner = 3", "error 61"},
      {"f = filter(#DropShadowFilter)\nf.distance = 256", "error 61"},
      {"f = filter(#DropShadowFilter)\nf.strength = 10.5", "error 61"},
      {"f = filter(#DisplacementMapFilter)\nf.componentX = #purple", "error 61"},
      {"f = filter(#AdjustColorFilter)\nf.hue = 181", "error 61"},
      {"put filter(#GlowFilter).angle", "error 55"},
      {"put filter(#AdjustColorFilter).Matrix", "error 55"},
      {"put filter(#BlurFilter).dbgPropList", "error 55"},
      {"filter(#AdjustColorFilter).SetMatrixVal(20, 1)", "error 61"},
      {"filter(#AdjustColorFilter).GetMatrixVal()", "error 21"},
  });
}

TEST(BitmapFilters, BlurSpreadsEachChannelOverTheBox) {
  // Black then white, blurred across by a box of three: each pixel at the edge takes a third of its neighbour.
  EXPECT_EQ(authored("img = image(8, 2, 32)\nimg.fill(4, 0, 8, 2, rgb(255, 255, 255))\n"
                     "img.fill(0, 0, 4, 2, rgb(0, 0, 0))\n"
                     "img.applyFilter(filter(#BlurFilter, [#blurX: 3, #blurY: 1]))\n"
                     "put img.getPixel(2, 0), img.getPixel(3, 0), img.getPixel(4, 1), img.getPixel(5, 1)"),
            "rgb(0, 0, 0) rgb(85, 85, 85) rgb(170, 170, 170) rgb(255, 255, 255)");
  // An even field stays as it is, and quality 0 turns the filter off.
  EXPECT_EQ(authored("img = image(6, 6, 32)\nimg.fill(img.rect, rgb(10, 200, 30))\n"
                     "img.applyFilter(filter(#BlurFilter, [#blurX: 9, #blurY: 9, #quality: 3]))\n"
                     "put img.getPixel(0, 0), img.getPixel(3, 3)"),
            "rgb(10, 200, 30) rgb(10, 200, 30)");
  EXPECT_EQ(pixelsAfter("#BlurFilter, [#quality: 0]", "img.getPixel(3, 3, #integer), img.getPixel(4, 4, #integer)"),
            "16777215 4294901760");
}

TEST(BitmapFilters, ShadowsFollowTheirModes) {
  // With no blur and no distance the shadow is the object's own alpha: hidden, the object becomes its silhouette.
  EXPECT_EQ(pixelsAfter("#DropShadowFilter, [#blurX: 1, #blurY: 1, #distance: 0, #hideObject: 1]",
                        "img.getPixel(5, 5, #integer), img.getPixel(2, 2, #integer)"),
            "4278190080 0");
  EXPECT_EQ(pixelsAfter("#DropShadowFilter, [#blurX: 1, #blurY: 1, #distance: 0]",
                        "img.getPixel(5, 5, #integer), img.getPixel(2, 2, #integer)"),
            "4294901760 16777215");
  // A glow reaches out of the object in its colour and leaves the object as it is.
  const std::string glow = pixelsAfter("#GlowFilter, [#color: rgb(0, 0, 255)]",
                                       "img.getPixel(3, 6, #integer) / 16777216, img.getPixel(3, 6, #integer) mod "
                                       "16777216, img.getPixel(6, 6, #integer)");
  EXPECT_EQ(glow.substr(glow.find(' ')), " 255 4294901760") << glow;
  EXPECT_GT(std::stoi(glow), 0) << glow;
  // A bevel at no distance compares a point with itself, and adds nothing; inside, what is transparent becomes 0.
  EXPECT_EQ(pixelsAfter("#BevelFilter, [#distance: 0]", "img.getPixel(4, 4, #integer), img.getPixel(3, 3, #integer)"),
            "4294901760 0");
}

// A bevel of the default light, 4 pixels at 45 degrees with no blur, over a red square from (10, 10) to (30, 30): the
// two samples lie 2.83 pixels to the upper right and the lower left. Its top edge is in shadow, the lower left in light
// and the middle as it was; a sample that straddles an edge weighs its two rows, 44 of 256 inside on (20, 12), and
// 212 just outside on (20, 7), where the outer bevel's shadow is partly clear. Inside, the bevel is blended over the
// object, which leaves 43 of the red there.
TEST(BitmapFilters, ABevelLightsAndShadesTheEdgesByItsTwoSamples) {
  const std::string points =
      "img.getPixel(20, 7, #integer), img.getPixel(20, 11, #integer), img.getPixel(20, 12), img.getPixel(20, 20, "
      "#integer), img.getPixel(11, 28, #integer), img.getPixel(8, 27, #integer)";
  const std::string square = "img = image(40, 40, 32, 8)\nimg.setAlpha(0)\nimg.fill(10, 10, 30, 30, rgb(255, 0, 0))\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "0 4278190080 rgb(43, 0, 0) 4294901760 4294967295 0"},
      {", #inner: 0", "3539992576 4294901760 rgb(255, 0, 0) 4294901760 4294901760 4294967295"},
      {", #inner: 0, #knockout: 1", "3539992576 0 rgb(0, 0, 0) 0 0 4294967295"},
      // Both sides: the shadow is drawn over the object's edge, which rounds its 44 of 256 to the nearer.
      {", #inner: 2", "3539992576 4278190080 rgb(44, 0, 0) 4294901760 4294967295 4294967295"},
      {", #inner: 1, #knockout: 1", "0 4278190080 rgb(0, 0, 0) 0 4294967295 0"},
  };
  for (const auto& [mode, expected] : cases) {
    EXPECT_EQ(
        authored(square + "img.applyFilter(filter(#BevelFilter, [#blurX: 1, #blurY: 1" + mode + "]))\nput " + points),
        expected)
        << mode;
  }
}

// A filter keeps room for its mask from one run to the next: a shadow and a bevel that ran over a larger image draw
// a smaller one as filters that never ran do.
TEST(BitmapFilters, DrawAgainAsTheyDrewTheFirstTime) {
  for (const std::string filter : {"#DropShadowFilter, [#blurX: 6, #distance: 3]", "#BevelFilter, [#blurX: 3]"}) {
    EXPECT_EQ(authored(kSquare + "f = filter(" + filter +
                       ")\nbig = image(90, 70, 32, 8)\nbig.fill(10, 10, 80, 60, "
                       "rgb(0, 255, 0))\nbig.applyFilter(f)\nagain = img.duplicate()\nagain.applyFilter(f)\n"
                       "img.applyFilter(filter(" +
                       filter +
                       "))\nsame = 1\nrepeat with y = 0 to 15\n"
                       "repeat with x = 0 to 15\nif again.getPixel(x, y, #integer) <> img.getPixel(x, y, "
                       "#integer) then same = 0\nend repeat\nend repeat\nput same"),
              "1")
        << filter;
  }
}

TEST(BitmapFilters, MatchTheirDefinitionPixelForPixel) {
  // Rows of the square after filters whose blur, offset, sampling and blending were worked out from their definition,
  // apart from this code.
  const auto row = [](const std::string& filters, int y) {
    return authored(kSquare + filters + "s = \"\"\nrepeat with x = 0 to 15\nput img.getPixel(x, " + std::to_string(y) +
                    ", #integer) & \" \" after s\nend repeat\nput s");
  };
  // A soft edge, then a bevel: straight and partly transparent pixels alike.
  EXPECT_EQ(row("img.applyFilter(filter(#BlurFilter, [#blurX: 3, #blurY: 3, #quality: 2]))\n"
                "img.applyFilter(filter(#BevelFilter, [#distance: 3, #angle: 30]))\n",
                4),
            "\"0 0 318715189 956250682 1912548653 2533297421 2866544640 2863005696 2859728896 2857369600 2520317952 "
            "1899102208 943652864 308281344 0 0 \"");
  // A gradient glow over and around the object, from three stops.
  EXPECT_EQ(row("g = filter(#GradientGlowFilter, [#inner: 2, #angle: 100, #distance: 6, #blurX: 8, #strength: 1.5])\n"
                "g.colorList = [newColorRatio(rgb(0, 255, 0), 0, 40), newColorRatio(rgb(0, 0, 255), 90), "
                "newColorRatio(rgb(255, 255, 0), 255, 200)]\nimg.applyFilter(g)\n",
                2),
            "\"3556783052 4113444560 3849877638 3586310716 3372220160 3372220160 3372220160 3372220160 3372220160 "
            "3372220160 3602627396 3866128526 4129695448 3355460029 1509999419 671153920 \"");
  // Shadows whose offset falls between pixels: at 30 degrees and 3 pixels the mask is read 2.6 columns to the left
  // and 1.5 rows down, weighing four pixels; knocked out, only what lies outside the object remains. Blurred by
  // several box passes, a shadow at 250 degrees reaches the rows below the object, and a glow spreads around it in its
  // colour.
  EXPECT_EQ(row("img.applyFilter(filter(#DropShadowFilter, [#blurX: 1, #blurY: 1, #angle: 30, #distance: 3, "
                "#strength: 1.5, #knockout: 1, #color: rgb(0, 0, 255)]))\n",
                3),
            "\"0 0 0 0 0 0 2533359871 4278190335 4278190335 4278190335 4278190335 4278190335 4278190335 4278190335 "
            "3841982719 0 \"");
  EXPECT_EQ(row("img.applyFilter(filter(#DropShadowFilter, [#blurX: 7, #blurY: 2, #quality: 4, #angle: 250, "
                "#distance: 2, #strength: 0.8, #color: rgb(9, 9, 9)]))\n",
                13),
            "\"470354185 638126345 805898505 973670665 1124665609 1242106121 1325992201 1342769417 1292437769 "
            "1208551689 1074333961 923339017 738789641 571017481 420022537 269027593 \"");
  EXPECT_EQ(row("img.applyFilter(filter(#GlowFilter, [#blurX: 5, #blurY: 3, #quality: 3, #strength: 1.3, "
                "#color: rgb(0, 255, 0)]))\n",
                2),
            "\"33619712 100728576 218169088 318832384 453050112 587267840 671153920 704708352 704708352 671153920 "
            "587267840 453050112 318832384 218169088 100728576 33619712 \"");
}

TEST(BitmapFilters, AdjustColourMapsEveryChannel) {
  const auto adjusted = [](const std::string& settings, const std::string& color) {
    return authored("img = image(2, 2, 32)\nimg.fill(img.rect, " + color + ")\nf = filter(#AdjustColorFilter)\n" +
                    settings + "\nimg.applyFilter(f)\nput img.getPixel(1, 1)");
  };
  EXPECT_EQ(adjusted("f.brightness = 100", "rgb(128, 128, 128)"), "rgb(228, 228, 228)");
  EXPECT_EQ(adjusted("f.contrast = 50", "rgb(100, 50, 200)"), "rgb(136, 36, 255)");
  EXPECT_EQ(adjusted("f.saturation = -100", "rgb(100, 50, 200)"), "rgb(77, 77, 77)");
  EXPECT_EQ(adjusted("f.SetMatrixVal(4, -20)\nput f.GetMatrixVal(4)", "rgb(100, 50, 200)"),
            "-20.0000\nrgb(80, 50, 200)");
  // A list applies each in turn; an image without alpha counts as opaque.
  EXPECT_EQ(
      authored("img = image(2, 2, 32)\nimg.fill(img.rect, rgb(100, 100, 100))\n"
               "f = filter(#AdjustColorFilter, [#brightness: 50])\nimg.applyFilter([f, f])\nput img.getPixel(0, 0)"),
      "rgb(200, 200, 200)");
  // Setting an adjustment builds the matrix anew, without what was set by hand.
  EXPECT_EQ(adjusted("f.SetMatrixVal(4, -20)\nf.hue = 0", "rgb(100, 50, 200)"), "rgb(100, 50, 200)");
  // A quarter turn of hue weighs (100, 150, 200) into (200, 121.65, 185.9), and contrast -50 halves each channel
  // about 63.5. The alpha row is a sum like the others: a clear pixel takes its offset, a negative alpha clears the
  // pixel, and a partial one scales the colour's alpha.
  const auto pixel = [](const std::string& settings, int64_t value) {
    return authored(
        fmt::format("img = image(1, 1, 32, 8)\nimg.setPixel(0, 0, {})\nf = filter(#AdjustColorFilter)\n{}\n"
                    "img.applyFilter(f)\nput img.getPixel(0, 0, #integer)",
                    value, settings));
  };
  const struct {
    const char* settings;
    int64_t pixel;
    const char* output;
  } alphaCases[] = {
      {"f.hue = 90", 0xFF6496C8 - 0x100000000, "4291328441"},
      {"f.contrast = -50", 0xFF6496C8 - 0x100000000, "4283525763"},
      {"f.SetMatrixVal(19, 64)", 0, "1073741824"},
      {"f.SetMatrixVal(18, -1)", 0xFF102030 - 0x100000000, "0"},
      {"f.SetMatrixVal(18, 0.5)", 0x80FF0000 - 0x100000000, "1090453504"},
  };
  for (const auto& each : alphaCases) EXPECT_EQ(pixel(each.settings, each.pixel), each.output) << each.settings;
}

TEST(BitmapFilters, ConvolutionWeighsTheNeighboursAndKeepsItsRounding) {
  // The kernel's sum goes 0.499 down before it is cut: 200 becomes 199, and a third of 90 becomes 29.
  EXPECT_EQ(authored("img = image(4, 4, 32)\nimg.fill(img.rect, rgb(200, 100, 0))\n"
                     "img.applyFilter(filter(#ConvolutionMatrixFilter))\nput img.getPixel(1, 1)"),
            "rgb(199, 99, 0)");
  const std::string row =
      "img = image(3, 1, 32)\nimg.fill(img.rect, rgb(0, 0, 0))\nimg.setPixel(0, 0, rgb(90, 0, 0))\n"
      "f = filter(#ConvolutionMatrixFilter, [#divisor: 9])\n"
      "f.Matrix = newMatrix(3, 3, [1, 1, 1, 1, 1, 1, 1, 1, 1])\n";
  const std::string put =
      "\nimg.applyFilter(f)\nput img.getPixel(0, 0).red, img.getPixel(1, 0).red, img.getPixel(2, 0).red";
  EXPECT_EQ(authored(row + put), "59 29 0");                // the edge repeats
  EXPECT_EQ(authored(row + "f.clamp = 0" + put), "9 9 0");  // transparent beyond it, which counts for nothing
  EXPECT_EQ(authored(row + "put f.Matrix.numRows, f.dbgPropList().numColumns"), "3 3");
  // A matrix of zeros weighs nothing, and every channel is the bias.
  EXPECT_EQ(authored("img = image(2, 2, 32)\nimg.fill(img.rect, rgb(200, 100, 0))\n"
                     "f = filter(#ConvolutionMatrixFilter, [#bias: 50])\nf.Matrix = newMatrix(3, 3)\n"
                     "img.applyFilter(f)\nput img.getPixel(1, 1)"),
            "rgb(49, 49, 49)");
  // The centre of a matrix of even size is at half its rows and columns, rounded down, and a kernel of one row reads
  // across it only; the edge colour outside counts with its alpha when the alpha is not kept.
  const std::string ramp =
      "img = image(3, 1, 32)\nimg.setPixel(0, 0, rgb(90, 0, 0))\nimg.setPixel(1, 0, rgb(30, 0, 0))\n"
      "img.setPixel(2, 0, rgb(60, 0, 0))\nf = filter(#ConvolutionMatrixFilter)\n";
  EXPECT_EQ(authored(ramp + "f.Matrix = newMatrix(2, 2, [1, 0, 0, 0])" + put), "89 89 29");
  EXPECT_EQ(authored(ramp + "f.Matrix = newMatrix(1, 3, [0, 0, 1])" + put), "29 59 59");
  EXPECT_EQ(authored("img = image(3, 1, 32, 8)\nimg.fill(img.rect, rgb(0, 0, 0))\nimg.setAlpha(255)\n"
                     "img.setPixel(0, 0, rgb(90, 0, 0))\nf = filter(#ConvolutionMatrixFilter, [#divisor: 3, #clamp: 0, "
                     "#color: rgb(0, 0, 200), #alpha: 255, #preserveAlpha: 0])\n"
                     "f.Matrix = newMatrix(1, 3, [1, 1, 1])\nimg.applyFilter(f)\n"
                     "put img.getPixel(0, 0, #integer), img.getPixel(1, 0, #integer), img.getPixel(2, 0, #integer)"),
            "4263313474 4263313408 4261412930");
  // A divisor is held to its range even when it is no number.
  EXPECT_EQ(authored("f = filter(#ConvolutionMatrixFilter)\nf.divisor = \"half\"\nput f.divisor"), "error 61");
}

TEST(BitmapFilters, GradientsEditTheirColourStops) {
  expectOutputs({
      {"put filter(#GradientGlowFilter).colorList.count, filter(#GradientBevelFilter).colorList.count", "2 3"},
      {"g = filter(#GradientGlowFilter)\ng.ChangeColorList(1, 0)\nc = g.colorList\n"
       "put c.count, c[1].ratio, c[1].color, c[1].alpha",
       "1 255 rgb(0, 0, 0) 255"},
      {"g = filter(#GradientGlowFilter)\ng.ChangeColorList(0, 51)\ng.ChangeColorList(2, 255, rgb(0, 255, 0))\n"
       "c = g.colorList\nput c.count, c[2].ratio, c[2].alpha, c[3].color",
       "3 51 51 rgb(0, 255, 0)"},
      {"g = filter(#GradientBevelFilter)\ng.colorList = [newColorRatio(rgb(1, 2, 3), 7), VOID]\nput g.colorList.count",
       "2"},
      {"filter(#GradientGlowFilter).ChangeColorList(1, 7)", "error 61"},
      {"filter(#GradientGlowFilter).ChangeColorList(1)", "error 25"},
      {"g = filter(#GradientGlowFilter)\ng.colorList = [1]", "error 19"},
      // A stop moved far outside 0 to 255 still gives a gradient.
      {"g = filter(#GradientGlowFilter)\ng.ChangeColorList(3, 255, -2147483647 - 1)\nimg = image(2, 2, 32)\n"
       "img.applyFilter(g)\nput g.colorList[2].ratio",
       "-2147483648"},
  });
  // At no distance the gradient bevel takes the middle of its gradient, which is transparent.
  EXPECT_EQ(pixelsAfter("#GradientBevelFilter, [#distance: 0]", "img.getPixel(4, 4, #integer)"), "4294901760");
}

// A gradient's colours land on the image straight, as its stops give them: half-clear white stays white, and the
// colour between two stops is their straight mix.
TEST(BitmapFilters, GradientsDrawTheirStopsStraight) {
  const std::string stops =
      "g.colorList = [newColorRatio(rgb(255, 255, 255), 0, 128), newColorRatio(rgb(200, 100, 50), 255, 64)]\n";
  const std::string glow = "#GradientGlowFilter, [#inner: 2, #knockout: 1, #distance: 0, #blurX: 1, #blurY: 1]";
  const auto drawn = [&](const std::string& filter, const std::string& settings) {
    return authored(kSquare + "g = filter(" + filter + ")\n" + stops + settings +
                    "img.applyFilter(g)\nput img.getPixel(6, 6, #integer), img.getPixel(1, 1, #integer)");
  };
  // Inside, the mask is full and picks the last stop, 0x40C86432; outside it is empty and picks the first, 0x80FFFFFF.
  EXPECT_EQ(drawn(glow, ""), "1086874674 2164260863");
  // At half strength the inside picks entry 127: (128 x first + 127 x last) / 255 of each byte, 0x60E3B198.
  EXPECT_EQ(drawn(glow, "g.strength = 0.5\n"), "1625534872 2164260863");
  // The bevel at no distance takes entry 128, 0x5FE3B198, and blends it over the opaque red inside: 0xFFF54239.
  EXPECT_EQ(drawn("#GradientBevelFilter, [#distance: 0, #blurX: 1, #blurY: 1]", ""), "4294263353 0");
  // Stops out of order (ratios 10, 5, 8): entry 12 lies past the green stop at 5 and past the red one at 8, where
  // (-4 x green + 7 x red) / 3 runs to 595 red and -340 green, held at 255 and 0. A full mask at 5 percent picks it.
  EXPECT_EQ(authored(kSquare + "g = filter(" + glow + ")\n" +
                     "g.colorList = [newColorRatio(rgb(0, 0, 255), 10, 255), newColorRatio(rgb(0, 255, 0), 5, 255), "
                     "newColorRatio(rgb(255, 0, 0), 8, 255)]\ng.strengthPercent = 5\n"
                     "img.applyFilter(g)\nput img.getPixel(6, 6)"),
            "rgb(255, 0, 0)");
}

TEST(BitmapFilters, DisplacementShiftsByTheMapAndWrapsWithinTheImage) {
  // The map's red moves each pixel: 129 by one to the right, 124 by the whole width, which wraps to the pixel itself.
  const auto shifted = [](int red) {
    return authored(
        "img = image(4, 1, 32)\nrepeat with x = 0 to 3\nimg.setPixel(x, 0, rgb(x * 50, 0, 0))\nend repeat\n"
        "map = image(4, 1, 32)\nmap.fill(map.rect, rgb(" +
        std::to_string(red) +
        ", 128, 128))\nm = new(#bitmap)\nm.image = map\n"
        "f = filter(#DisplacementMapFilter, [#map: m, #componentX: #red, #scaleX: 256])\n"
        "img.applyFilter(f)\nput img.getPixel(0, 0).red, img.getPixel(1, 0).red, img.getPixel(3, 0).red");
  };
  EXPECT_EQ(shifted(129), "50 100 0");
  EXPECT_EQ(shifted(124), "0 50 150");
  EXPECT_EQ(shifted(128), "0 50 150");
}

// A sprite's map is scaled with the stage that it draws on, and keeps its alpha: a clear map pixel counts as 0 and
// shifts by -128 of 256, one pixel of the surface left for #scaleX 4 at half size, two at full size and four at double.
// The sprite's 40 columns go up in red by 10 every two, so on its surface of each size a column shows the red of where
// it was taken from. The map is clear on its left half and red 128 (no shift) on its right.
TEST(BitmapFilters, DisplacementOnAScaledStageReadsTheMapsAlpha) {
  const struct {
    std::string drawRect;
    int left;                               // the sprite's first column on the screen
    std::vector<std::pair<int, int>> reds;  // (column of the surface, red)
  } cases[] = {
      {"", 20, {{1, 0}, {7, 20}, {25, 120}}},
      // Twenty columns of red 10 x each: taken one to the left, and the first held at the edge.
      {"_movie.stage.drawRect = rect(0, 0, 320, 240)\n", 10, {{1, 0}, {5, 40}, {9, 80}, {12, 120}}},
      {"_movie.stage.drawRect = rect(0, 0, 1280, 960)\n", 40, {{10, 10}, {21, 40}, {50, 120}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawRect);
    TestBundle bundle;
    ASSERT_EQ(
        authorSpriteAt40(bundle, R"(
    art = image(40, 40, 32)
    repeat with x = 0 to 39
      art.fill(rect(x, 0, x + 1, 40), rgb(10 * (x / 2), 0, 255))
    end repeat
    new(#bitmap).image = art
    map = image(40, 40, 32, 8)
    repeat with y = 0 to 39
      repeat with x = 0 to 39
        -- 0x00808080 and 0xFF808080
        if x < 20 then map.setPixel(x, y, 8421504)
        else map.setPixel(x, y, -8355712)
      end repeat
    end repeat
    new(#bitmap).image = map
)",
                         "on startMovie\n" + c.drawRect +
                             "sprite(1).filterList.add(filter(#DisplacementMapFilter, [#map: member(2), "
                             "#componentX: #red, #scaleX: 4, #mode: 1]))\nend\non exitFrame\ngo the frame\nend\n"),
        "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), "");
    for (const auto& [column, red] : c.reds) {
      EXPECT_EQ(player.pixel(c.left + column, 2 * c.left) >> 16 & 0xFF, static_cast<uint32_t>(red)) << column;
    }
  }
}

// On a scaled stage a blur's size scales, and the box's end pixels take a fractional weight: a size of 4 at 1.5 is
// 5.5 stage pixels, two whole on each side and the next a quarter of a whole one (4 of 16), which at 0.5 is 2.5 from
// 6; each value is the weighted sum times 2^24 / 88 + 1 (2^24 / 112 + 1), cut. Across the black and white halves of
// the sprite, which lie 40 stage pixels in at 1.5 and 20 at 0.5.
TEST(BitmapFilters, ABlurOnAScaledStageWeighsTheEndsOfItsBox) {
  const struct {
    std::string drawRect, filter;
    bool across;  // along a row; else down a column
    int from;     // the first stage pixel of `values`
    std::vector<int> values;
  } cases[] = {
      {"rect(0, 0, 960, 720)", "[#blurX: 4, #blurY: 1]", true, 56, {0, 11, 57, 104, 150, 197, 243, 255}},
      {"rect(0, 0, 960, 720)", "[#blurX: 1, #blurY: 4]", false, 56, {255, 243, 197, 150, 104, 57, 11, 0}},
      {"rect(0, 0, 320, 240)", "[#blurX: 6, #blurY: 1]", true, 17, {0, 18, 91, 163, 236, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawRect + " " + c.filter);
    TestBundle bundle;
    // White at the top right, black elsewhere.
    ASSERT_EQ(authorSpriteAt40(bundle,
                               "art = image(40, 40, 32)\nart.fill(art.rect, rgb(0, 0, 0))\n"
                               "art.fill(rect(20, 0, 40, 20), rgb(255, 255, 255))\nnew(#bitmap).image = art\n",
                               "on startMovie\n_movie.stage.drawRect = " + c.drawRect +
                                   "\nsprite(1).filterList.add(filter(#BlurFilter, " + c.filter +
                                   "))\nend\non exitFrame\ngo the frame\nend\n"),
              "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), "");
    // A row and a column through the top right quarter of the sprite.
    const int scaled = c.drawRect.find("960") != std::string::npos ? 3 : 1;
    std::vector<int> values;
    for (int at = c.from; at < c.from + std::ssize(c.values); ++at) {
      values.push_back(
          static_cast<int>((c.across ? player.pixel(at, 15 * scaled) : player.pixel(25 * scaled, at)) & 0xFF));
    }
    EXPECT_EQ(values, c.values);
  }
}

// On a stage drawn at 1.5 a bevel's distance of 3 is 4.5 stage pixels, so its two samples fall between pixels. A red
// square seen from 30 to 90 is lit in blue from the left at 0 degrees, from below at 90, and shaded on the far side,
// full over four pixels and in part on the fifth: there a sample reads 127 or 129 of 256 of the edge pixel, as the
// offset's fractions give, and that share of blue or black is blended over the red.
TEST(BitmapFilters, ABevelOnAScaledStageSamplesBetweenItsPixels) {
  const struct {
    int angle;
    bool across;                              // along a row; else down a column
    std::vector<uint32_t> nearEdge, farEdge;  // stage pixels 32 to 36 and 84 to 88
  } cases[] = {
      {0, true, {0x0000FF, 0x0000FF, 0x7E0081, 0xFF0000, 0xFF0000}, {0xFF0000, 0x7E0000, 0, 0, 0}},
      {90, false, {0, 0, 0x800000, 0xFF0000, 0xFF0000}, {0xFF0000, 0x80007F, 0x0000FF, 0x0000FF, 0x0000FF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    TestBundle bundle;
    ASSERT_EQ(authorSpriteAt40(
                  bundle, "art = image(40, 40, 32)\nart.fill(art.rect, rgb(255, 0, 0))\nnew(#bitmap).image = art\n",
                  fmt::format("on startMovie\n_movie.stage.drawRect = rect(0, 0, 960, 720)\n"
                              "sprite(1).filterList.add(filter(#BevelFilter, [#blurX: 1, #blurY: 1, "
                              "#distance: 3, #angle: {}, #highlightColor: rgb(0, 0, 255)]))\nend\n"
                              "on exitFrame\ngo the frame\nend\n",
                              c.angle)),
              "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), "");
    const auto read = [&](int from) {
      std::vector<uint32_t> values;
      for (int at = from; at < from + 5; ++at)
        values.push_back((c.across ? player.pixel(at, 60) : player.pixel(60, at)) & 0xFFFFFF);
      return values;
    };
    EXPECT_EQ(read(32), c.nearEdge);
    EXPECT_EQ(read(84), c.farEdge);
  }
}

TEST(BitmapFilters, DrawOnSpritesThroughTheirFilterLists) {
  TestBundle bundle;
  ASSERT_EQ(authorSpriteAt40(bundle, squareMember("rgb(0, 0, 0)"),
                             "on startMovie\nsprite(1).filterList.add(filter(#BlurFilter, [#blurX: 9, "
                             "#blurY: 9]))\nput sprite(1).filterList.count\nend\n"
                             "on exitFrame\ngo the frame\nend\n"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "1");
  EXPECT_EQ(player.pixel(40, 40), 0u);
  const uint32_t edge = player.pixel(31, 40) & 0xFF;
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
  EXPECT_EQ(player.pixel(10, 10), 0xFFFFFFu);
}

// Made after a score is recorded: member `loop`, a film loop of that score 40 by 10; member `movie`, the movie
// "b.vmov" shown without its scripts; and `s`, a movie script whose text follows.
constexpr const char* kLoopAndMovie = R"(loop = new(#filmLoop)
loop.media = the score
loop.rect = rect(0, 0, 40, 10)
movie = new(#movie)
movie.fileName = "b.vmov"
movie.scriptsEnabled = 0
s = new(#script)
s.scriptType = #movie
)";

// A film loop and a movie shown in a sprite are filtered as the sprite's own drawing is: a blur of three across leaves
// a third of the black square on the white pixel before it and two thirds on its first column. The square moves 15
// pixels a frame, and where it and its blur were shows white again.
TEST(BitmapFilters, FilterWhatALoopOrAMovieInASpriteShows) {
  // Three frames of a square of 10 moving from the left: the movie "b.vmov", and the frames that the loop is made of.
  const std::string frames = squareFrames();
  const struct {
    const char* member;
    const char* loc;
    int firstLeft;  // of the square at row 100; its movie's stage of 640 by 480 puts the movie's (0, 0) at (100, 100)
  } cases[] = {{"loop", "point(100, 100)", 80}, {"movie", "point(420, 340)", 100}};
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", frames), "");
    ASSERT_EQ(bundle.author("a.vmov", frames + kLoopAndMovie +
                                          R"(s.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
go 1
beginRecording
the frameTempo = 10
sprite(1).member = )" + std::string(each.member) +
                                          "\nsprite(1).loc = " + each.loc + R"(
sprite(1).filterList.add(filter(#BlurFilter, [#blurX: 3, #blurY: 1]))
updateFrame
endRecording)"),
              "")
        << each.member;
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    HeadlessPlayer player(bundle);
    constexpr int kTicksPerFrame = 6;  // at 10 frames a second
    player.tick(kTicksPerFrame / 2);
    for (int frame = 0; frame < 3; ++frame) {
      const int left = each.firstLeft + 15 * frame;
      const std::vector<uint32_t> row = {player.pixel(left - 16, 100), player.pixel(left - 5, 100),
                                         player.pixel(left - 1, 100),  player.pixel(left, 100),
                                         player.pixel(left + 1, 100),  player.pixel(left + 10, 100)};
      EXPECT_EQ(row, (std::vector<uint32_t>{0xFFFFFFu, 0xFFFFFFu, 0xAAAAAAu, 0x555555u, 0u, 0xAAAAAAu}))
          << each.member << " in frame " << frame + 1;
      player.tick(kTicksPerFrame);
    }
  }
}

// A loop or a movie that shows the same picture frame after frame keeps its filtered image, and a script that then
// changes its filters, through the filter it holds or by a new one in its place, is seen as it would be on a bitmap:
// a blur of three across reads 170 and 85 before the black square's edge, five across 204, 153, 102 and 51; the
// matrix's centre set to a half halves the red square's red.
TEST(BitmapFilters, FilterAgainALoopThatStandsStillWhenItsFiltersChange) {
  const auto frames = [](const char* colour) { return squareFrames(colour, "15"); };
  const struct {
    const char* member;
    const char* loc;
    int left;  // of the square at row 100
  } shown[] = {{"loop", "point(100, 100)", 95}, {"movie", "point(420, 340)", 115}};
  const struct {
    const char* colour;
    const char* filter;
    const char* change;
    std::vector<uint32_t> before, after;  // from three before the square's left edge to two inside it
  } changes[] = {
      {"rgb(0, 0, 0)",
       "filter(#BlurFilter, [#blurX: 3, #blurY: 1])",
       "sprite(1).filterList[1].blurX = 5",
       {0xFFFFFF, 0xFFFFFF, 0xAAAAAA, 0x555555, 0, 0},
       {0xFFFFFF, 0xCCCCCC, 0x999999, 0x666666, 0x333333, 0}},
      {"rgb(0, 0, 0)",
       "filter(#BlurFilter, [#blurX: 3, #blurY: 1])",
       "sprite(1).filterList[1] = filter(#BlurFilter, [#blurX: 5, #blurY: 1])",
       {0xFFFFFF, 0xFFFFFF, 0xAAAAAA, 0x555555, 0, 0},
       {0xFFFFFF, 0xCCCCCC, 0x999999, 0x666666, 0x333333, 0}},
      {"rgb(200, 0, 0)",
       "filter(#ConvolutionMatrixFilter)",
       "sprite(1).filterList[1].Matrix.setVal(3, 3, 0.5)",
       {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xC70000, 0xC70000, 0xC70000},
       {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x630000, 0x630000, 0x630000}},
  };
  for (const auto& each : shown) {
    for (const auto& row : changes) {
      SCOPED_TRACE(std::string(each.member) + ": " + row.change);
      TestBundle bundle;
      ASSERT_EQ(bundle.author("b.vmov", frames(row.colour)), "");
      ASSERT_EQ(
          bundle.author(
              "a.vmov",
              frames(row.colour) + kLoopAndMovie +
                  R"(s.scriptText = "global n" & RETURN & "on exitFrame" & RETURN & "n = n + 1" & RETURN & "if n = 6 then )" +
                  row.change + R"(" & RETURN & "go the frame" & RETURN & "end"
go 1
beginRecording
the frameTempo = 10
sprite(1).member = )" +
                  each.member + "\nsprite(1).loc = " + each.loc + "\nsprite(1).filterList.add(" + row.filter +
                  ")\nupdateFrame\nendRecording"),
          "");
      bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
      HeadlessPlayer player(bundle);
      const auto edge = [&] {
        std::vector<uint32_t> pixels;
        for (int x = each.left - 3; x <= each.left + 2; ++x) pixels.push_back(player.pixel(x, 100));
        return pixels;
      };
      player.tick(27);
      EXPECT_EQ(edge(), row.before);
      player.tick(30);
      EXPECT_EQ(player.output(), "");
      EXPECT_EQ(edge(), row.after);
    }
  }
}

// A loop or a movie that reaches past an edge of the stage is blurred from all it shows, as a bitmap is: the square of
// 10 that the edge cuts 5 in stays black to the edge, and a blur of three reads two thirds of black on its last pixel
// inside and a third just beyond it. On a stage drawn twice as wide the square is 20 wide, cut 10 in; on one drawn
// 1000 wide it reaches 11 in, on one drawn 960 wide 8 in, and on one drawn 700 wide 5 in.
TEST(BitmapFilters, FilterALoopOrAMovieCutByAnEdgeOfTheStageFromAllItShows) {
  const std::vector<uint32_t> nearEdge = {0, 0, 0, 0, 0x555555, 0xAAAAAA, 0xFFFFFF};
  const std::vector<uint32_t> farEdge(nearEdge.rbegin(), nearEdge.rend());
  const std::vector<uint32_t> black(7, 0);
  const struct {
    const char* member;
    const char* loc;
    bool across;  // read along row 100 with a blur across; else along column 100 with a blur down
    int from;     // the first pixel read, of seven
    const std::vector<uint32_t>& expected;
    const char* drawRect = nullptr;  // of the stage, when it is not drawn as it is
  } cases[] = {
      // The loop is 40 by 10, the square at its top left; the movie's stage of 640 by 480 puts the movie's (0, 0),
      // where its square is, at loc - (320, 240).
      {"loop", "point(15, 100)", true, 0, nearEdge},
      {"loop", "point(120, 0)", false, 0, nearEdge},
      {"loop", "point(655, 100)", true, 633, farEdge},
      {"loop", "point(120, 480)", false, 473, farEdge},
      {"movie", "point(315, 340)", true, 0, nearEdge},
      {"movie", "point(420, 235)", false, 0, nearEdge},
      {"movie", "point(955, 340)", true, 633, farEdge},
      {"movie", "point(420, 715)", false, 473, farEdge},
      {"loop", "point(15, 100)", true, 0, black, "rect(0, 0, 1280, 480)"},
      // Drawn at 25/16 and 35/32 of its size, the loop moves for the filter by whole steps of that scale; drawn at 3/2,
      // its left edge lies half a pixel off, and the square still ends at 8 as it does where nothing cuts it.
      {"loop", "point(17, 100)", true, 0, black, "rect(0, 0, 1000, 480)"},
      {"loop", "point(15, 100)", true, 0, black, "rect(0, 0, 960, 480)"},
      {"loop", "point(15, 100)", true, 0, nearEdge, "rect(0, 0, 700, 480)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.member) + " at " + each.loc);
    TestBundle bundle;
    const std::string frames = squareFrames("rgb(0, 0, 0)", "0");
    ASSERT_EQ(bundle.author("b.vmov", frames), "");
    const std::string drawn = each.drawRect ? std::string("\"on startMovie\" & RETURN & \"(the stage).drawRect = ") +
                                                  each.drawRect + "\" & RETURN & \"end\" & RETURN & "
                                            : "";
    ASSERT_EQ(bundle.author("a.vmov", frames + kLoopAndMovie + "s.scriptText = " + drawn +
                                          R"("on exitFrame" & RETURN & "go the frame" & RETURN & "end"
go 1
beginRecording
sprite(1).member = )" + std::string(each.member) +
                                          "\nsprite(1).loc = " + each.loc +
                                          "\nsprite(1).filterList.add(filter(#BlurFilter, " +
                                          (each.across ? "[#blurX: 3, #blurY: 1]" : "[#blurX: 1, #blurY: 3]") +
                                          "))\nupdateFrame\nendRecording"),
              "");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    HeadlessPlayer player(bundle);
    player.tick(3);
    std::vector<uint32_t> pixels;
    for (int at = each.from; at < each.from + 7; ++at) {
      pixels.push_back((each.across ? player.pixel(at, 100) : player.pixel(100, at)) & 0xFFFFFF);
    }
    EXPECT_EQ(pixels, each.expected);
  }
}

TEST(BitmapFilters, RedrawTheirSpritesWhenWhatTheyHoldChanges) {
  // A matrix or a colour stop that a sprite's filter holds changes later, through the value that a script keeps.
  const auto redrawn = [](const std::string& filter, const std::string& change) {
    TestBundle bundle;
    EXPECT_EQ(authorSpriteAt40(bundle, squareMember("rgb(200, 0, 0)"),
                               "global gFrames\non startMovie\ngFrames = 0\nsprite(1).filterList.add(" + filter +
                                   ")\nend\non exitFrame\ngFrames = gFrames + 1\n"
                                   "if gFrames = 3 then\nf = sprite(1).filterList[1]\n" +
                                   change + "\nend if\ngo the frame\nend\n"),
              "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    const uint32_t before = player.pixel(40, 40);
    player.tick(60);
    EXPECT_EQ(player.output(), "");
    return std::pair(before, player.pixel(40, 40));
  };
  // The centre of the matrix halves the red.
  EXPECT_EQ(redrawn("filter(#ConvolutionMatrixFilter)", "f.Matrix.setVal(3, 3, 0.5)"), std::pair(0xC70000u, 0x630000u));
  // The gradient glow fills the inside with its last stop, which turns from black to green.
  EXPECT_EQ(redrawn("filter(#GradientGlowFilter, [#inner: 1, #distance: 0, #blurX: 1, #blurY: 1])",
                    "c = f.colorList\nc[2].color = rgb(0, 255, 0)"),
            std::pair(0x000000u, 0x00FF00u));
}

// The filtered image is kept between draws, so a hilite must count as a change of the sprite.
TEST(BitmapFilters, ShowTheHiliteOfAPressedSprite) {
  TestBundle bundle;
  ASSERT_EQ(authorSpriteAt40(bundle, R"(
    b = new(#button)
    b.buttonType = #checkBox
    b.text = "check"
    b.scriptText = "on mouseUp" & RETURN & "put #up" & RETURN & "end")",
                             "on startMovie\nsprite(1).filterList.add(filter(#ConvolutionMatrixFilter))\nend\n"
                             "on exitFrame\ngo the frame\nend\n"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  // On the inner edge of the box, which the hilite outlines.
  const uint32_t before = player.pixel(41, 48);
  player.post({.type = EventType::TouchBegan, .point = {45, 48}});
  player.tick(2);
  EXPECT_NE(player.pixel(41, 48), before);
  player.post({.type = EventType::TouchEnded, .point = {45, 48}});
  player.tick(2);
  EXPECT_EQ(player.pixel(41, 48), before);
  EXPECT_EQ(player.output(), "#up");
}

TEST(BitmapFilters, AreSavedWithTheSpritesThatTheScoreRecords) {
  TestBundle bundle;
  ASSERT_EQ(authorSpriteAt40(bundle, squareMember("rgb(0, 0, 0)"),
                             "on exitFrame\nl = sprite(1).filterList\nput l.count, l[1].filterType, "
                             "l[1].distance, l[1].strength, l[1].color, l[2].blurX, l[2].enabled\n"
                             "go the frame\nend\n",
                             R"(
    sprite(1).filterList.add(filter(#DropShadowFilter, [#distance: -7, #strength: 2.5, #color: rgb(0, 0, 255)]))
    sprite(1).filterList.add(filter(#BlurFilter, [#blurX: 9, #blurY: 9]))
    sprite(1).filterList[2].enabled = 0)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const std::string output = player.output();
  EXPECT_EQ(output.substr(0, output.find('\n')), "2 #DropShadowFilter -7 2.5000 rgb(0, 0, 255) 9 0");
  EXPECT_EQ(player.pixel(40, 40), 0u);
}

TEST(BitmapFilters, RecordedFramesKeepTheFiltersTheyWereGiven) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", recordingFourFramesOfASquare() + R"(      sprite(1).loc = point(40, 40)
      if frame = 2 then sprite(1).filterList.add(filter(#BlurFilter, [#blurX: 9]))
      if frame = 3 then sprite(1).filterList[1].blurX = 5
      updateFrame
    end repeat
    endRecording)",
                          {{"kMovie",
                            "on exitFrame\nl = sprite(1).filterList\nif l.count = 0 then put the frame, 0\n"
                            "else put the frame, l[1].blurX\nif the frame = 4 then halt\nend\n"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(120);
  EXPECT_EQ(player.output(), "1 0\n2 9\n3 5\n4 5");

  // Recorded again in the middle of a span, one frame takes other filters and the frames around it keep theirs.
  EXPECT_EQ(authored(R"(
    new(#bitmap).image = image(20, 20, 32)
    beginRecording
    repeat with frame = 1 to 3
      sprite(1).member = member(1)
      if frame = 1 then sprite(1).filterList.add(filter(#BlurFilter, [#blurX: 9]))
      updateFrame
    end repeat
    endRecording
    go 2
    beginRecording
    sprite(1).filterList[1].blurX = 5
    updateFrame
    endRecording
    s = ""
    repeat with i = 1 to 3
      go i
      put sprite(1).filterList[1].blurX & " " after s
    end repeat
    put s)"),
            "\"9 5 9 \"");
}

// A script records again the frames of a sprite, moving it in each. Given a shadow in the second, the sprite keeps it
// in the frames after, which the recording cuts from its span, where each move dropped it; and where the score holds
// the sprite in two spans, the shadow of the first stays out of the second.
TEST(BitmapFilters, AMovedSpriteKeepsItsFiltersWhileItStaysInItsSpan) {
  const std::string shadow =
      "sprite(1).filterList.add(filter(#DropShadowFilter, [#distance: 10, #color: rgb(255, 0, 0)]))";
  const struct {
    std::string first;  // in each frame of the first recording
    std::string again;  // in each frame recorded again
    std::string_view output;
    uint32_t shadowPixel;
  } cases[] = {
      {"", "if frame = 2 then " + shadow, "1 0\n2 1\n3 1\n4 1", 0xFF0000u},
      {"if frame = 1 then " + shadow + "\nif frame = 3 then sprite(1).filterList.deleteAll()", "", "1 1\n2 1\n3 0\n4 0",
       0xFFFFFFu},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", recordingFourFramesOfASquare() + each.first + R"(
        updateFrame
      end repeat
      endRecording
      go 1
      beginRecording
      repeat with frame = 1 to 4
        sprite(1).loc = point(40 + 20 * frame, 40)
        )" + each.again + R"(
        updateFrame
      end repeat
      endRecording)",
                            {{"kMovie",
                              "on exitFrame\nput the frame, sprite(1).filterList.count\n"
                              "if the frame = 4 then halt\nend\n"}}),
              "")
        << each.again;
    HeadlessPlayer player(bundle);
    player.tick(60);
    EXPECT_EQ(player.output(), each.output) << each.again;
    // The square of the last frame covers (110, 30) to (130, 50); a red shadow would lie up to the right of it.
    EXPECT_EQ(player.pixel(120, 40), 0x000000u) << each.again;
    EXPECT_EQ(player.pixel(134, 28), each.shadowPixel) << each.again;
  }
}

// A sprite given a shadow in the first of the frames that a script records again keeps it in those it updates after,
// where nothing else of its channel changes, with its behaviour; and a sprite whose filters are read where its member
// is missing records them unchanged. The movie is saved and played, and shows the shadow in its last frame.
TEST(BitmapFilters, FramesRecordedAfterASpriteTookItsFiltersKeepThem) {
  const std::string shadow = "filter(#DropShadowFilter, [#distance: 10, #color: rgb(255, 0, 0)])";
  const struct {
    std::string_view name;
    std::string first;   // where each frame sets the sprite
    std::string before;  // after the first recording
    std::string again;   // in each frame recorded again
    std::string after;
  } cases[] = {
      {"given in the first frame", "", "", "if frame = 1 then sprite(1).filterList.add(" + shadow + ")", ""},
      {"read without a member", "if frame = 1 then sprite(1).filterList.add(" + shadow + ")", "member(1).erase()",
       "put sprite(1).filterList.count", "new(#bitmap, member(1)).image = art"},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    EXPECT_EQ(bundle.author("a.vmov", squareMember("rgb(0, 0, 0)") + R"(
      repeat with text in [kSprite, kMovie]
        m = new(#script)
        m.scriptText = text
      end repeat
      member(2).scriptType = #score
      member(3).scriptType = #movie
      beginRecording
      repeat with frame = 1 to 4
        sprite(1).member = member(1)
        sprite(1).loc = point(40 + 20 * frame, 40)
        sprite(1).scriptNum = 2
        )" + each.first + R"(
        updateFrame
      end repeat
      endRecording
      )" + each.before + R"(
      go 1
      beginRecording
      repeat with frame = 1 to 4
        )" + each.again + R"(
        updateFrame
      end repeat
      endRecording
      )" + each.after,
                            {{"kSprite", "on exitFrame me\nput the frame, sprite(1).filterList.count\nend"},
                             {"kMovie", "on exitFrame\nif the frame = 4 then halt\nend"}}),
              each.again.starts_with("put") ? "1\n1\n1\n1" : "")
        << each.name;
    HeadlessPlayer player(bundle);
    player.tick(60);
    EXPECT_EQ(player.output(), "1 1\n2 1\n3 1\n4 1") << each.name;
    // The square of the last frame covers (110, 30) to (130, 50); its red shadow lies up to the right of it.
    EXPECT_EQ(player.pixel(120, 40), 0x000000u) << each.name;
    EXPECT_EQ(player.pixel(134, 28), 0xFF0000u) << each.name;
  }
}

// Two sprites with a shadow each are recorded again, and in the second frame the script removes the shadow of the
// first, empties its list, or gives it a blur besides. The first sprite shows its new filters in the frames that the
// script updates after that one, and the second keeps its shadow and its one span throughout.
TEST(BitmapFilters, ASpriteThatLosesOrGainsFiltersGoesOnSoAndItsNeighbourKeepsItsOwn) {
  const std::string shadow = "filter(#DropShadowFilter, [#distance: 10, #color: rgb(255, 0, 0)])";
  const struct {
    std::string_view name;
    std::string change;
    std::string_view after;  // the first sprite's filters from the second frame on
  } cases[] = {
      {"removed", "sprite(1).filterList.deleteAt(1)", ""},
      {"emptied", "sprite(1).filterList.deleteAll()", ""},
      {"another added", "sprite(1).filterList.add(filter(#BlurFilter, [#blurX: 3]))", "DropShadowFilter BlurFilter "},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    EXPECT_EQ(bundle.author("a.vmov",
                            squareMember("rgb(0, 0, 0)") + R"(
      repeat with text in [kSprite, kMovie]
        m = new(#script)
        m.scriptText = text
      end repeat
      member(2).scriptType = #score
      member(3).scriptType = #movie
      beginRecording
      repeat with frame = 1 to 4
        repeat with n = 1 to 2
          sprite(n).member = member(1)
          sprite(n).loc = point(40 + 20 * frame, 60 * n - 20)
          sprite(n).scriptNum = 2
          if frame = 1 then sprite(n).filterList.add()" +
                                shadow + R"()
        end repeat
        updateFrame
      end repeat
      endRecording
      go 1
      beginRecording
      repeat with frame = 1 to 4
        if frame = 2 then )" + each.change +
                                R"(
        updateFrame
      end repeat
      endRecording)",
                            {{"kSprite", R"(on exitFrame me
  s = sprite(me.spriteNum)
  names = ""
  repeat with f in s.filterList
    put f.filterType & " " after names
  end repeat
  put the frame, me.spriteNum, s.startFrame, s.endFrame, names
end)"},
                             {"kMovie", "on exitFrame\nif the frame = 4 then halt\nend"}}),
              "")
        << each.name;
    HeadlessPlayer player(bundle);
    player.tick(60);
    std::string expected;
    for (int frame = 1; frame <= 4; ++frame) {
      const bool first = frame == 1;
      expected += fmt::format("{} 1 {} {} \"{}\"\n", frame, first ? 1 : 2, first ? 1 : 4,
                              first ? "DropShadowFilter " : each.after);
      expected += fmt::format("{} 2 1 4 \"DropShadowFilter \"\n", frame);
    }
    expected.pop_back();
    EXPECT_EQ(player.output(), expected) << each.name;
    // In the last frame the squares cover (110, 30) to (130, 50) and (110, 90) to (130, 110), each shadow up to the
    // right of its square.
    EXPECT_EQ(player.pixel(132, 88), 0xFF0000u) << each.name;
    EXPECT_EQ(player.pixel(132, 28), each.after.empty() ? 0xFFFFFFu : 0xFF0000u) << each.name;
  }
}

}  // namespace
}  // namespace ruvi
