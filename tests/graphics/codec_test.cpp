// The decoders are compared with netpbm, giflib and libjpeg's own tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// It needs <cstdio> first.
#include <jpeglib.h>

#include "graphics/codecs/bitd.h"
#include "graphics/codecs/dib.h"
#include "graphics/codecs/gif.h"
#include "graphics/codecs/jpeg.h"
#include "graphics/color/builtin_palettes.h"
#include "platform/base/error_word.h"
#include "platform/streams/buf_stream.h"
#include "support/pixels.h"

namespace ruvi {
namespace {

// The parentheses make a subshell, so the redirection silences the whole pipeline and not just its
// last command. The status checked is the last command's; an earlier failure shows itself in the
// bytes that are missing.
Bytes outputOf(const std::string& command) {
  Bytes output;
  FILE* pipe = popen(("(" + command + ") 2>/dev/null").c_str(), "r");
  for (int c; (c = std::fgetc(pipe)) != EOF;) output.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

// Gives the tool's picture as one 0xRRGGBB value a pixel, top row first. ppmtoppm turns bitmaps
// and grey maps into three components, and pamdepth scales them to 0 to 255 and writes text. The
// process id keeps tests in parallel processes from sharing a file.
RawPixels colorsByTool(const std::string& tool, const Bytes& file) {
  const std::string path = testing::TempDir() + "ruvi-image-" + std::to_string(getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::ssize(file));
  const Bytes text = outputOf(tool + " < " + path + " | ppmtoppm | pamdepth -plain 255");
  std::filesystem::remove(path);
  std::istringstream ppm(std::string(text.begin(), text.end()));
  std::string header;
  // Skips the magic number, width, height and maximum value, so the comparison covers the pixels
  // and their number but not the dimensions.
  ppm >> header >> header >> header >> header;
  RawPixels colors;
  for (uint32_t red, green, blue; ppm >> red >> green >> blue;) colors.push_back(red << 16 | green << 8 | blue);
  return colors;
}

DecodedImage read(const Bytes& file, FourCC kind = kImageKindUnknown) {
  return img_ReadImage(*strm_NewMemory(file), kind);
}

const std::string kGreyNoise = "pgmnoise -randomseed=1 131 77";
const std::string kColorNoise = kGreyNoise + " | pgmtoppm rgb:10/80/20-rgb:ff/30/c0";

TEST(ImageImport, DecodesWhatTheToolsDecode) {
  // Each case pairs a command that makes a file with the tool that decodes it. Ten greys (maximum
  // value 9) fit the 16 colours of 4 bits, an interlaced GIF of three rows has an empty second
  // pass, and a width of 300 needs both bytes of its field.
  const std::pair<std::string, std::string> cases[] = {
      {kColorNoise + " | ppmtobmp -bpp 24", "bmptopnm"},
      {kColorNoise + " | ppmtobmp -bpp 8", "bmptopnm"},
      {kColorNoise + " | ppmtobmp -os2 -bpp 8", "bmptopnm"},
      {kGreyNoise + " | pamdepth 9 | ppmtobmp -bpp 4", "bmptopnm"},
      {"pbmmake -gray 13 5 | ppmtobmp", "bmptopnm"},
      {kColorNoise + " | pamtogif", "giftopnm"},
      {kColorNoise + " | pamtogif -noclear", "giftopnm"},
      {kColorNoise + " | pamtogif | giftool -i on", "giftopnm"},
      {kGreyNoise + " | pamcut -height 3 | pamtogif -interlace -comment hello", "giftopnm"},
      {"pbmmake -gray 300 50 | pamtogif", "giftopnm"},
      {kColorNoise + " | cjpeg -progressive", "djpeg"},
      {kGreyNoise + " | cjpeg", "djpeg"},
  };
  for (const auto& [make, tool] : cases) {
    const Bytes file = outputOf(make);
    const DecodedImage image = read(file);
    ASSERT_TRUE(image.pixmap) << make;
    EXPECT_TRUE(shownColors(*image.pixmap, image.colorTable.get()) == colorsByTool(tool, file)) << make;
  }
}

TEST(ImageImport, SniffsAfterAWrongKindAndReportsUnknownData) {
  // The kind is a hint: a wrong one does not stop the right decoder from being found. The row
  // alternates black and white, and white is transparent, so the mask alternates too.
  const DecodedImage gif = read(outputOf("pbmmake -gray 4 1 | pamtogif -transparent white"), kImageKindJpeg);
  ASSERT_TRUE(gif.mask);
  EXPECT_EQ(pictureOf(*gif.mask), Picture{".#.#"});
  err_Take();
  EXPECT_FALSE(read(Bytes(600, 'x')).pixmap);
  EXPECT_EQ(err_Take(), ErrorWord::UnknownKind);
}

TEST(ImageImport, TruncatedAndLyingFiles) {
  // Half a JPEG or GIF still gives an image from the data there is, while half a bitmap gives
  // none. At 20 bytes none of the three does.
  for (const auto& [encoder, stillShows] : {std::pair{"cjpeg", true}, {"pamtogif", true}, {"ppmtobmp", false}}) {
    Bytes file = outputOf(kColorNoise + " | " + encoder);
    file.resize(file.size() / 2);
    EXPECT_EQ(bool(read(file).pixmap), stillShows) << encoder;
    file.resize(20);
    EXPECT_FALSE(read(file).pixmap) << encoder;
  }
  // The single data byte, 0x4C, is read in 3-bit codes from its low end: 4 clears the string table
  // and 1 is the pixel. The two bits left over make no code.
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0x4C, 0};
  EXPECT_EQ(rawPixels(*read(gif).pixmap), RawPixels{1});
  // Byte 23 is the LZW code size; codes would start at 13 bits, and GIF codes stop at 12.
  gif[23] = 12;
  EXPECT_FALSE(read(gif).pixmap);
  gif[23] = 2;
  gif[20] = 0;  // no rows
  EXPECT_FALSE(read(gif).pixmap);
}

// A header may claim any size; the image holds the rows that its data reaches and no more, and none is no image.
TEST(ImageImport, AGifIsNoLargerThanItsData) {
  const Bytes claimsHuge = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x86, 0x07, 0xf9, 0xf4, 0x0a,
                            0x0b, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c,
                            0x00, 0x00, 0x00, 0x06, 0x1d, 0xff, 0x01, 0x20, 0x00, 0x08};
  EXPECT_FALSE(read(claimsHuge).pixmap);
  const Bytes alsoNoData = {0x47, 0x49, 0x46, 0x00, 0x00, 0xfb, 0xff, 0xff, 0xff, 0xf7, 0x00, 0x00,
                            0x01, 0x2c, 0x07, 0x07, 0x07, 0x07, 0x07, 0x6a, 0x52, 0x8e, 0x07, 0x07};
  EXPECT_FALSE(read(alsoNoData).pixmap);

  // An interlaced image cut short ends at its last row so far.
  Bytes interlaced = outputOf("pgmnoise -randomseed=1 8 40 | pamtogif -interlace");
  // The whole file must first give 40 rows, so that a smaller height comes from the cut. The
  // passes start at rows 0, 4, 2 and 1; the first three end at rows 32, 36 and 38, for heights of
  // 33, 37 and 39.
  ASSERT_EQ(read(interlaced).pixmap->height, 40);
  interlaced.resize(interlaced.size() - 200);
  const DecodedImage cut = read(interlaced);
  ASSERT_TRUE(cut.pixmap);
  EXPECT_LT(cut.pixmap->height, 40);
  EXPECT_GT(cut.pixmap->height, 32);  // past the first pass, which holds every eighth row
}

// None of the tools writes one.
Bytes cmykJpeg(Bytes pixel) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  Bytes file(4096);
  uint8_t* buffer = file.data();
  unsigned long size = file.size();
  // size goes in as the buffer's capacity and holds the length written once jpeg_finish_compress
  // has run. The output must fit the 4096 bytes, since libjpeg would otherwise go on in a buffer
  // of its own.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = info.image_height = 1;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults depend on in_color_space, which therefore has to be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  JSAMPROW row = pixel.data();
  jpeg_write_scanlines(&info, &row, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  file.resize(size);
  return file;
}

TEST(Jpeg, FourComponentsAreConverted) {
  const Bytes file = cmykJpeg({255, 128, 0, 200});
  EXPECT_EQ(shownColors(*img_ReadJpeg(file)), colorsByTool("djpeg -pnm", file));
}

TEST(Jpeg, QualityIsEstimated) {
  // libjpeg scales its tables by 5000 / quality percent below 50 and by 200 - 2 * quality from 50
  // up, so these three, at 200, 100 and 50 percent, cover both formulas.
  for (const int quality : {25, 50, 75}) {
    EXPECT_EQ(img_EstimateJpegQuality(outputOf(kGreyNoise + " | cjpeg -quality " + std::to_string(quality))), quality);
  }
  EXPECT_EQ(img_EstimateJpegQuality({}), -1);
}

TEST(Dib, WrittenFilesShowThePixmapsColors) {
  const Ref<ColorTable> table = PaletteCache().get(kRainbowPalette, 8);
  const std::pair<int, DibOptions> cases[] = {{1, {}},
                                              {4, {}},
                                              {8, {.runLength = true}},
                                              {16, {}},
                                              {24, {.topDown = true}},
                                              {8, {.runLength = true, .topDown = true}},
                                              {32, {.topDown = true}}};
  for (const auto& [depth, options] : cases) {
    const Ref<Pixmap> pixmap = randomPixmap({depth}, 301, 3, 1);
    // Gives the middle row one long run. At 8 bits it has at least 297 pixels, more than the 255
    // that one run-length pair can count.
    std::fill_n(pixmap->row(1), pixmap->rowBytes - 4, 7);
    const Bytes file = img_WriteDib(*pixmap, table.get(), options);
    const RawPixels expected = shownColors(*pixmap, table.get());
    // The tool widens five bits in its own way, and refuses run-length rows from the top.
    const bool toolReads = depth != 16 && !(options.runLength && options.topDown);
    EXPECT_TRUE(!toolReads || colorsByTool("bmptopnm", file) == expected) << depth;
    const DecodedImage back = read(file);
    ASSERT_TRUE(back.pixmap) << depth;
    EXPECT_EQ(shownColors(*back.pixmap, back.colorTable.get()), expected) << depth;
  }
}

TEST(Dib, RunLengthEscapesAndTheBitsOffset) {
  const auto decoded = [](int depth, const Bytes& bits) {
    // With a palette from white to black, the indices are those of the file.
    const Ref<ColorTable> table = clr_NewGreyRamp(1 << depth);
    clr_ReverseEntries(*table);
    Bytes file = img_WriteDib(*pix_NewPixmap({depth}, {}, 4, 3), table.get());
    // The gap puts the bits two bytes after the palette, so they are found through the offset
    // field and not by assuming that they follow directly. The gap is added to the low byte alone,
    // which must not overflow.
    constexpr size_t kOffsetField = 10, kCompressionField = 30, kGap = 2;
    file[kOffsetField] += kGap;
    file[kCompressionField] = depth == 8 ? 1 : 2;
    file.resize(file[kOffsetField] | file[kOffsetField + 1] << 8);
    file.insert(file.end(), bits.begin(), bits.end());
    return rawPixels(*read(file).pixmap);
  };
  // Rows are stored from the bottom up. The 200 fives are cut at the row's four pixels; 0, 2, 1, 0
  // moves one pixel right; 0, 3 starts three literal pixels and a byte of padding. The top row
  // gets no data and stays 0.
  EXPECT_EQ(decoded(8, {200, 5, 0, 0, 0, 2, 1, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1}),
            (RawPixels{0, 0, 0, 0, 0, 1, 2, 3, 5, 5, 5, 5}));
  // The two nibbles of a run alternate, so 3, 0x12 gives 1, 2, 1. Three literals take two bytes,
  // an even number, and need no padding.
  EXPECT_EQ(decoded(4, {1, 0x90, 3, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 0, 0, 1}),
            (RawPixels{0, 0, 0, 0, 4, 5, 6, 0, 9, 1, 2, 1}));
  // The end of the bitmap ends its row, and the next row's data follows it.
  EXPECT_EQ(decoded(8, {4, 7, 0, 1, 4, 8, 0, 0, 4, 9, 0, 1}), (RawPixels{9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7}));
}

TEST(Dib, RunLengthDataThatEndsBeforeItsRowsWithoutTheEndOfTheBitmapIsRefused) {
  // A 4 by 3000 bitmap whose data ends its first row and stops, as a damaged file's 60 bytes do.
  Bytes file = img_WriteDib(*pix_NewPixmap({8}, {}, 4, 3000), nullptr, {.runLength = true});
  constexpr size_t kOffsetField = 10;
  file.resize(file[kOffsetField] | file[kOffsetField + 1] << 8);
  // One row of sevens and an end of line, with 2999 rows to go. The test above leaves a row blank
  // too, but there 0, 1 ends the bitmap.
  file.insert(file.end(), {4, 7, 0, 0});
  EXPECT_FALSE(read(file).pixmap);
}

// Writes each value in the given number of bytes, lowest first: {0x4D42, 2} gives 0x42, 0x4D, or
// "BM". Shifting a 32-bit value by 32 or more is undefined, so bytes past the fourth are plain
// zeros, and {0, 12} makes twelve of them.
Bytes littleEndian(std::initializer_list<std::pair<uint32_t, int>> fields) {
  Bytes out;
  for (const auto& [value, size] : fields) {
    for (int i = 0; i < size; ++i) out.push_back(i < 4 ? static_cast<uint8_t>(value >> 8 * i) : 0);
  }
  return out;
}

// No tool writes these: two pixels of a 2-colour palette, green and red, or of 24 bits.
TEST(Dib, EveryHeaderForm) {
  const Bytes palette = {0, 0xFF, 0, 0, 0, 0, 0xFF, 0};
  const auto withFileHeader = [](Bytes info) {
    // The offset of the bits is left 0, so their place has to follow from the info header and the
    // palette.
    Bytes file = littleEndian({{0x4D42, 2}, {0, 4}, {0, 4}, {0, 4}});
    file.insert(file.end(), info.begin(), info.end());
    return file;
  };
  const auto plus = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Eight bits a pixel, but two colours used: the pixels come after two palette entries, not 256.
  const Bytes bareInfo = littleEndian({{40, 4}, {2, 4}, {1, 4}, {1, 2}, {8, 2}, {0, 4}, {0, 12}, {2, 4}, {0, 4}});
  const Bytes longInfo = littleEndian({{60, 4}, {2, 2}, {1, 2}, {1, 2}, {8, 2}, {0, 4}, {0, 12}, {2, 4}, {0, 28}});
  // This form has no colour count, and its palette entries are three bytes. The pixel byte 0x40
  // starts with the bits 0 and 1: green, then red.
  const Bytes coreInfo = littleEndian({{12, 4}, {2, 2}, {1, 2}, {1, 2}, {1, 2}});
  const Bytes legacy = littleEndian({{0, 2}, {2, 2}, {1, 2}, {0, 2}, {1, 1}, {24, 1}});
  const struct {
    Bytes file;
    RawPixels expected;
  } cases[] = {
      {plus(plus(bareInfo, palette), {1, 0, 0, 0}), {0xFF0000, 0x00FF00}},
      {withFileHeader(plus(plus(longInfo, palette), {1, 0, 0, 0})), {0xFF0000, 0x00FF00}},
      {withFileHeader(plus(plus(coreInfo, {0, 0xFF, 0, 0, 0, 0xFF}), {0x40, 0, 0, 0})), {0x00FF00, 0xFF0000}},
      {plus(legacy, {1, 2, 3, 4, 5, 6, 0, 0}), {0x030201, 0x060504}},
  };
  for (const auto& [file, expected] : cases) {
    const DecodedImage image = read(file, kImageKindDib);
    ASSERT_TRUE(image.pixmap);
    EXPECT_EQ(shownColors(*image.pixmap, image.colorTable.get()), expected);
  }
  const Bytes noPixels = littleEndian({{40, 4}, {0, 4}, {0, 4}, {1, 2}, {8, 2}, {0, 4}, {0, 12}, {2, 4}, {0, 4}});
  EXPECT_FALSE(read(plus(noPixels, palette), kImageKindDib).pixmap);
}

TEST(Bitd, StoredForms) {
  const Ref<Pixmap> pixmap = pixmapOf({16}, 4, {0x0102, 0x0103, 0x0103, 0x0104});
  EXPECT_EQ(bitd_Write(*pixmap, false), (Bytes{1, 2, 1, 3, 1, 3, 1, 4}));
  // The row is packed as its high bytes, then its low bytes. A count n from 128 up repeats the
  // next byte 257 - n times, so 0xFD, 1 is four ones; a lower n precedes n + 1 literal bytes, so 3
  // takes 2, 3, 3, 4. The two threes stay inside the literal.
  EXPECT_EQ(bitd_Write(*pixmap, true), (Bytes{0xFD, 1, 3, 2, 3, 3, 4}));

  const Bytes longestRepeat = {0x80, 5, 0, 6};
  ByteReader in(longestRepeat);
  err_Take();
  // Three bytes give 129 fives and a literal without its byte, one pixel short of 130. The refusal
  // must leave the reader where it was, since the same reader is used again below with all four
  // bytes.
  EXPECT_FALSE(bitd_Read(in, {130, 1, 8, true, 3}));
  EXPECT_EQ(err_Take(), ErrorWord::BadData);
  RawPixels expected(129, 5);
  expected.push_back(6);
  EXPECT_EQ(rawPixels(*bitd_Read(in, {130, 1, 8, true, 4})), expected);
}

TEST(Bitd, EveryDepthSurvivesBothForms) {
  for (const int depth : {1, 2, 4, 8, 16, 24, 32}) {
    for (const bool packed : {false, true}) {
      const Ref<Pixmap> pixmap = randomPixmap({depth}, 255, 3, 2);
      std::fill_n(pixmap->row(1), pixmap->rowBytes, 7);
      const Bytes bits = bitd_Write(*pixmap, packed);
      EXPECT_EQ(std::ssize(bits), bitd_GetSize(*pixmap, packed));
      ByteReader in(bits);
      EXPECT_EQ(rawPixels(*bitd_Read(in, {255, 3, depth, packed, std::ssize(bits)})), rawPixels(*pixmap)) << depth;
    }
  }
}

// Packed rows of more than 8 bits hold a plane for each byte of a pixel, the most significant first, and an item may
// run on from one plane into the next. Built here by hand, one literal item a plane.
TEST(Bitd, PackedPlanesInterleaveIntoPixelsAtOddWidths) {
  for (const int depth : {16, 24, 32}) {
    const int pixelBytes = depth / 8;
    for (const int width : {1, 3, 4, 7}) {
      const Ref<Pixmap> source = randomPixmap({depth}, width, 2, static_cast<unsigned>(width));
      const RawPixels pixels = rawPixels(*source);
      Bytes bits;
      for (int y = 0; y < 2; ++y) {
        for (int byte = 0; byte < pixelBytes; ++byte) {
          bits.push_back(static_cast<uint8_t>(width - 1));
          // Plane 0 takes the top byte: a 24-bit 0x123456 is shifted by 16, 8 and 0 to give 0x12,
          // 0x34 and 0x56.
          for (int x = 0; x < width; ++x) bits.push_back(pixels[y * width + x] >> 8 * (pixelBytes - 1 - byte) & 0xFF);
        }
      }
      ByteReader in(bits);
      const Ref<Pixmap> read = bitd_Read(in, {width, 2, depth, true, std::ssize(bits)});
      ASSERT_TRUE(read) << depth << " " << width;
      EXPECT_EQ(rawPixels(*read), pixels) << depth << " " << width;
    }
  }
  const Bytes oneRepeat = {0xFB, 0x12};  // six bytes: all three planes of a row of two 24-bit pixels
  ByteReader in(oneRepeat);
  EXPECT_EQ(rawPixels(*bitd_Read(in, {2, 1, 24, true, 2})), (RawPixels{0x121212, 0x121212}));
}

// Damaged packed bits are refused before any row is unpacked, and that check must accept exactly what unpacking does.
TEST(Bitd, PackedBitsAreReadAsFarAsTheyGoAndRefusedWhenShort) {
  // In the first case a row of three 8-bit pixels is four bytes with its padding. The literal of
  // six fills it with 1, 2, 3, 4 and loses 9, 9; the second row starts at the next item. Items may
  // cross planes, but not rows.
  const struct {
    BitdLayout layout;
    Bytes bits;
    std::optional<RawPixels> expected;
  } cases[] = {
      // A literal running past its row: the rest is skipped, as far as there is any.
      {{3, 2, 8, true, 9}, {5, 1, 2, 3, 4, 9, 9, 0xFD, 7}, RawPixels{1, 2, 3, 7, 7, 7}},
      {{1, 1, 8, true, 3}, {5, 1, 2}, RawPixels{1}},
      {{1, 1, 8, true, 2}, {5, 1}, std::nullopt},
      // A repeat longer than its row is cut at the row's end.
      {{1, 2, 8, true, 4}, {0x80, 5, 0x80, 6}, RawPixels{5, 6}},
      {{1, 2, 8, true, 3}, {0x80, 5, 0x80}, std::nullopt},
      // Rows of indexed pixels are padded to 16 bits, planes are not.
      {{9, 1, 1, true, 3}, {1, 0xFF, 0x80}, RawPixels(9, 1)},
      {{9, 1, 1, true, 2}, {0, 0xFF}, std::nullopt},
      {{3, 1, 4, true, 3}, {1, 0x12, 0x30}, RawPixels{1, 2, 3}},
      {{1, 2, 24, true, 8}, {2, 1, 2, 3, 2, 4, 5, 6}, RawPixels{0x010203, 0x040506}},
      {{1, 2, 24, true, 7}, {2, 1, 2, 3, 2, 4, 5}, std::nullopt},
      {{1, 2, 16, true, 5}, {1, 1, 2, 0xFF, 3}, RawPixels{0x0102, 0x0303}},
      // The length given can be more than there is.
      {{1, 2, 16, true, 50}, {1, 1, 2, 0xFF, 3}, RawPixels{0x0102, 0x0303}},
      {{2, 1, 32, true, 50}, {6, 1, 2, 3, 4, 5, 6, 7}, std::nullopt},
  };
  for (const auto& [layout, bits, expected] : cases) {
    ByteReader in(bits);
    err_Take();
    const Ref<Pixmap> read = bitd_Read(in, layout);
    EXPECT_EQ(read ? std::optional(rawPixels(*read)) : std::nullopt, expected) << testing::PrintToString(bits);
    EXPECT_EQ(err_Take(), read ? ErrorWord::None : ErrorWord::BadData);
  }

  // What the writer packs reads back whole, and every shorter part of it is refused.
  for (const int depth : {1, 2, 4, 8, 16, 24, 32}) {
    for (const int width : {1, 2, 5, 6}) {
      const Ref<Pixmap> pixmap = randomPixmap({depth}, width, 3, static_cast<unsigned>(depth + width));
      const Bytes bits = bitd_Write(*pixmap, true);
      // The layout claims the full length throughout, so a shortage shows up in the reader alone,
      // from an empty one upwards.
      for (size_t length = 0; length <= bits.size(); ++length) {
        ByteReader in(ByteSpan(bits).first(length));
        const Ref<Pixmap> read = bitd_Read(in, {width, 3, depth, true, std::ssize(bits)});
        if (length < bits.size()) {
          EXPECT_FALSE(read) << depth << " " << width << " " << length;
        } else {
          ASSERT_TRUE(read) << depth << " " << width;
          EXPECT_EQ(rawPixels(*read), rawPixels(*pixmap)) << depth << " " << width;
          // The reader has to stop right after the last item, where any following data would
          // begin.
          EXPECT_EQ(in.position(), bits.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace ruvi
