// A reply whose head holds 36,000 short headers, each of its own name, some 250 kB, read through a network stream with
// its type, against curl fetching the same reply, so that the cost of a head of many headers shows beside a client's.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include "peer_timing.h"
#include "registry/keys.h"
#include "support/net_session.h"

namespace ruvi {
namespace {

constexpr int kHeaders = 36'000;

std::string manyHeaders() {
  std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n";
  for (int i = 0; i < kHeaders; ++i) reply += fmt::format("{:x}:\r\n", i);
  return reply + "Content-Length: 4\r\n\r\nbody";
}

bool curlFetches(const std::string& url) {
  const char* arguments[] = {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", url.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void replyOfManyHeaders(benchmark::State& state) {
  ScriptedServer server({manyHeaders()});
  NetSession session;
  PeerTiming timing(state);
  for (auto _ : state) {
    std::string type;
    timing.time(
        [&] {
          const auto stream = session.open(server.url());
          Bytes block(64);
          session.idleUntil([&] {
            size_t count = 0;
            ZunResult result = kOk;
            while (result == kOk) result = stream->Read(block, &count);
            return result != kErrDataNotAvailable;
          });
          Ref<IZunMIOProperties> attributes;
          stream->GetProperties(attributes);
          type = attributes->getOr<std::string>(key::kMioFileType, "");
        },
        [&] {
          if (!curlFetches(server.url())) state.SkipWithError("curl failed");
        });
    if (type != "text/plain") state.SkipWithError(("the reply's type was lost: " + type).c_str());
    session.manager().GetCache().Clear();
  }
  timing.report("times_curl");
}

BENCHMARK(replyOfManyHeaders)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
