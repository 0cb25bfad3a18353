// A large file from a loopback server, downloaded and read through a network stream, against curl saving it; in the
// clear and over TLS, where both trust the same test authority. curl is started directly, without a shell, so that its
// time is its own.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "net/inet/tls_channel.h"
#include "support/net_session.h"
#include "support/test_authority.h"

namespace ruvi {
namespace {

// Times a session reading a file of random bytes from a local server beside a curl process
// fetching the same URL, and reports the ratio of the summed times with this process's peak
// memory. Both benchmarks run through one transfer function, which differs for TLS only in the
// server it starts and the certificate it has both sides trust. In each iteration the session goes
// first, and its time alone is the iteration's.
template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With an authority, curl trusts it alone.
bool curlSaves(const std::string& url, const std::string& path, const std::string& authority) {
  // The array only borrows the strings' characters, and it must end in a null pointer, which is
  // why the URL and the null go in last.
  std::vector<const char*> arguments = {"curl", "-s", "--noproxy", "*", "-o", path.c_str()};
  if (!authority.empty()) arguments.insert(arguments.end(), {"--cacert", authority.c_str()});
  arguments.insert(arguments.end(), {url.c_str(), nullptr});
  pid_t child = 0;
  if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(arguments.data()), environ) != 0) {
    return false;
  }
  int status = 0;
  // A child that a signal ended counts as a failure, as does a nonzero exit code.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int64_t readAll(NetSession& session, const std::string& url) {
  const auto stream = session.open(url);
  Bytes block(1 << 18);
  int64_t total = 0;
  // Reads until the stream has nothing ready, then waits to be called again; a different result,
  // be it the end or an error, stops the wait. The count is added before the result is tested, so
  // bytes that arrive with the last result are included. An error shows only as a short total,
  // which the caller compares with the file's size.
  session.idleUntil([&] {
    ZunResult result = kOk;
    for (size_t count = 0; result == kOk; total += static_cast<int64_t>(count)) result = stream->Read(block, &count);
    return result != kErrDataNotAvailable;
  });
  return total;
}

void transfer(benchmark::State& state, bool secure) {
  const int64_t size = state.range(0) << 20;
  const TempFolder folder;
  folder.run(fmt::format("head -c {} /dev/urandom > large", size));
  TestAuthority authority;
  const auto web = secure ? ServerProcess::secureWeb(folder, authority.issue("localhost")) : ServerProcess::web(folder);
  const std::string trusted = secure ? authority.certificate() : "";
  if (secure) tls_SetTrustedCertificates(trusted);
  NetSession session;
  double ours = 0;
  double peer = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] {
      if (readAll(session, web.url("/large")) != size) state.SkipWithError("the download fell short");
    });
    state.SetIterationTime(seconds);
    ours += seconds;
    // Emptied so that the next round cannot be answered from what this one stored.
    session.manager().GetCache().Clear();
    bool saved = false;
    peer += secondsOf([&] { saved = curlSaves(web.url("/large"), folder / "copy", trusted); });
    if (!saved) state.SkipWithError("curl failed");
    folder.run("rm copy");
  }
  // Linux gives the peak in kilobytes, hence the division by 1024. It covers the whole process so
  // far, earlier benchmarks included, but not curl, which is a child.
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["times_curl"] = ours / peer;
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void download(benchmark::State& state) { transfer(state, false); }
void secureDownload(benchmark::State& state) { transfer(state, true); }

BENCHMARK(download)->ArgName("MB")->Arg(16)->Arg(256)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(secureDownload)->ArgName("MB")->Arg(256)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
