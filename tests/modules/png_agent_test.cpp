// PNG files that netpbm writes import to the pixels it was given, and what the agent writes pngcheck accepts and
// netpbm reads back.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <sstream>

#include "graphics/codecs/image_io.h"
#include "graphics/pixmap/pixmap.h"
#include "interfaces/receptors.h"
#include "platform/files/file_kind.h"
#include "platform/streams/buf_stream.h"
#include "registry/media/agents.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// The one format code that these tests give to the image reader, the image writer and the data
// objects.
constexpr FourCC kPng = fourCC("PNGf");

// A netpbm image: grey or RGB samples row by row, and an optional alpha plane.
struct Samples {
  int width = 0;
  int height = 0;
  // The largest sample value, for colour and alpha alike. Above 255 a sample takes two bytes in
  // the netpbm file.
  int maxval = 255;
  // 1 for grey or 3 for RGB; alpha is not counted here.
  int channels = 3;
  std::vector<int> values;
  // One value for each pixel, or empty when the image has no alpha.
  std::vector<int> alpha;

  // The channel count is an argument rather than the member because the alpha plane of an RGB
  // image is written through here too, as a grey image of the same size and maxval.
  std::string netpbm(const std::vector<int>& plane, int planeChannels) const {
    std::string out = (planeChannels == 1 ? "P5 " : "P6 ") + std::to_string(width) + " " + std::to_string(height) +
                      " " + std::to_string(maxval) + "\n";
    for (const int v : plane) {
      // Two-byte samples go high byte first, as netpbm reads them: 0x1234 becomes 12 34.
      if (maxval > 255) out.push_back(static_cast<char>(v >> 8));
      out.push_back(static_cast<char>(v));
    }
    return out;
  }
  // The 8-bit value that a sample becomes.
  int reduced(int v) const { return maxval > 255 ? v >> 8 : v * 255 / maxval; }
  // What the decoder must give as 0xRRGGBB. A grey value is repeated in the three components:
  // sample 1 of maxval 3 reduces to 1 * 255 / 3 = 85, or 0x55, and times 0x010101 that is
  // 0x555555. A 16-bit sample keeps its high byte only.
  uint32_t expectedRgb(int x, int y) const {
    const size_t at = static_cast<size_t>(y * width + x) * static_cast<size_t>(channels);
    if (channels == 1) return static_cast<uint32_t>(reduced(values[at]) * 0x010101);
    return static_cast<uint32_t>(reduced(values[at]) << 16 | reduced(values[at + 1]) << 8 | reduced(values[at + 2]));
  }
};

// Samples that look irregular but are the same on each run, held within 0 to maxval by the
// remainder. With maxval 255, sample 1 is 7919 % 256 = 239 and sample 3 is (23757 + 1) % 256 =
// 206.
Samples pattern(int width, int height, int maxval, int channels) {
  Samples s{width, height, maxval, channels, {}, {}};
  for (int i = 0; i < width * height * channels; ++i) s.values.push_back((i * 7919 + i / 3) % (maxval + 1));
  return s;
}

// Works on its own copy of the samples. The first pixel is fully clear and the alpha climbs by 37,
// wrapping past maxval: with 255, pixel 7 gets 259 % 256 = 3. With 65535 the fifteen pixels of a 5
// by 3 image end at 518, which reduces to 2.
Samples withAlpha(Samples s) {
  for (int i = 0; i < s.width * s.height; ++i) s.alpha.push_back((i * 37) % (s.maxval + 1));
  return s;
}

// A ColorSpec component has 16 bits, of which the high byte is kept, so 0xFFFF becomes 0xFF.
uint32_t rgbOf(const ColorSpec& c) {
  return static_cast<uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8);
}

// Lets a test ask for a pixel's colour in the same way whether the image decoded to indexes or to
// 32-bit pixels. Both methods dereference the pixmap, so a caller first checks that decoding gave
// one.
struct DecodedPixels {
  DecodedImage image;
  uint32_t rgb(int x, int y) const {
    const Pixmap& p = *image.pixmap;
    // The top byte is masked off because it holds alpha, which is compared separately.
    if (!p.isIndexed()) return p.row32(y)[x] & 0xFFFFFF;
    const ColorSpec c = image.colorTable->colors[static_cast<size_t>(pix_GetRawPixel(p, x, y).value_or(0))];
    return rgbOf(c);
  }
  // Reads a 32-bit pixel directly and so does not suit an indexed pixmap. An image whose palette
  // has transparency is expected to decode to 32-bit pixels as well.
  int alpha(int x, int y) const { return static_cast<int>(image.pixmap->row32(y)[x] >> 24); }
};

// A refused file shows as a null pixmap in the result, which is what the tests of damaged files
// look for.
DecodedPixels decode(const std::string& bytes) {
  const auto stream = strm_NewMemory(Bytes(bytes.begin(), bytes.end()));
  return {img_ReadImage(*stream, kPng)};
}

// A PNM or PGM that netpbm wrote, as its samples.
std::vector<int> readNetpbm(const std::string& file) {
  std::istringstream in(file);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  // One whitespace character stands between maxval and the samples. Left unread, it would be taken
  // for the first sample and shift the others.
  in.get();
  // The samples of an RGB image come back interleaved, so pixel n starts at 3 * n; those of a grey
  // image or an alpha plane are one for each pixel.
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<int> samples;
  for (int i = 0; i < width * height * channels; ++i) {
    int v = in.get();
    if (maxval > 255) v = v << 8 | in.get();
    samples.push_back(v);
  }
  return samples;
}

// gtest builds the fixture anew for each test, so a test has its own session and its own folder.
// Files are named without a path in the commands, which work inside that folder.
class PngAgent : public testing::Test {
 protected:
  AuthoringSession session_;
  TempFolder folder_;
};

// For each case pnmtopng makes a PNG from known samples, pngcheck says which kind it made, and the
// agent's pixels are compared with the samples. The kind is checked before the decoding because
// pnmtopng picks the encoding itself; without that check a case could pass while testing another
// colour type.
TEST_F(PngAgent, ImportsEveryColourTypeDepthAndInterlace) {
  const struct {
    Samples samples;
    // With -force pnmtopng stays close to its input; without it, it may turn to a palette or fewer
    // bits, which the palette cases rely on.
    std::string options;
    std::string kind;  // as pngcheck names it
  } cases[] = {
      {pattern(9, 3, 1, 1), "", "1-bit grayscale"},
      {pattern(9, 3, 3, 1), "", "2-bit grayscale"},
      {pattern(9, 3, 15, 1), "-force", "4-bit grayscale"},
      {pattern(9, 3, 255, 1), "-force", "8-bit grayscale"},
      {pattern(5, 3, 65535, 1), "-force", "16-bit grayscale"},
      {pattern(5, 4, 255, 3), "-force", "24-bit RGB"},
      {pattern(5, 4, 65535, 3), "-force", "48-bit RGB"},
      {pattern(4, 3, 255, 3), "", "palette"},
      {pattern(11, 9, 255, 3), "-force -interlace", "24-bit RGB, interlaced"},
      {pattern(11, 9, 3, 1), "-interlace", "2-bit grayscale, interlaced"},
      {withAlpha(pattern(5, 3, 255, 3)), "-force", "32-bit RGB+alpha"},
      {withAlpha(pattern(5, 3, 65535, 3)), "-force", "64-bit RGB+alpha"},
      {withAlpha(pattern(5, 3, 255, 1)), "-force", "16-bit grayscale+alpha"},
      {withAlpha(pattern(4, 3, 255, 3)), "", "palette+trns"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    const Samples& s = each.samples;
    folder_.write("in.pnm", s.netpbm(s.values, s.channels));
    std::string options = each.options;
    // pnmtopng takes alpha as a separate grey image, so it is written beside the colours and named
    // in the options.
    if (!s.alpha.empty()) {
      folder_.write("alpha.pgm", s.netpbm(s.alpha, 1));
      options += " -alpha=alpha.pgm";
    }
    ASSERT_TRUE(folder_.run("pnmtopng " + options + " in.pnm > in.png 2>/dev/null && pngcheck in.png > check.txt"));
    EXPECT_NE(folder_.read("check.txt").find(each.kind), std::string::npos) << folder_.read("check.txt");

    const DecodedPixels pixels = decode(folder_.read("in.png"));
    // These checks stop the test when they fail, since the loops below index the pixmap by the
    // size of the samples.
    ASSERT_TRUE(pixels.image.pixmap);
    ASSERT_EQ(pixels.image.pixmap->width, s.width);
    ASSERT_EQ(pixels.image.pixmap->height, s.height);
    // Alpha stays, as a channel of its own or a palette's transparency.
    const bool keepsAlpha = !s.alpha.empty();
    EXPECT_EQ(pixels.image.pixmap->hasAlpha(), keepsAlpha);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        ASSERT_EQ(pixels.rgb(x, y), s.expectedRgb(x, y)) << x << "," << y;
        if (keepsAlpha) {
          // Alpha goes from 16 bits to 8 by the same rule as the colours.
          ASSERT_EQ(pixels.alpha(x, y), s.reduced(s.alpha[static_cast<size_t>(y * s.width + x)]));
        }
      }
    }
  }
}

TEST_F(PngAgent, RefusesDamagedFilesWholly) {
  const Samples s = pattern(40, 30, 255, 3);
  folder_.write("in.pnm", s.netpbm(s.values, 3));
  ASSERT_TRUE(folder_.run("pnmtopng -force in.pnm > in.png"));
  const std::string good = folder_.read("in.png");
  // The undamaged file has to decode first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(decode(good).image.pixmap);

  // A header that claims more pixels than any image may have is refused before anything is made for them.
  std::string huge = good.substr(0, 33) + good.substr(good.find("IEND") - 4);
  // Writes a number high byte first, as PNG stores it. The copy above keeps 33 bytes, the 8 of the
  // signature and the 25 of the header chunk: length at 8, type at 12, width at 16, height at 20
  // and checksum at 29. The end chunk is joined on from its length field, 4 bytes before its name.
  const auto put32 = [&huge](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, 900000);  // width
  put32(20, 900000);  // height
  // The checksum covers the chunk's type and its data, 4 + 13 = 17 bytes from offset 12. It is
  // made again so that the header is consistent and only the size, 900000 by 900000, remains as a
  // ground for refusal.
  put32(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17)));
  EXPECT_FALSE(decode(huge).image.pixmap);

  std::string badCrc = good;
  // Ten bytes from the start of the name is six bytes into the compressed data, so the chunk no
  // longer matches its checksum.
  badCrc[good.find("IDAT") + 10] ^= 0x55;
  // In order: a file cut in half, one cut three bytes before the end of its header chunk, the one
  // with the changed data, a signature with nothing after it, and a whole file whose first six
  // bytes are those of a GIF.
  for (const std::string& bad : std::vector<std::string>{good.substr(0, good.size() / 2), good.substr(0, 30), badCrc,
                                                         std::string("\x89PNG\r\n\x1a\n"), "GIF89a" + good.substr(6)}) {
    EXPECT_FALSE(decode(bad).image.pixmap) << bad.size();
  }
}

// A linked image is read from its file again once the movie is opened anew, and its kind is known only by its name.
TEST_F(PngAgent, ImportsIntoMembersFromScripts) {
  const Samples s = pattern(6, 2, 255, 3);
  folder_.write("in.pnm", s.netpbm(s.values, 3));
  ASSERT_TRUE(folder_.run("pnmtopng -force in.pnm > in.png"));
  // The last pixel of the 6 by 2 image, where a wrong row length or row order would show.
  const uint32_t corner = s.expectedRgb(5, 1);
  const std::string expected = "6 2 rgb(" + std::to_string(corner >> 16) + ", " + std::to_string((corner >> 8) & 0xFF) +
                               ", " + std::to_string(corner & 0xFF) + ")";
  const std::string file = "\"" + (folder_ / "in.png") + "\"";
  constexpr std::string_view kShow = "put m.width, m.height, m.image.getPixel(5, 1)";
  // The first member holds the image itself and the second is linked to the file; both must show
  // the same size and colour before the movie is saved.
  EXPECT_EQ(session_.run("m = new(#bitmap, member 1)\nm.importFileInto(" + file + ")\n" + std::string(kShow)),
            expected);
  EXPECT_EQ(session_.run("m = new(#bitmap, member 2)\nm.importFileInto(" + file + ", [#linked: true])\n" +
                         std::string(kShow)),
            expected);
  ASSERT_TRUE(session_.save(folder_ / "both.vmov"));

  // A second session opens the saved movie, so the answer comes from what was saved, or from the
  // linked file, and not from the members of the first session.
  AuthoringSession reader;
  for (const int number : {1, 2}) {
    EXPECT_EQ(reader.run("go movie \"" + (folder_ / "both.vmov") + "\"\nm = member " + std::to_string(number) + "\n" +
                         std::string(kShow)),
              expected)
        << number;
  }
}

// A clear colour shows the stage through a sprite of the image, and an opaque one covers it, whether a palette's
// transparency, an RGB image's clear colour, of 5, 8 or 16 bits a component, or a grey image's alpha makes it clear.
TEST_F(PngAgent, ClearColoursShowTheStage) {
  std::string rgb = "P6 20 20 255\n", deep = "P6 20 20 65535\n", five = "P6 20 20 31\n", grey = "P5 20 20 255\n";
  // Copies only the header, which the grey image and its alpha share, so this has to come before
  // the loop adds samples.
  std::string alpha = grey;
  for (int i = 0; i < 400; ++i) {
    // The 400 pixels are 20 rows of 20, and the first ten of each row are the opaque half.
    const bool left = i % 20 < 10;
    // The lengths are given because the samples contain zero bytes, at which a string made from
    // the bare literal would end.
    rgb += left ? std::string("\xFF\0\0", 3) : std::string("\0\xFF\0", 3);
    deep += left ? std::string("\xFF\xFF\0\0\0\0", 6) : std::string("\0\0\xFF\xFF\0\0", 6);
    five += left ? std::string("\x1F\0\0", 3) : std::string("\0\x1F\0", 3);
    grey += left ? '\0' : '\x80';
    // The clear half has alpha 0 over a mid grey, so if the alpha were ignored that grey would
    // show in place of the stage.
    alpha += left ? '\xFF' : '\0';
  }
  folder_.write("rgb.ppm", rgb);
  folder_.write("deep.ppm", deep);
  folder_.write("five.ppm", five);
  folder_.write("grey.pgm", grey);
  folder_.write("alpha.pgm", alpha);
  const struct {
    // The kind holds two phrases with a bar between them, and pngcheck's report must contain both.
    std::string command, kind;  // as pngcheck tells the image and its transparency
    // The colour expected in the opaque half: red, or black for the grey image.
    uint32_t left;
  } cases[] = {
      {"pnmtopng -transparent=rgb:00/ff/00 rgb.ppm", "bit palette, non-interlaced|chunk tRNS", 0xFF0000},
      {"pnmtopng -force -transparent=rgb:00/ff/00 rgb.ppm", "24-bit RGB|chunk tRNS", 0xFF0000},
      {"pnmtopng -force -transparent=rgb:00/ff/00 deep.ppm", "48-bit RGB|chunk tRNS", 0xFF0000},
      {"pnmtopng -force -transparent=rgb:00/ff/00 five.ppm", "red = 5|chunk tRNS", 0xFF0000},
      {"pnmtopng -force -alpha=alpha.pgm grey.pgm", "grayscale+alpha|IDAT", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(folder_.run(c.command + " > in.png && pngcheck -v in.png > check.txt"));
    const size_t bar = c.kind.find('|');
    for (const std::string& said : {c.kind.substr(0, bar), c.kind.substr(bar + 1)}) {
      ASSERT_NE(folder_.read("check.txt").find(said), std::string::npos) << folder_.read("check.txt");
    }
    TestBundle bundle;
    // The script puts the image on a sprite at (40, 40). The test then looks at (33, 40) for the
    // opaque half, at (46, 40) for the clear half and at (5, 5) for the bare stage.
    bundle.author("a.vmov", "m = new(#bitmap)\nm.importFileInto(\"" + (folder_ / "in.png") +
                                "\")\nthe stageColor = 4\nbeginRecording\nsprite(1).member = m\n"
                                "sprite(1).loc = point(40, 40)\nupdateFrame\nendRecording");
    HeadlessPlayer player(bundle);
    const uint32_t stage = player.pixel(5, 5);
    EXPECT_EQ(player.pixel(33, 40), c.left);
    EXPECT_EQ(player.pixel(46, 40), stage);
    // Were the stage the same colour as the opaque half, the checks above could not tell a drawn
    // sprite from a missing one.
    EXPECT_NE(stage, c.left);
  }
}

// Keeps what a reader offers and says, and takes RGB.
class Inspector final : public Component<IZunReceptorPixels> {
 public:
  std::vector<PixelLayout> offered;
  ImageInfo info;
  // Takes RGB without looking for it among the offers; the files this reads are expected to offer
  // it in each case.
  ZunResult ChoosePixelType(std::span<const PixelLayout> layouts, PixelLayout& chosen) override {
    offered.assign(layouts.begin(), layouts.end());
    chosen = PixelLayout::Rgb;
    return kOk;
  }
  ZunResult BeginImage(const ImageInfo& given) override { return info = given, kOk; }
  // The rows are dropped, as the test asks only about the offers and the image's description.
  ZunResult WriteRow(int32_t, ByteSpan) override { return kOk; }
  ZunResult EndImage() override { return kOk; }
};

// Feeds three rows of red, green and blue, in RGB only.
class RgbSource final : public Component<IZunReader> {
 public:
  std::span<const ZunID> ReceptorKinds() override { return kinds_; }
  // The pixels are made in ReadInto, so no data object is needed and any is accepted.
  ZunResult SetDataObject(Ref<DataObject>) override { return kOk; }
  ZunResult ReadInto(IZunUnknown& receptor, const ZunID&) override {
    const auto pixels = query<IZunReceptorPixels>(receptor);
    // A single offer leaves the receptor no palette to choose, whatever its options ask for.
    const PixelLayout offered[] = {PixelLayout::Rgb};
    PixelLayout chosen{};
    // A receptor that refuses the layout or the image ends the reading, and its result is handed
    // back.
    if (const ZunResult result = pixels->ChoosePixelType(offered, chosen); failed(result)) return result;
    // Two pixels of three one-byte components make the 6 bytes of a row.
    ImageInfo info{.width = 2, .height = 3, .rowBytes = 6, .layout = chosen, .components = 3, .bitsPerComponent = 8};
    if (const ZunResult result = pixels->BeginImage(info); failed(result)) return result;
    for (int32_t y = 0; y < 3; ++y) {
      Bytes row(6, 0);
      // Sets one component in both pixels: row 1 becomes 0 255 0 0 255 0, two green pixels.
      row[static_cast<size_t>(y)] = row[static_cast<size_t>(y) + 3] = 255;
      pixels->WriteRow(y, row);
    }
    return pixels->EndImage();
  }

 private:
  const ZunID kinds_[1] = {IZunReceptorPixels::kId};
};

// Feeds a palette of three with each index's alpha beside it: red opaque, green half, blue clear.
class PairSource final : public Component<IZunReader> {
 public:
  std::span<const ZunID> ReceptorKinds() override { return kinds_; }
  ZunResult SetDataObject(Ref<DataObject>) override { return kOk; }
  ZunResult ReadInto(IZunUnknown& receptor, const ZunID&) override {
    const auto pixels = query<IZunReceptorPixels>(receptor);
    const PixelLayout offered[] = {PixelLayout::IndexedWithAlpha};
    PixelLayout chosen{};
    if (const ZunResult result = pixels->ChoosePixelType(offered, chosen); failed(result)) return result;
    // One component is declared, the index, yet a row takes 3 * 2 = 6 bytes because an alpha byte
    // follows each index.
    ImageInfo info{.width = 3, .height = 1, .rowBytes = 6, .layout = chosen, .components = 1, .bitsPerComponent = 8};
    info.colors = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
    if (const ZunResult result = pixels->BeginImage(info); failed(result)) return result;
    // Pairs of index and alpha: (0, 255), (1, 128) and (2, 0).
    pixels->WriteRow(0, Bytes{0, 255, 1, 128, 2, 0});
    return pixels->EndImage();
  }

 private:
  const ZunID kinds_[1] = {IZunReceptorPixels::kId};
};

// The alpha arrives with the pixels but a palette PNG stores it by colour, so the writer has to
// bring each index's alpha over to its palette entry.
TEST_F(PngAgent, WritesThePaletteAsTransparentAsItsPixels) {
  Ref<IZunAgentServices> agents;
  ASSERT_EQ(reg_CreateInstance(kMediaServicesClassId, agents), kOk);
  const auto writers = agents->EnumerateWriters(std::span(&IZunReceptorPixels::kId, 1));
  ASSERT_FALSE(writers.empty());
  Ref<IZunWriter> writer;
  // The writer is given its source here and draws the pixels from it during WriteFrom, through the
  // receptor that the source's ReadInto is handed.
  ASSERT_EQ(agents->NewWriter(writers.front(), makeRef<PairSource>(), writer), kOk);
  const auto out = makeRef<CMemStream>();
  ASSERT_EQ(out->Open(StreamMode::Write, StreamSettings::Random), kOk);
  ASSERT_EQ(writer->WriteFrom(*out), kOk);
  folder_.write("out.png", asText(out->handle()->bytes()));
  ASSERT_TRUE(
      folder_.run("pngcheck out.png > check.txt && pngtopnm out.png 2>/dev/null > out.pnm && pngtopnm -alpha out.png > "
                  "alpha.pgm"));
  EXPECT_NE(folder_.read("check.txt").find("palette+trns"), std::string::npos) << folder_.read("check.txt");
  // The clear blue keeps its colour in the file; only the alpha plane says that it does not show.
  EXPECT_EQ(readNetpbm(folder_.read("out.pnm")), (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0, 255}));
  EXPECT_EQ(readNetpbm(folder_.read("alpha.pgm")), (std::vector<int>{255, 128, 0}));
}

TEST_F(PngAgent, OffersLayoutsByColourTypeAndWritesByOptions) {
  Ref<IZunAgentServices> agents;
  ASSERT_EQ(reg_CreateInstance(kMediaServicesClassId, agents), kOk);
  using enum PixelLayout;
  // The offers are compared with their order, the file's own layout first. The dpi comes from
  // pnmtopng's size option in pixels per metre, 3780 * 0.0254 = 96.01, taken as 96; a file that
  // states no size gives 72.
  const struct {
    Samples samples;
    std::string options;
    std::vector<PixelLayout> offered;
    int dpi;
  } cases[] = {
      {pattern(3, 2, 1, 1), "", {TwoTone, Indexed, Rgb}, 72},
      {withAlpha(pattern(3, 2, 65535, 3)), "-force -size='3780 3780 1'", {Deep, Rgba, Rgb}, 96},
      {withAlpha(pattern(3, 2, 255, 3)), "", {IndexedWithAlpha, Rgba, Indexed, Rgb}, 72},
  };
  for (const auto& each : cases) {
    const Samples& s = each.samples;
    folder_.write("in.pnm", s.netpbm(s.values, s.channels));
    // The file is written in each case to keep the steps alike, but it is named to pnmtopng only
    // when the samples have alpha.
    folder_.write("alpha.pgm", s.netpbm(s.alpha.empty() ? s.values : s.alpha, 1));
    ASSERT_TRUE(
        folder_.run("pnmtopng " + each.options + (s.alpha.empty() ? "" : " -alpha=alpha.pgm") + " in.pnm > in.png"));
    const std::string file = folder_.read("in.png");
    const auto data = makeRef<DataObject>();
    data->SetBytes(kPng, Bytes(file.begin(), file.end()));
    Ref<IZunReader> reader;
    // The reader is found from the format of the bytes in the data object and the kind of receptor
    // wanted.
    ASSERT_EQ(agents->FindReader(data, IZunReceptorPixels::kId, reader), kOk);
    const auto inspector = makeRef<Inspector>();
    ASSERT_EQ(reader->ReadInto(*inspector, IZunReceptorPixels::kId), kOk);
    EXPECT_EQ(inspector->offered, each.offered);
    EXPECT_EQ(inspector->info.horizontalDpi, each.dpi);
  }

  // A palette is asked for, but the source has only RGB: RGB is written, and interlaced when asked.
  const auto writers = agents->EnumerateWriters(std::span(&IZunReceptorPixels::kId, 1));
  ASSERT_FALSE(writers.empty());
  for (const int64_t interlaced : {0, 1}) {
    Ref<IZunWriter> writer;
    ASSERT_EQ(agents->NewWriter(writers.front(), makeRef<RgbSource>(), writer), kOk);
    // The options start from the writer's own dictionary and are set before WriteFrom, which is
    // where they take effect.
    const Ref<RegistryDict> options = writer->NewFormatDict();
    options->Put("PixelFormat_BitsPerPixel", int64_t{8}).Put("PixelFormat_Interlaced", interlaced);
    ASSERT_EQ(writer->SetFormatDict(options), kOk);
    const auto out = makeRef<CMemStream>();
    ASSERT_EQ(out->Open(StreamMode::Write, StreamSettings::Random), kOk);
    ASSERT_EQ(writer->WriteFrom(*out), kOk);
    folder_.write("out.png", asText(out->handle()->bytes()));
    ASSERT_TRUE(folder_.run("pngcheck out.png > check.txt && pngtopnm out.png > out.pnm"));
    // The comma keeps the two phrases apart: "RGB, interlaced" does not occur within "RGB,
    // non-interlaced".
    EXPECT_NE(folder_.read("check.txt").find(interlaced ? "24-bit RGB, interlaced" : "24-bit RGB, non-interlaced"),
              std::string::npos);
    EXPECT_EQ(readNetpbm(folder_.read("out.pnm")),
              (std::vector<int>{255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255}));
  }
}

// What the agent reads it writes again in the layout the file offers first, its pixels, alpha and resolution kept,
// as pngcheck and netpbm read both files.
TEST_F(PngAgent, WritesWhatItReadsInTheLayoutOfferedFirst) {
  Ref<IZunAgentServices> agents;
  ASSERT_EQ(reg_CreateInstance(kMediaServicesClassId, agents), kOk);
  const auto writers = agents->EnumerateWriters(std::span(&IZunReceptorPixels::kId, 1));
  ASSERT_FALSE(writers.empty());
  // Resolution passes through as dots per inch and back. 96 dpi is 3779.5 pixels per metre and 300
  // dpi is 11811.02, which round to the 3780 and 11811 expected. In the last case the 12 pixels
  // have 12 different alphas, none of them 255, so the palette needs a transparency entry for
  // each.
  const struct {
    Samples samples;
    std::string options;
    std::string kind;  // as pngcheck names what is written
  } cases[] = {
      {pattern(11, 3, 1, 1), "", "1-bit grayscale"},
      {pattern(4, 3, 255, 3), "", "8-bit palette"},
      {pattern(5, 4, 255, 3), "-force -size='3780 3780 1'", "3780x3780 pixels/meter"},
      {pattern(5, 4, 255, 3), "-force -size='11811 11811 1'", "11811x11811 pixels/meter"},
      {pattern(5, 4, 31, 3), "-force", "red = 5"},
      {withAlpha(pattern(5, 3, 65535, 3)), "-force", "64-bit RGB+alpha"},
      {withAlpha(pattern(4, 3, 255, 3)), "", "12 transparency entries"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    const Samples& s = each.samples;
    folder_.write("in.pnm", s.netpbm(s.values, s.channels));
    folder_.write("alpha.pgm", s.netpbm(s.alpha.empty() ? s.values : s.alpha, 1));
    ASSERT_TRUE(folder_.run("pnmtopng " + each.options + (s.alpha.empty() ? "" : " -alpha=alpha.pgm") +
                            " in.pnm > in.png 2>/dev/null"));
    const std::string file = folder_.read("in.png");
    const auto data = makeRef<DataObject>();
    data->SetBytes(kPng, Bytes(file.begin(), file.end()));
    Ref<IZunReader> reader;
    ASSERT_EQ(agents->FindReader(data, IZunReceptorPixels::kId, reader), kOk);
    Ref<IZunWriter> writer;
    // The reader found for the file is itself the writer's source, so no test code touches the
    // pixels or picks the layout.
    ASSERT_EQ(agents->NewWriter(writers.front(), reader, writer), kOk);
    const auto out = makeRef<CMemStream>();
    ASSERT_EQ(out->Open(StreamMode::Write, StreamSettings::Random), kOk);
    ASSERT_EQ(writer->WriteFrom(*out), kOk);
    folder_.write("out.png", asText(out->handle()->bytes()));
    ASSERT_TRUE(folder_.run("pngcheck -v out.png > check.txt")) << folder_.read("check.txt");
    EXPECT_NE(folder_.read("check.txt").find(each.kind), std::string::npos) << folder_.read("check.txt");
    // The first pass compares the colours and the second the alpha. Decoded pixels are compared
    // rather than the PNG files, whose compressed bytes may differ for the same image.
    for (const char* plane : {"", "-alpha"}) {
      ASSERT_TRUE(
          folder_.run(fmt::format("pngtopam {0} in.png > in.pam 2>/dev/null && pngtopam {0} out.png > "
                                  "out.pam 2>/dev/null",
                                  plane)));
      EXPECT_EQ(folder_.read("out.pam"), folder_.read("in.pam")) << plane;
    }
  }
}

// Pixels as a pixmap would hold them: 0xAARRGGBB, or indexes into a four-colour table.
Ref<Pixmap> testPixmap(PixelFormat format) {
  const Ref<ColorTable> table = format.depth <= 8 ? clr_NewColorTable(4) : nullptr;
  if (table) {
    (void)clr_SetColors(*table, 0,
                        std::vector<ColorSpec>{ColorSpec::fromRgb(255, 255, 255), ColorSpec::fromRgb(200, 10, 20),
                                               ColorSpec::fromRgb(0, 90, 180), ColorSpec::fromRgb(0, 0, 0)});
  }
  // Seven pixels a row take 7 bits at depth 1 and 14 at depth 2, so rows end within a byte.
  Ref<Pixmap> pixmap = pix_NewPixmap(format, table, 7, 5);
  for (int y = 0; y < pixmap->height; ++y) {
    for (int x = 0; x < pixmap->width; ++x) {
      // Red and alpha grow along a row and green down the rows, so swapped axes or components
      // would show. The largest values fit a byte: at (6, 4) alpha is 240, red 180 and green 200.
      const uint32_t raw = format.depth <= 8
                               ? static_cast<uint32_t>(x + y) % 4
                               : static_cast<uint32_t>((x * 40) << 24 | (x * 30) << 16 | (y * 50) << 8 | 99);
      // A direct format without alpha gets its top byte filled, while indexes and real alpha stay
      // as computed.
      pix_SetRawPixel(*pixmap, x, y, format.alphaDepth != 0 || format.depth <= 8 ? raw : raw | 0xFF000000);
    }
  }
  return pixmap;
}

TEST_F(PngAgent, ExportsWhatNetpbmReadsBack) {
  // The 16-bit pixmap has five bits a component, which the file holds as 24-bit RGB.
  const struct {
    PixelFormat format;
    std::string kind;
  } cases[] = {
      {kFormatArgb32, "32-bit RGB+alpha"}, {kFormatRgb32, "24-bit RGB"}, {{8, 0}, "8-bit palette"},
      {{2, 0}, "2-bit palette"},           {{16, 0}, "24-bit RGB"},      {{1, 0}, "1-bit palette"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    const Ref<Pixmap> pixmap = testPixmap(each.format);
    const auto stream = strm_NewMemory();
    ASSERT_TRUE(img_WriteImage(*stream, *pixmap, pixmap->colorTable.get(), kPng, false));
    // Writing leaves the stream at its end, so it is wound back before the bytes are read.
    stream->seek(0);
    const std::optional<Bytes> written = stream->readRest();
    ASSERT_TRUE(written);
    folder_.write("out.png", asText(*written));
    ASSERT_TRUE(folder_.run(
        "pngcheck out.png > check.txt && pngtopnm out.png 2>/dev/null > out.pnm && pngtopnm -alpha out.png > "
        "alpha.pgm"))
        << folder_.read("check.txt");
    EXPECT_NE(folder_.read("check.txt").find(each.kind), std::string::npos) << folder_.read("check.txt");

    std::vector<int> rgb = readNetpbm(folder_.read("out.pnm"));
    const std::vector<int> alpha = readNetpbm(folder_.read("alpha.pgm"));
    // netpbm keeps the five significant bits that the file says it has.
    if (pixmap->depth == 16) std::ranges::transform(rgb, rgb.begin(), [](int v) { return v << 3 | v >> 2; });
    // The loops index by the pixmap's size, so a plane of another length stops the test here.
    ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * pixmap->width * pixmap->height));
    for (int y = 0; y < pixmap->height; ++y) {
      for (int x = 0; x < pixmap->width; ++x) {
        const size_t at = static_cast<size_t>(y * pixmap->width + x);
        uint32_t expected = pix_GetRawPixel(*pixmap, x, y).value_or(0);
        if (pixmap->isIndexed()) {
          const ColorSpec c = pixmap->colorTable->colors[expected];
          expected = 0xFF000000 | rgbOf(c);
        } else if (pixmap->depth == 16) {  // five bits a component, widened
          // Repeats the top bits in the low ones so that the full range is kept: 31 becomes 248 |
          // 7 = 255 and 16 becomes 128 | 4 = 132. The mask drops the components that lie above the
          // one shifted down.
          const auto widen = [](uint32_t v) { return (v & 0x1F) << 3 | (v & 0x1F) >> 2; };
          expected = widen(expected >> 10) << 16 | widen(expected >> 5) << 8 | widen(expected);
        }
        EXPECT_EQ(static_cast<uint32_t>(rgb[3 * at] << 16 | rgb[3 * at + 1] << 8 | rgb[3 * at + 2]),
                  expected & 0xFFFFFF);
        if (each.format.alphaDepth != 0) {
          EXPECT_EQ(alpha[at], static_cast<int>(expected >> 24));
        }
      }
    }
    // And it comes back in through the agent as netpbm read it.
    const DecodedPixels again = decode(std::string(asText(*written)));
    ASSERT_TRUE(again.image.pixmap);
    // The red sample of pixel (3, 2), which in rows of 7 is 3 * (2 * 7 + 3) = 51.
    const size_t probe = 3 * static_cast<size_t>(2 * pixmap->width + 3);
    EXPECT_EQ(again.rgb(3, 2), static_cast<uint32_t>(rgb[probe] << 16 | rgb[probe + 1] << 8 | rgb[probe + 2]));
  }
}

// An indexed image without a table of its own, as a GIF with no colour table decodes, is in the system palette.
TEST_F(PngAgent, ExportsAnIndexedImageWithoutATableInTheSystemPalette) {
  const Ref<Pixmap> pixmap = pix_NewPixmap({8, 0}, {}, 2, 1);
  ASSERT_TRUE(pixmap);
  // The first and last indexes of an 8-bit table, which show its direction as well as that a table
  // was supplied.
  pixmap->row(0)[0] = 0;
  pixmap->row(0)[1] = 255;
  const auto stream = strm_NewMemory();
  ASSERT_TRUE(img_WriteImage(*stream, *pixmap, nullptr, kPng, false));
  stream->seek(0);
  const std::optional<Bytes> written = stream->readRest();
  ASSERT_TRUE(written);
  const DecodedPixels again = decode(std::string(asText(*written)));
  ASSERT_TRUE(again.image.pixmap);
  EXPECT_EQ(again.rgb(0, 0), 0xFFFFFFu);  // the system palette runs from white
  EXPECT_EQ(again.rgb(1, 0), 0x000000u);  // to black
}

}  // namespace
}  // namespace ruvi
