// The handlers that start an operation and answer its net id.
#include "net/inet/url.h"
#include "net/mio/stream_attributes.h"
#include "net/netormel/net_script.h"

namespace ruvi {
namespace {

// An opaque address is stored whole as the path's origin and is not parsed; anything else goes
// through SetFromString, which may also find a local file on the search path.
ZunResult pathOfUrl(std::string_view url, Ref<IZunPathName>& path) {
  const bool opaque = net_UrlKind(url) == UrlKind::Opaque;
  path = newPathName(opaque ? PathRef{.style = PathStyle::Url, .rooted = true, .origin = std::string(url)} : PathRef());
  return opaque ? kOk : path->SetFromString(url, std::nullopt, PathSearch::OnSearchPath);
}

ZunResult attachBody(IZunStream2& stream, PostBody body) {
  Ref<IZunMIOProperties> attributes;
  ZunResult result = stream.GetProperties(attributes);
  if (result == kOk) result = attributes->SetValue(key::kMioHttpPostString, std::move(body.data));
  // Without a content type the property is left unset.
  if (result == kOk && body.contentType) result = attributes->SetValue(key::kMioHttpPostMimeType, *body.contentType);
  return result;
}

}  // namespace

ZunResult NetOrmelScript::net_StartMethod(ZunMmCallInfo& call, OperationKind kind) {
  if (const ZunResult result = start(kind, call.args); result != kOk) {
    // The failure is returned to the caller and also kept under a new net id, so netError without
    // an argument tells of this start and not of the one before it.
    operations_.net_NewOperation({.kind = kind, .result = result});
    return result;
  }
  // Read before the poll, because loading a movie may run scripts, and a script that starts an
  // operation changes the latest id.
  call.result = operations_.latestId();
  net_Poll(false);
  return kOk;
}

ZunResult NetOrmelScript::start(OperationKind kind, ValueSpan args) {
  // The code below, and the spans passed on from it, rely on args[0] being there.
  if (args.empty()) return kErrArgumentCount + 1;
  net_CreateNotifier();
  std::string url;
  if (const ZunResult result = utils().ValueToString(args[0], url); failed(result)) return result;
  switch (kind) {
    case OperationKind::Text:
    case OperationKind::ByteArray: return startGet(kind, url, args.subspan(1));
    case OperationKind::Download: return startDownload(url, args.subspan(1));
    case OperationKind::Movie: return startMovie(url);
    case OperationKind::Preload: net_StartTransfer({.kind = kind}, url); return kOk;
    // The two post kinds end up here.
    default: return startPost(kind, url, args.subspan(1));
  }
}

// `url` is taken by value because the query is inserted into it.
ZunResult NetOrmelScript::startGet(OperationKind kind, std::string url, ValueSpan args) {
  FormArgs form;
  if (const ZunResult result = net_ParseFormArgs(args, FormMode::Get, form); failed(result)) return result;
  // The form's query goes after any query the address has, and before its fragment, which is never sent.
  if (form.body) {
    const size_t fragment = std::min(url.find('#'), url.size());
    const std::string_view address = std::string_view(url).substr(0, fragment);
    const bool joins = address.find('?') != std::string_view::npos;
    const bool joined = address.ends_with('?') || address.ends_with('&');
    // With the form "y=2", "a?x=1#top" has its fragment at 5 and an address part of "a?x=1", so it
    // becomes "a?x=1&y=2#top". "a" would get a "?" first, and "a?" nothing, since it already ends
    // ready for a field.
    url.insert(fragment, (!joins ? "?" : joined ? "" : "&") + *form.body);
  }
  net_StartTransfer({.kind = kind}, url);
  return kOk;
}

// A body that cannot be made fails the operation, and not the call.
ZunResult NetOrmelScript::startPost(OperationKind kind, std::string_view url, ValueSpan args) {
  const bool text = kind == OperationKind::FailedTextPost;
  PostBody body;
  if (const ZunResult result = text ? textPostBody(args, body) : bytePostBody(args, body); failed(result)) {
    operations_.net_NewOperation({.kind = kind, .result = result});
  } else {
    // From here on the transfer is an ordinary text or byte array, which is what the polling and
    // the result handlers test for.
    net_StartTransfer({.kind = text ? OperationKind::Text : OperationKind::ByteArray}, url, std::move(body));
  }
  return kOk;
}

ZunResult NetOrmelScript::startDownload(std::string_view url, ValueSpan args) {
  NetOperation operation = {.kind = OperationKind::Download};
  // Comes first, so that a refusal is reported before any missing argument, and nothing is opened.
  ZunResult result = net_IsSafePlayer();
  if (result == kOk)
    result = args.empty() ? kErrArgumentCount + 2 : utils().ValueToString(args[0], operation.localName);
  if (result == kOk) net_StartTransfer(std::move(operation), url);
  return result;
}

ZunResult NetOrmelScript::startMovie(std::string_view url) {
  // The loader is acquired before earlier loads are cancelled, so a failure here leaves them
  // running.
  if (const ZunResult result = loader_ ? kOk : callback().acquire(loader_); failed(result)) return result;
  // Must come before the new operation is added, or the new load would be among those to cancel.
  net_CancelLoadsOfMovie();
  const size_t mark = url.find('#');
  // "film#intro" gives the address "film" and the label "intro". Without a mark the whole text is
  // the address and the label is empty.
  const MovieLoad load = {std::string(url.substr(0, mark)), std::string(mark == url.npos ? "" : url.substr(mark + 1))};
  operations_.net_NewOperation({.kind = OperationKind::Movie, .load = load});
  return kOk;
}

void NetOrmelScript::net_StartTransfer(NetOperation operation, std::string_view url, std::optional<PostBody> body) {
  Ref<IZunPathName> path;
  // A body is refused for an address that is not HTTP before any path is made.
  operation.result = body && net_UrlKind(url) != UrlKind::Http ? kErrBadUrl : pathOfUrl(url, path);
  if (operation.result == kOk) operation.result = net_OpenTransferStream(operation, *path, std::move(body));
  // Added whether or not the stream opened: with a result other than kOk the operation enters the
  // table already Done.
  operations_.net_NewOperation(std::move(operation));
}

ZunResult NetOrmelScript::net_OpenTransferStream(NetOperation& operation, IZunPathName& path,
                                                 std::optional<PostBody> body) {
  // Runs before the new operation is in the table, so the new one does not lose a round of its
  // retention to its own start.
  operations_.age();
  operation.local = !path.IsUrl();
  Ref<IZunFile2> file;
  Ref<IZunStream2> stream;
  ZunResult result = callback().CreateInstance(kUrlFileClassId, file);
  if (result == kOk) result = file->SetPath(path);
  if (result == kOk && operation.kind == OperationKind::Preload) {
    result = file->SetCacheMode(static_cast<int32_t>(CacheMode::KeepForNextOpen));
  }
  if (result == kOk) result = file->NewStream(kDefaultStreamBuffer, stream);
  // The body is attached before the stream is opened, so that Open finds it in place.
  if (result == kOk && body) result = attachBody(*stream, std::move(*body));
  if (result == kOk) result = stream->Open(StreamMode::Read, StreamSettings::Sequential);
  if (result != kOk) return result;
  // Set only once every step has worked, so a failed operation holds neither a file nor a stream.
  operation.file = file;
  operation.stream = stream;
  return kOk;
}

}  // namespace ruvi
