// The player against servers that send too much or too fast, run as a program of its own, whose memory and ending are
// watched from outside.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/loopback_servers.h"
#include "support/peak_memory.h"

namespace ruvi {
namespace {

// A reply of 100 MB that a real server sends as fast as the loopback takes it arrives whole, in about the memory that
// it needs once as text and once as the script's copy of it, where the bytes taken all at once at each poll grew by
// halves and were copied again as text.
TEST(HostileServers, ALargeTextReplyArrivesWholeInLittleMoreThanItsSize) {
  constexpr size_t kBodySize = 100'000'000;
  constexpr long kMostKilobytes = kSanitizerKilobytes + 250 * 1024;
  const TempFolder folder;
  folder.write("large.txt", std::string(kBodySize, 'a'));
  const auto web = ServerProcess::web(folder);
  folder.write("get.orm", fmt::format("on main\n  id = getNetText(\"{}\")\n  repeat while not netDone(id)\n  end "
                                      "repeat\n  put netError(id), netTextResult(id).length\nend\n",
                                      web.url("/large.txt")));
  std::string output;
  const long peak = peakKilobytes(folder, {RUVI_AUTHOR_PROGRAM, "get.orm"}, output);
  EXPECT_EQ(output, fmt::format(" -- \"OK\" {}\n", kBodySize));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMostKilobytes);
}

}  // namespace
}  // namespace ruvi
