// Network streams, the cache and the manager, through the file class that the player and modules use.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "graphics/codecs/dib.h"
#include "host/host_module.h"
#include "movie/cast/cast_table.h"
#include "movie/file/net_wait.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "net/inet/host_net.h"
#include "net/inet/inet_url.h"
#include "net/mio/stream_attributes.h"
#include "platform/files/path_search.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/net_session.h"

namespace ruvi {
namespace {

using Reply = ScriptedServer::Reply;

// Makes one Read of at most 65,536 bytes and returns what was delivered, even when the answer is
// an error. A caller that needs to know why the text is short passes result; a longer body takes
// repeated calls.
std::string readSome(IZunStream& stream, ZunResult* result = nullptr) {
  Bytes buffer(1 << 16);
  size_t count = 0;
  const ZunResult answer = stream.Read(buffer, &count);
  if (result) *result = answer;
  return std::string(asText(buffer).substr(0, count));
}

// Fetches the properties anew on each call, so it can be polled while a transfer runs. An absent
// attribute comes back as T's empty value, so 0 or "" does not prove that the key exists.
template <class T>
T attribute(IZunStream2& stream, std::string_view name) {
  Ref<IZunMIOProperties> attributes;
  stream.GetProperties(attributes);
  return attributes->getOr<T>(name, {});
}

class NetStreams : public testing::Test, public NetSession {
 protected:
  // Waits for exactly count bytes, not for at least that many. It therefore suits transfers that
  // stop at a known point: a reply held back after "abc", a full ring or a finished body.
  bool arrived(IZunStream2& stream, int64_t count) {
    return idleUntil([&] { return attribute<int64_t>(stream, key::kMioStreamCurrentLength) == count; });
  }
  // Waits for the transfers to end before reading, so the single read gets the whole of a small
  // body. The stream is let go on return, which leaves the cache entry no longer held open by this
  // call.
  std::string fetch(const std::string& url, CacheMode mode = CacheMode::Normal) {
    const auto stream = open(url, mode);
    EXPECT_TRUE(finishTransfers());
    return readSome(*stream);
  }
};

// Each answer is the number of the request, so a body tells which request it came from.
auto counting(std::string headers = "") {
  // The count lives inside the returned callable and rises once per request, starting at "1". A
  // body with an earlier number was therefore served without asking the server again.
  return [headers, count = 0](const std::string&) mutable {
    return Reply{ScriptedServer::ok(std::to_string(++count), headers)};
  };
}

TEST_F(NetStreams, ReadWhatHasArrivedAndShareADownload) {
  // The reply comes in two parts: the first declares 6 bytes but carries 3, and "def" waits for
  // release(). That gives the test a steady half-finished state to look at.
  ScriptedServer server(
      {"HTTP/1.0 200 OK\r\nContent-Type: a/b\r\nQPKey-RealUrl: x\r\nContent-Length: 6\r\n\r\nabc", "def"});
  const std::string url = server.url("/a//b.gif");
  const auto first = open(url);
  // open() has already opened the stream, and a second Open is refused rather than starting over.
  EXPECT_EQ(first->Open(StreamMode::Read, {}), kErrStreamAlreadyOpen);
  ASSERT_TRUE(arrived(*first, 3));
  ZunResult result = kOk;
  EXPECT_EQ(readSome(*first, &result), "abc");
  // Running out of arrived data has its own result, distinct from the end of the stream: bytes 3
  // to 5 are still to come.
  EXPECT_EQ(result, kErrDataNotAvailable);
  // The length is known from Content-Length although half the body is still missing.
  EXPECT_EQ(attribute<int64_t>(*first, "miokey_filelength"), 6);
  EXPECT_EQ(attribute<std::string>(*first, key::kMioFileType), "a/b");
  // The reply names another real URL in a header, but the stream keeps the one that was requested.
  EXPECT_EQ(attribute<std::string>(*first, key::kMioRealUrl), url);
  StreamStatusRecord status;
  manager().GetStreamStatus(url, status);
  EXPECT_EQ(status.bytesTotal, 6);

  // Opened while the first transfer is still held, so it must join it; the single request counted
  // below proves that. Each stream keeps its own position: this one reads from 0 and gets
  // "abcdef", while the first goes on from 3 and gets "def".
  const auto second = open(url);
  server.release();
  ASSERT_TRUE(finishTransfers());
  EXPECT_EQ(readSome(*second), "abcdef");
  EXPECT_EQ(readSome(*first), "def");
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(server.requests()[0].starts_with("GET /a//b.gif "));
  // The cache file takes its extension from the URL, and its folder is open to its owner alone.
  const std::filesystem::path file = attribute<std::string>(*second, key::kMioNetStreamCacheFile);
  EXPECT_EQ(file.extension(), ".gif");
  EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(NetStreams, AFailedDownloadLeavesNothingBehind) {
  const TempFolder cacheFolder;
  // A folder of the test's own, so that the emptiness check below sees no files but those of these
  // downloads.
  manager().GetCache().SetFolder(path_FromText(cacheFolder.path()));
  const std::string start = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabc";
  // In order: the connection closes 3 bytes short, it is reset, the server answers with an error
  // status, and we abort. In the last case the second part is empty but present, which keeps the
  // connection waiting until the abort.
  const std::pair<Reply, ZunResult> cases[] = {
      {{start}, kErrTransferIncomplete},
      {{.first = start, .reset = true}, kErrConnectionLost},
      {{"HTTP/1.0 404 No\r\n\r\n"}, kErrBadStatus},
      {{start, ""}, kErrTransferAborted},
  };
  for (const auto& [reply, expected] : cases) {
    ScriptedServer server(reply);
    const auto stream = open(server.url());
    // Waiting for the 3 bytes first makes the abort hit a transfer that already has data to clean
    // up.
    if (reply.afterRelease && arrived(*stream, 3)) manager().Abort(server.url());
    ASSERT_TRUE(finishTransfers());
    int64_t end = 0;
    // Asking for the end reports why the transfer failed, in place of a length.
    EXPECT_EQ(stream->GetEnd(end), expected);
    EXPECT_TRUE(std::filesystem::is_empty(cacheFolder.path()));
  }
}

TEST_F(NetStreams, TheCacheKeepsWhatItMay) {
  ScriptedServer server(counting());
  // Bodies show which opens reached the server. The second "/a" repeats "1", so it came from the
  // cache; case and a trailing slash make different entries. A query is fetched anew each time,
  // "4" then "5", unless it has the exact word forcecache: "forcecache2" does not count.
  const std::pair<const char*, const char*> cases[] = {
      {"/a", "1"},
      {"/a", "1"},
      {"/A", "2"},
      {"/a/", "3"},
      {"/a?q", "4"},
      {"/a?q", "5"},
      {"/a?forcecache&b", "6"},
      {"/a?forcecache&b", "6"},
      {"/a?forcecache2", "7"},
      {"/a?forcecache2", "8"},
  };
  for (const auto& [path, body] : cases) EXPECT_EQ(fetch(server.url(path)), body) << path;
  // This mode stores even a URL with a query, which a normal open would not keep.
  EXPECT_EQ(fetch(server.url("/p?q"), CacheMode::KeepForNextOpen), "9");

  // The limit spares the preloaded entry and the open one; of the others the oldest go first.
  const auto held = open(server.url("/A"));
  // Reading "/a" again makes it the most recently used, so "/a/" and "/a?forcecache&b" are now
  // older and go before it.
  fetch(server.url("/a"));
  manager().GetCache().SetLimit(3);
  EXPECT_EQ(fetch(server.url("/a")), "1");
  // With no room left, "/A" survives because held has it open, and "/p?q" because it was kept for
  // a next open. That open uses it up: the first fetch gives "9", the second asks the server and
  // gets "10". "/a" was dropped, so it becomes request 11.
  manager().GetCache().SetLimit(0);
  for (const auto& [path, body] : {std::pair{"/A", "2"}, {"/p?q", "9"}, {"/p?q", "10"}, {"/a", "11"}}) {
    EXPECT_EQ(fetch(server.url(path)), body) << path;
  }
}

// A client's view asks the stream itself, which before its download starts knows only what the cache holds for it; it
// names the complete cache copy that it would read, where it may use the cache. Once open, the stream answers for
// itself.
TEST_F(NetStreams, AnUnopenedStreamTellsWhatTheCacheHolds) {
  ScriptedServer server({ScriptedServer::ok("cached body")});
  EXPECT_EQ(fetch(server.url("/c")), "cached body");
  // The third stream has the same URL as the first but may not use the cache, so it should answer
  // like the uncached one.
  const Ref<IZunStream2> streams[] = {newStream(server.url("/c")), newStream(server.url("/elsewhere")),
                                      newStream(server.url("/c"), CacheMode::MemoryOnly), open(server.url("/c"))};
  // These values index the streams, the views and the columns of the table below, so all of them
  // must keep the same order.
  enum { cached, uncached, memoryOnly, opened };
  std::vector<Ref<IZunMIOProperties>> views;
  for (const auto& stream : streams) stream->GetProperties(views.emplace_back());

  constexpr ZunResult kNone = kErrKeyNotFound;
  // A cached copy makes the end, the length and the file known before opening, while the position
  // needs an open stream. Whether the stream is cached is answered only by the opened one, even
  // where a complete copy exists.
  const std::pair<std::string_view, std::array<ZunResult, 4>> cases[] = {
      {key::kMioStreamAccessMode, {kOk, kOk, kOk, kOk}},
      {key::kMioStreamPosition, {kErrStreamNotOpen, kErrStreamNotOpen, kErrStreamNotOpen, kOk}},
      {key::kMioStreamCurrentLength, {kOk, kOk, kOk, kOk}},
      {key::kMioStreamPositionType, {kOk, kOk, kOk, kOk}},
      {key::kMioStreamEnd, {kOk, kErrDataNotAvailable, kErrDataNotAvailable, kOk}},
      {key::kMioFileLength, {kOk, kErrDataNotAvailable, kErrDataNotAvailable, kOk}},
      {key::kMioNetStreamCacheFile, {kOk, kNone, kNone, kOk}},
      {key::kMioStreamIsCached, {kErrDataNotAvailable, kErrDataNotAvailable, kErrDataNotAvailable, kOk}},
  };
  for (const auto& [name, expected] : cases) {
    for (const int which : {cached, uncached, memoryOnly, opened}) {
      DictValue value;
      EXPECT_EQ(views[which]->GetValue(name, value), expected[which]) << name << " of stream " << which;
    }
  }
  // Both views must name a file that holds the complete body, 11 bytes long.
  for (const int which : {cached, opened}) {
    EXPECT_EQ(views[which]->getOr<int64_t>(key::kMioStreamEnd, 0), 11);
    std::ifstream in(views[which]->getOr<std::string>(key::kMioNetStreamCacheFile, ""), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "cached body");
  }
  EXPECT_EQ(views[opened]->getOr<int64_t>(key::kMioStreamCurrentLength, 0), 11);

  // Collects the keys by index and checks that each index below Count() succeeds.
  const auto names = [](IZunMIOProperties& view) {
    std::vector<std::string> names(view.Count());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(view.GetInfoByIndex(i, names[i]), kOk);
    return names;
  };
  // The lists are compared in order as well as content: the stream's own four keys come first, and
  // the three that depend on a cache copy follow when there is one.
  const std::vector<std::string> streamKeys{
      std::string(key::kMioStreamAccessMode), std::string(key::kMioStreamPosition),
      std::string(key::kMioStreamCurrentLength), std::string(key::kMioStreamPositionType)};
  auto cachedKeys = streamKeys;
  cachedKeys.insert(cachedKeys.end(), {std::string(key::kMioStreamEnd), std::string(key::kMioFileLength),
                                       std::string(key::kMioNetStreamCacheFile)});
  EXPECT_EQ(names(*views[cached]), cachedKeys);
  EXPECT_EQ(names(*views[uncached]), streamKeys);
  // The fallback of -1 tells a real answer of 0 from a missing key.
  EXPECT_EQ(views[uncached]->getOr<int64_t>(key::kMioStreamCurrentLength, -1), 0);
  // Past the end there is nothing, which is not a success.
  for (const int which : {cached, uncached, opened}) {
    std::string name;
    EXPECT_EQ(views[which]->GetInfoByIndex(views[which]->Count(), name), kErrKeyNotFound) << which;
  }
  // The opened stream's view must list the position once, not a second time from another source.
  EXPECT_EQ(std::ranges::count(names(*views[opened]), key::kMioStreamPosition), 1);

  // Setting the position acts on the stream behind the view, so it fails before opening. On the
  // open stream, moving to 4 skips "cach" and leaves "ed body" to read.
  EXPECT_EQ(views[cached]->SetValue(key::kMioStreamPosition, int64_t{4}), kErrStreamNotOpen);
  EXPECT_EQ(views[opened]->SetValue(key::kMioStreamPosition, int64_t{4}), kOk);
  EXPECT_EQ(readSome(*streams[opened]), "ed body");
}

// A cache that can take no file leaves a normal download a private file of its own, which goes with the stream, and
// one that may do without its memory.
TEST_F(NetStreams, DownloadsGoOnWhenTheCacheCanTakeNoFile) {
  ScriptedServer server(counting());
  std::string gone;
  {
    const TempFolder folder;
    gone = folder.path();
    // The folder is removed when this block ends, so the cache is left pointing at a path that no
    // longer exists.
    manager().GetCache().SetFolder(path_FromText(gone));
  }
  const TempFolder temporary;
  const char* const previous = std::getenv("TMPDIR");
  // The text is copied before setenv, which may invalidate what getenv returned. Afterwards the
  // old pointer is used just to tell whether the variable was set.
  const std::string restored = previous ? previous : "";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  const auto files = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary.path())) {
      if (entry.is_regular_file()) found.push_back(entry.path());
    }
    return found;
  };
  // The normal download has priority 0 and must write one file; the other has priority 2 and must
  // write none. Nothing is cached in between, so the second mode makes a second request and reads
  // "2".
  for (const CacheMode mode : {CacheMode::Normal, CacheMode::CacheOrMemory}) {
    {
      const auto stream = open(server.url("/n.txt"), mode);
      EXPECT_EQ(attribute<int64_t>(*stream, key::kMioFileCachePriority), mode == CacheMode::Normal ? 0 : 2);
      EXPECT_TRUE(finishTransfers());
      EXPECT_EQ(readSome(*stream), mode == CacheMode::Normal ? "1" : "2");
      // Looked at while the stream is still alive, because the private file disappears together
      // with it.
      const auto written = files();
      ASSERT_EQ(written.size(), mode == CacheMode::Normal ? 1 : 0);
      if (!written.empty()) {
        std::ifstream in(written[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1");
        EXPECT_EQ(written[0].extension(), ".txt");
        EXPECT_EQ(std::filesystem::status(written[0].parent_path()).permissions(), std::filesystem::perms::owner_all);
      }
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "the stream has gone";
  }
  // An unset variable is removed again rather than set to empty, since the two are not the same to
  // code that reads it.
  previous ? setenv("TMPDIR", restored.c_str(), 1) : unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(gone));
}

// Restricted playback leaves it to the movie's access check whether a download may be used.
TEST_F(NetStreams, RestrictedPlaybackAsksAboutEachDownload) {
  ScriptedServer server(counting());
  path_SetDefaultFolder(path_FromText("http://home.example/movies/"));
  // The callback refuses everything, so the refusal below shows that it was asked about this
  // stream.
  path_SetSecurityCallback([](std::string_view, std::string_view) { return false; });
  path_SetMode(PathMode::Restricted);
  const auto stream = open(server.url());
  EXPECT_FALSE(path_IsStreamUrlAllowed(*stream));
  // These settings are not tied to the stream, so they are put back before other tests run.
  path_SetMode(PathMode::SearchCurrentFolder);
  path_SetSecurityCallback(nullptr);
}

TEST_F(NetStreams, RevalidationComparesDateAndLength) {
  // Makes every open ask the server again, even when a copy is cached.
  manager().GetCache().SetMode(CacheVerification::Always);
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"one", "Mon"}, {"two", "MON"}, {"six", "Tue"}, {"four", "Tue"}};
  // Each request takes the next version, so the list needs one for each of the four fetches. The
  // second differs from the copy only in the case of its date, so the cached "one" stays. The
  // third has a new date and replaces it with "six"; the fourth has the same date but 4 bytes
  // instead of 3, and gives "four".
  ScriptedServer server([&, next = versions.begin()](const std::string&) mutable {
    const auto& [body, date] = *next++;
    return Reply{ScriptedServer::ok(body, "Last-Modified: " + date + "\r\n")};
  });
  for (const char* body : {"one", "one", "six", "four"}) EXPECT_EQ(fetch(server.url()), body);
}

TEST_F(NetStreams, ARingHoldsTheTransferBack) {
  std::string body;
  // Running numbers make the text differ along its length, so a lost or repeated piece would show
  // up. The 40,000 bytes still fit into one read by readSome.
  for (int i = 0; body.size() < 40'000; ++i) body += std::to_string(i);
  ScriptedServer server({ScriptedServer::ok(body)});
  for (const int64_t ringSize : {0, 3000}) {
    const auto stream = open(server.url(), CacheMode::MemoryOnly, ringSize);
    // Without a ring the whole body arrives unread. With one, the count stops at 3,000 because the
    // transfer waits for the reader to make room.
    ASSERT_TRUE(arrived(*stream, ringSize ? ringSize : std::ssize(body)));
    std::string received;
    ZunResult result = kOk;
    // Appends each piece and then tests its result. Reading is what lets a ring take more, so the
    // loop must keep reading through empty answers until the end of the stream.
    EXPECT_TRUE(idleUntil([&] { return received += readSome(*stream, &result), result == kErrEndOfStream; }));
    EXPECT_TRUE(received == body);
    // Going back to the start is refused with and without a ring.
    EXPECT_EQ(stream->SetPos(0), kErrStreamSettings);
  }
  // Here the ring is full and the transfer is waiting for a reader. Closing must end that transfer
  // at once, with no idle pass in between.
  const auto stream = open(server.url(), CacheMode::MemoryOnly, 10);
  ASSERT_TRUE(arrived(*stream, 10));
  stream->Close();
  EXPECT_FALSE(manager().IsTransferring());
}

// A host that has URL objects made outside a factory deliver on its own idle pass.
class IdleDeliveringHost final : public Component<IZunCallback, IZunInetDeliveryPolicy> {
 public:
  ZunResult newObject(const ZunID& classId, Ref<IZunUnknown>& object) override {
    return player_->newObject(classId, object);
  }
  RegCache& GetRegistry() override { return player_->GetRegistry(); }
  // Answering kOk with policy 0 is how this host asks for delivery on its idle pass.
  ZunResult GetDeliveryPolicy(int32_t& policy) override {
    policy = 0;
    return kOk;
  }
  // Its own interfaces come first, so that the delivery policy and callback are answered here; the
  // registry is asked for the rest.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    void* own = Component::QueryInterface(id, holder);
    return own ? own : player_->QueryInterface(id, holder);
  }

 private:
  const Ref<Registry> player_ = reg_GetRegistry();
};

TEST_F(NetStreams, UrlObjectsDeliverOnTheHostsIdlePassWhenItAsks) {
  struct Requester final : Component<IZunInetUrlClient> {
    ZunResult HeadersReceived(IZunStream2&) override { return kOk; }
    ZunResult DataReceived(IZunStream2&, const TransferProgress&) override { return kOk; }
    // Result and thread are stored under one lock, so whoever sees the result also sees the thread
    // that delivered it.
    void TransferDone(ZunResult result, IZunStream2&) override {
      const std::scoped_lock lock(mutex);
      done = result;
      thread = std::this_thread::get_id();
    }
    bool hasEnded() {
      const std::scoped_lock lock(mutex);
      return done.has_value();
    }
    std::mutex mutex;  // Without idle delivery the worker tells it.
    std::optional<ZunResult> done;
    std::thread::id thread;
  };
  ScriptedServer server({ScriptedServer::ok("body")});
  reg_AddStaticModule(kHostModule);
  const auto services = query<IZunNotificationServices>(*reg_GetRegistry());
  ASSERT_TRUE(services);

  for (const bool hostAsks : {true, false}) {
    const auto requester = makeRef<Requester>();
    const auto stream = makeRef<CMemStream>();
    // The host is held by a temporary reference here, so after this statement it lives on only if
    // the URL object keeps it.
    const auto object = hostAsks ? makeRef<CZunInetUrl>(*makeRef<IdleDeliveringHost>())
                                 : makeRef<CZunInetUrl>(*Ref<IZunCallback>(reg_GetRegistry()));
    ASSERT_EQ(object->Get(server.url(), *stream, requester.get()), kOk);
    // Each round sends the idle notification from this thread, which is what drives delivery when
    // the host asked for it. Otherwise the worker delivers on its own, and the loop just waits.
    ASSERT_TRUE(eventually([&] {
      services->SendNotification(NotifyInetIdle, nullptr);
      return requester->hasEnded();
    }));
    EXPECT_EQ(requester->done, kOk);
    // Delivery on the test's own thread is expected exactly when the host asked for it.
    EXPECT_EQ(requester->thread == std::this_thread::get_id(), hostAsks);
    EXPECT_EQ(asText(stream->handle()->bytes()), "body");
    // Switching idle calls off succeeds only where they were in use.
    EXPECT_EQ(object->EnableIdleCalls(false) == kOk, hostAsks);
  }
}

TEST(Pipe, CompletesAWaitingReadFromLaterWrites) {
  Pipe pipe;
  // The pipe buffers 4 bytes, fewer than the 7 that the read below asks for, so one filling cannot
  // satisfy it.
  mio_CreatePipe(nullptr, 4, pipe);
  pipe.reader->Open(StreamMode::Read, {});
  pipe.writer->Open(StreamMode::Write, {});
  size_t taken = 0;
  pipe.writer->Write(asBytes("ab"), &taken);
  Bytes buffer(7);
  int completions = 0;
  AsyncReadRequest request = {buffer, [&](AsyncReadRequest&) { ++completions; }};
  // Accepted although just "ab" is there; the request stays open, and a plain Read is turned away
  // until it completes.
  EXPECT_EQ(pipe.reader->ReadAsync(request), kOk);
  EXPECT_EQ(pipe.reader->Read(buffer, &taken), kErrReadPending);
  pipe.writer->Write(asBytes("cde"), &taken);
  EXPECT_EQ(completions, 0);
  // With "ab" and "cde" the read has 5 of its 7 bytes. This write gives it "fg", which completes
  // it, and then fills the pipe with "hijk". So 6 of the 8 bytes are taken and "lm" is not.
  pipe.writer->Write(asBytes("fghijklm"), &taken);
  EXPECT_EQ(taken, 6);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(asText(buffer), "abcdefg");
  EXPECT_EQ(readSome(*pipe.reader), "hijk");
}

TEST_F(NetStreams, AnEmbeddingApplicationServesMarkerUrls) {
  std::string asked;
  Ref<IZunInetUrl> transfer;
  const auto browser = query<IZunBrowserServices>(manager());
  // The application is called for commands of more than one kind; those with a transfer are
  // downloads. Keeping that reference lets the test report events for it later.
  browser->SetHostCallback({[&](HostNetCommand& command) {
    command.version = 1;
    if (command.transfer) std::tie(asked, transfer) = std::pair(command.text, command.transfer);
    return kOk;
  }});
  HostNetEventProc report = nullptr;
  ASSERT_EQ(browser->GetEventProc(report), kOk);

  const auto stream = open("http://ruvihost.invalid/%41%2f%c3%a9é");
  // The URL is normalised before it is passed on: %41 becomes the plain letter A, %2f stays
  // escaped because a real slash would change the path, hex digits become upper case, and the raw
  // é is escaped as its two UTF-8 bytes.
  EXPECT_EQ(asked, "http://ruvihost.invalid/A%2f%C3%A9%C3%A9");
  report({*transfer, HostNetEvent::ResponseStarted{7, "text/plain", "http://real/%41", 5, 86400}});
  // The date was given as 86,400 seconds, one day after the start of 1970, and comes out as an
  // HTTP header.
  EXPECT_EQ(transfer->GetHeader(2), (Header{"last-modified", "Fri, 02 Jan 1970 00:00:00 GMT"}));
  // A data event answers with the number of bytes taken.
  EXPECT_EQ(report({*transfer, HostNetEvent::Data{asBytes("hello")}}), 5);
  report({*transfer, HostNetEvent::Finished{}});
  report({*transfer, HostNetEvent::Closed{}});
  // The events take effect as they are reported, so the body can be read without an idle pass.
  EXPECT_EQ(readSome(*stream), "hello");
  EXPECT_EQ(fetch("http://real/A"), "hello") << "cached under its real URL";

  // Beside it we fetch the rest ourselves, and a server cannot say that its data came from elsewhere.
  ScriptedServer server(counting("QPKey-RealUrl: http://real/\r\n"));
  const auto own = open(server.url());
  ASSERT_TRUE(finishTransfers());
  EXPECT_EQ(readSome(*own), "1");
  EXPECT_EQ(attribute<std::string>(*own, key::kMioRealUrl), server.url());
}

TEST_F(NetStreams, LinkedMediaLoadOnceTheyHaveArrived) {
  const Ref<Pixmap> image = pix_NewPixmap({32}, nullptr, 7, 5);
  const std::string whole = ScriptedServer::ok(asText(img_WriteDib(*image, nullptr)));
  // The 80 characters include the HTTP headers. "/a.bmp" sends its rest on release, while
  // "/cut.bmp" ends there and stays incomplete.
  ScriptedServer server([&](const std::string& request) {
    return request.starts_with("GET /a.bmp") ? Reply{whole.substr(0, 80), whole.substr(80)}
                                             : Reply{whole.substr(0, 80)};
  });
  // Importing succeeds as soon as the link is made; it does not mean that the picture has arrived.
  const auto link = [&](int16_t number, std::string_view path) -> MemberRecord& {
    const PlayerMemberRef ref = plr_CastLibPosToId(movie(), {1, number});
    EXPECT_TRUE(mbr_ImportFromFile(stage(), ref, server.url(path), true, 0));
    return *mbr_FindMember(player(), ref);
  };
  MemberRecord& member = link(1, "/a.bmp");
  EXPECT_FALSE(plr_IsMemberMediaReady(movie(), member, false));
  // The rest must be let go before the next call, which waits for the media to arrive.
  server.release();
  ASSERT_TRUE(mbr_EnsureMediaAvailable(movie(), member));
  // Holds the member's media in place while its pixmap is looked at.
  const MediaLock lock(&stage(), member);
  ASSERT_TRUE(lock);
  EXPECT_EQ(member.data<BitmapData>().pixmap->bounds(), image->bounds());
  // Waiting for a file that was cut short ends with false instead of going on.
  EXPECT_FALSE(mbr_EnsureMediaAvailable(movie(), link(2, "/cut.bmp")));
}

TEST(NetMovie, StartsPlayingBeforeItHasAllArrived) {
  TestBundle bundle;
  MovieBuilder movie;
  movie.config.stageRect = {0, 0, 123, 45};
  // The 8,000,000-byte chunk makes the movie large enough to be still downloading when the checks
  // run.
  movie.cast().add(1, MemberType::Palette, "large").chunk(fourCC("CLUT"), Bytes(8'000'000));
  movie.addCast("Shared", "@/b.vcst");
  movie.write(bundle / "a.vmov");
  MovieBuilder cast;
  cast.castFile = true;
  cast.cast().add(3, MemberType::Palette, "shared").chunk(fourCC("CLUT"), Bytes(12));
  cast.write(bundle / "b.vcst");
  const auto web = ServerProcess::web(bundle);
  const std::string url = web.url("/slow/a.vmov");
  bundle.write("ruvi.ini", "[Movies]\n1=" + url + "\n");

  HeadlessPlayer player(bundle);
  // Three ticks must suffice to start the movie, though its file is not complete.
  ASSERT_TRUE(player.tick(3));
  const MovieContext& context = *player.engine().player().context;
  EXPECT_EQ(context.movie->config.stageRect, movie.config.stageRect);
  // The member comes from the second cast, so the external cast file was loaded as well while the
  // movie was still arriving.
  EXPECT_TRUE(mbr_FindMemberByName(*context.movie->stage, 2, "shared"));
  const EntryScope scope(*context.player);
  StreamStatusRecord status;
  reg_GetActiveNetManager()->GetStreamStatus(url, status);
  // This gives the checks above their meaning: the stage size and the shared cast were usable
  // before the download had ended.
  EXPECT_EQ(status.state, StreamState::InProgress);
}

}  // namespace
}  // namespace ruvi
