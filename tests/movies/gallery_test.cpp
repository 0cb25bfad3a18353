// The gallery: a few movies, each a page of members and worlds, made by ruvi-author from the scripts in
// tests/gallery, played headless by the player, and their screenshots held to the reference pictures beside the
// scripts. A page that draws otherwise fails, and leaves its new picture and a picture of the difference in the
// build's tests/gallery folder; tools/accept-gallery makes a new picture the reference once a person has looked at it.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/picture.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

// How far a channel of a pixel may move before the pixel counts as changed. The pages draw the same pixels on every
// run, in the development, optimised and sanitized builds alike, and llvmpipe draws the worlds alike whatever its
// number of threads; the tolerance only spares the gallery a rounding that nobody would see.
constexpr int kTolerance = 2;

struct Difference {
  int changed = 0;  // pixels that moved by more than the tolerance
  int most = 0;     // the largest move of a channel
  int firstX = -1, firstY = -1;
  Picture picture;  // the reference faded to grey, with each changed pixel in red
};

Difference compare(const Picture& reference, const Picture& shown) {
  Difference difference;
  difference.picture = {reference.width, reference.height, std::vector<uint8_t>(reference.rgb.size())};
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const uint8_t* was = reference.at(x, y);
      const uint8_t* now = shown.at(x, y);
      int moved = 0;
      for (int c = 0; c < 3; ++c) moved = std::max(moved, std::abs(was[c] - now[c]));
      difference.most = std::max(difference.most, moved);
      uint8_t* out = difference.picture.at(x, y);
      if (moved > kTolerance) {
        if (difference.changed++ == 0) difference.firstX = x, difference.firstY = y;
        out[0] = 255, out[1] = 0, out[2] = 0;
      } else {
        const auto grey = static_cast<uint8_t>(170 + (was[0] * 3 + was[1] * 6 + was[2]) / 30);
        out[0] = out[1] = out[2] = grey;
      }
    }
  }
  return difference;
}

// A page's script names the ticks that it is played for in a line "-- ticks: N".
int ticksOf(const std::string& script) {
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("-- ticks: ")) return std::stoi(line.substr(10));
  }
  return 0;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Under the leak checker a program reports on its standard error which known blocks of system libraries it let be;
// that report is not the page's, so it is turned off.
std::string run(const TempFolder& folder, const std::string& command) {
  const std::string line = "cd '" + folder.path() +
                           "' && LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" " + command +
                           " >out.txt 2>err.txt";
  const int status = std::system(line.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return command + " failed:\n" + folder.read("out.txt") + folder.read("err.txt");
}

TEST(Gallery, EachPageLooksAsItsReferencePictureShows) {
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(RUVI_GALLERY_FOLDER)) {
    if (entry.path().extension() == ".orm") scripts.push_back(entry.path());
  }
  std::ranges::sort(scripts);
  ASSERT_FALSE(scripts.empty());
  std::filesystem::create_directories(RUVI_GALLERY_OUT);
  for (const auto& script : scripts) {
    const std::string name = script.stem().string();
    SCOPED_TRACE(name);
    const std::string text = readFile(script);
    const int ticks = ticksOf(text);
    ASSERT_GT(ticks, 0) << script << " names no ticks";
    TempFolder folder;
    std::filesystem::copy_file(RUVI_MOTIONS_FILE, folder / "motions.w3d");
    folder.write("page.orm", text);
    folder.write("ruvi.ini", "[Movies]\n1=page.vmov\n");
    const std::string made = run(folder, "'" RUVI_AUTHOR_PROGRAM "' page.orm page.vmov");
    ASSERT_EQ(made, "");
    const std::string played =
        run(folder, "'" RUVI_PROGRAM "' --headless --ticks " + std::to_string(ticks) + " --screenshot page.png .");
    ASSERT_EQ(played, "");
    const std::optional<Picture> shown = readPicture(folder / "page.png");
    ASSERT_TRUE(shown) << "the player wrote no screenshot";

    const std::string newPath = std::string(RUVI_GALLERY_OUT) + "/" + name + ".png";
    const std::string differencePath = std::string(RUVI_GALLERY_OUT) + "/" + name + "-difference.png";
    std::filesystem::remove(newPath);
    std::filesystem::remove(differencePath);
    const std::string referencePath = script.parent_path() / (name + ".png");
    const std::string accept = "Look at it enlarged; if it is right, tools/accept-gallery --build " +
                               std::filesystem::path(RUVI_GALLERY_OUT).parent_path().parent_path().string() + " " +
                               name + " makes it the reference.";
    const std::optional<Picture> reference = readPicture(referencePath);
    if (!reference) {
      ASSERT_TRUE(writePicture(newPath, *shown));
      ADD_FAILURE() << "There is no reference picture " << referencePath << "; the page drew " << newPath << ". "
                    << accept;
      continue;
    }
    if (reference->width != shown->width || reference->height != shown->height) {
      ASSERT_TRUE(writePicture(newPath, *shown));
      ADD_FAILURE() << "The page drew " << shown->width << " by " << shown->height << " pixels, where its reference "
                    << referencePath << " is " << reference->width << " by " << reference->height
                    << "; the new picture is " << newPath << ". " << accept;
      continue;
    }
    const Difference difference = compare(*reference, *shown);
    if (difference.changed == 0) continue;
    ASSERT_TRUE(writePicture(newPath, *shown));
    ASSERT_TRUE(writePicture(differencePath, difference.picture));
    ADD_FAILURE() << difference.changed << " pixels differ from the reference " << referencePath << " by more than "
                  << kTolerance << " in a channel (by up to " << difference.most << "; the first at ("
                  << difference.firstX << ", " << difference.firstY << ")). The difference, in red over the "
                  << "reference, is " << differencePath << ", and the new picture " << newPath << ". " << accept;
  }
}

}  // namespace
}  // namespace ruvi
