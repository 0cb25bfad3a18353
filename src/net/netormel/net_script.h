// The network handlers that scripts call. A transfer is a read of a network stream; what this class adds is the table
// of operations, which every engine idle and every netDone moves on.
#pragma once

#include "interfaces/host/notifications.h"
#include "interfaces/kit/script_class.h"
#include "net/mio/net_download.h"
#include "net/netormel/net_text.h"
#include "net/netormel/operations.h"

namespace ruvi {

// Each start handler leaves exactly one operation in the table, whether or not the start worked,
// and the handlers in results.cpp find it again by its net id. Nothing else carries a transfer
// from one script call to the next, so a change to what an operation holds touches the starting,
// polling and result code alike.
class NetOrmelScript final : public ScriptClass<NetOrmelScript> {
 public:
  static constexpr ZunID kClassId = ZunID("5ACE8E76-8011-11D0-B787-000502183E13");

  using ScriptClass::ScriptClass;
  ~NetOrmelScript() override;
  ZunResult init();
  ZunResult Call(ZunMmCallInfo& call) override;

  // starting.cpp
  ZunResult getNetText(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::Text); }
  // Takes the same path as getNetText. The kind recorded in the operation is what differs, and
  // takeResult compares that kind before it hands out any data, so netTextResult answers nothing
  // for an operation started here.
  ZunResult getNetByteArray(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::ByteArray); }
  // The kind passed here stays on the operation only when the post could not be started. Once the
  // body is made, startPost records the transfer as Text, and so netTextResult can read the reply
  // like that of getNetText.
  ZunResult postNetText(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::FailedTextPost); }
  ZunResult postNetByteArray(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::FailedBytePost); }
  // The kind makes net_OpenTransferStream set the file's cache mode before the stream is made. The
  // reply is not kept in the operation, so there is no text or byte array to read afterwards.
  ZunResult preloadNetThing(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::Preload); }
  // Needs a second argument, the local name, and net_IsSafePlayer has to answer kOk before that
  // name is even read.
  ZunResult downloadNetThing(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::Download); }
  // Opens no stream. startMovie records the address and label as a MovieLoad, which stays in
  // progress until advanceMovieLoad or an abort deals with it.
  ZunResult gotoNetMovie(ZunMmCallInfo& call) { return net_StartMethod(call, OperationKind::Movie); }

  // forms.cpp
  ZunResult urlEncode(ZunMmCallInfo& call);

  // results.cpp
  ZunResult getLatestNetID(ZunMmCallInfo& call);
  // Polls before it looks, so a script that loops on netDone moves its own transfer along.
  ZunResult netDone(ZunMmCallInfo& call);
  ZunResult netError(ZunMmCallInfo& call);
  ZunResult netTextResult(ZunMmCallInfo& call);
  ZunResult netByteArrayResult(ZunMmCallInfo& call);
  ZunResult netMime(ZunMmCallInfo& call) { return describe(call, &NetOperation::mimeType); }
  ZunResult netLastModDate(ZunMmCallInfo& call) { return describe(call, &NetOperation::modified); }
  // A single string argument is an address and goes to the net manager; otherwise the argument is
  // a net id.
  ZunResult netAbort(ZunMmCallInfo& call);
  ZunResult tellStreamStatus(ZunMmCallInfo& call);
  ZunResult getStreamStatus(ZunMmCallInfo& call);

  // environment.cpp
  ZunResult netPresent(ZunMmCallInfo& call);
  ZunResult netStatus(ZunMmCallInfo& call);
  ZunResult externalEvent(ZunMmCallInfo& call);
  ZunResult gotoNetPage(ZunMmCallInfo& call);
  ZunResult proxyServer(ZunMmCallInfo& call);
  ZunResult browserName(ZunMmCallInfo& call);
  ZunResult clearCache(ZunMmCallInfo& call);
  ZunResult cacheSize(ZunMmCallInfo& call);
  ZunResult cacheDocVerify(ZunMmCallInfo& call);

  // Ties each message's declaration to its handler. Handlers share one signature: they put their
  // answer in call.result and return a ZunResult, which is the outcome of the call and not that of
  // the transfer.
  static constexpr MessageRow<NetOrmelScript> kMessages[] = {
      {"* netStatus * --  ", &NetOrmelScript::netStatus},
      {"* getNetText  * -- ", &NetOrmelScript::getNetText},
      {"* postNetText  * -- ", &NetOrmelScript::postNetText},
      {"* gotoNetMovie * -- ", &NetOrmelScript::gotoNetMovie},
      {"* preloadNetThing  * -- ", &NetOrmelScript::preloadNetThing},
      {"* netAbort * -- ", &NetOrmelScript::netAbort},
      {"* gotoNetPage * -- ", &NetOrmelScript::gotoNetPage},
      {"* getLatestNetID * -- ", &NetOrmelScript::getLatestNetID},
      {"* netError * -- ", &NetOrmelScript::netError},
      {"* netDone * -- ", &NetOrmelScript::netDone},
      {"* netTextResult * -- ", &NetOrmelScript::netTextResult},
      {"* netMime * -- ", &NetOrmelScript::netMime},
      {"* netLastModDate * -- ", &NetOrmelScript::netLastModDate},
      {"* externalEvent * -- ", &NetOrmelScript::externalEvent},
      {"* netPresent * -- ", &NetOrmelScript::netPresent},
      {"* downloadNetThing  * -- ", &NetOrmelScript::downloadNetThing},
      {"* clearCache * -- ", &NetOrmelScript::clearCache},
      {"* cacheSize * -- ", &NetOrmelScript::cacheSize},
      {"* cacheDocVerify * -- ", &NetOrmelScript::cacheDocVerify},
      {"* proxyServer * -- ", &NetOrmelScript::proxyServer},
      {"* browserName * -- ", &NetOrmelScript::browserName},
      {"* tellStreamStatus * -- ", &NetOrmelScript::tellStreamStatus},
      {"* getStreamStatus * -- ", &NetOrmelScript::getStreamStatus},
      {"* urlEncode * -- ", &NetOrmelScript::urlEncode},
      {"* getNetByteArray * -- ", &NetOrmelScript::getNetByteArray},
      {"* netByteArrayResult * --", &NetOrmelScript::netByteArrayResult},
      {"* postNetByteArray * -- ", &NetOrmelScript::postNetByteArray},
  };

 private:
  class NetOrmelNotifier;
  enum class FormMode { Get, Post };
  // Filled by net_ParseFormArgs. Without a body, startGet leaves the address as it was given.
  struct FormArgs {
    std::optional<std::string> body;  // Encoded when it comes from a list.
    bool fromList = false;
    std::string_view lineEnd = kDefaultLineEnd;
    std::optional<std::string> contentType;
  };

  // net_script.cpp
  void net_CreateNotifier();
  // net_StartMethod, netDone and getStreamStatus pass false, which tells a poll made inside a
  // script's call from one made by the idle.
  void net_Poll(bool fromIdle);
  bool passesAccessCheck(NetOperation& operation);
  bool advanceMovieLoad(NetOperation& operation, bool fromIdle);
  // Has to accept a load that was never begun, because netAbort passes the load of whatever
  // operation it stops, a text transfer included.
  void net_CancelMovieLoad(MovieLoad& load);
  void net_CancelLoadsOfMovie();
  void net_ExternalNote(StreamStatusNote& note);

  // starting.cpp
  ZunResult net_StartMethod(ZunMmCallInfo& call, OperationKind kind);
  // A result other than kOk means that no operation was added yet, and net_StartMethod then adds
  // the failed one. A helper that has added its operation must therefore return kOk, or the table
  // would get two for one call.
  ZunResult start(OperationKind kind, ValueSpan args);
  ZunResult startGet(OperationKind kind, std::string url, ValueSpan args);
  ZunResult startPost(OperationKind kind, std::string_view url, ValueSpan args);
  ZunResult startDownload(std::string_view url, ValueSpan args);
  ZunResult startMovie(std::string_view url);
  // Returns nothing because a failure to open belongs to the operation: it becomes the operation's
  // result, where netError finds it, while the call still succeeds.
  void net_StartTransfer(NetOperation operation, std::string_view url, std::optional<PostBody> body = {});
  ZunResult net_OpenTransferStream(NetOperation& operation, IZunPathName& path, std::optional<PostBody> body);

  // forms.cpp; `args` begin at the body.
  ZunResult net_ParseFormArgs(ValueSpan args, FormMode mode, FormArgs& form);
  ZunResult encodeList(const ScriptValue& list, FormArgs& form);
  ZunResult textPostBody(ValueSpan args, PostBody& body);
  ZunResult bytePostBody(ValueSpan args, PostBody& body);
  ZunResult readPair(const ScriptValue& list, int32_t index, std::string& name, ScriptValue& value);
  ZunResult net_ValueText(const ScriptValue& value, std::string& text);
  std::optional<std::string> net_ByteArrayData(const ScriptValue& value);

  // results.cpp
  NetOperation* operationOf(const ZunMmCallInfo& call);
  // `field` picks the member to answer with, the MIME type or the modification date.
  ZunResult describe(ZunMmCallInfo& call, std::optional<std::string> NetOperation::*field);
  ZunResult findStreamStatus(const ZunMmCallInfo& call, StreamStatusRecord& status);

  // environment.cpp
  void net_ReadSystemProxies();
  ZunResult net_IsSafePlayer();
  ZunResult tellBrowser(ZunMmCallInfo& call, ZunResult (IZunBrowserServices::*tell)(std::string_view),
                        std::string_view authorPrefix);

  OperationTable operations_;
  Ref<IZunNotificationClient> notifier_;
  // Acquired by the first gotoNetMovie and kept for later ones.
  Ref<IZunVtMovieLoader> loader_;
};

}  // namespace ruvi
