// A large file from a loopback server, downloaded and read through a network stream, against curl saving it.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include "support/net_session.h"

namespace ruvi {
namespace {

template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int64_t readAll(NetSession& session, const std::string& url) {
  const auto stream = session.open(url);
  Bytes block(1 << 18);
  int64_t total = 0;
  session.idleUntil([&] {
    ZunResult result = kOk;
    for (size_t count = 0; result == kOk; total += static_cast<int64_t>(count)) result = stream->Read(block, &count);
    return result != kErrDataNotAvailable;
  });
  return total;
}

void download(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const TempFolder folder;
  folder.run(fmt::format("head -c {} /dev/urandom > large", size));
  const auto web = ServerProcess::web(folder);
  NetSession session;
  double ours = 0;
  double peer = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] {
      if (readAll(session, web.url("/large")) != size) state.SkipWithError("the download fell short");
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    session.manager().GetCache().Clear();
    peer += secondsOf([&] { folder.run("curl -s --noproxy '*' -o copy " + web.url("/large")); });
    folder.run("rm copy");
  }
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["times_curl"] = ours / peer;
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

BENCHMARK(download)->ArgName("MB")->Arg(16)->Arg(256)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
