/*
 * Parses XML for scripts and for callers within the program, and turns the tree into script lists.
 * A string or a byte array is parsed at once by parseWhole; a URL or a stream goes to an
 * XmlUrlParse, which reads in steps and reports its end through urlParseEnded. Both ways leave
 * their outcome in document_, done_ and error_, which the list builders, doneParsing and getError
 * read. Before another parse is set up, endUrlParse detaches one still under way, so that it
 * cannot report into the state of the new one.
 */
#include "modules/xml/xml_parser.h"

#include "interfaces/module/byte_array.h"
#include "modules/common/service_module.h"
#include "modules/modules.h"
#include "net/upcalls.h"
#include "registry/files/file_object.h"
#include "registry/files/path_name.h"

namespace ruvi {

// A URL's data, parsed as it arrives: the host's periodic notification, and each doneParsing, read what has come.
class XmlUrlParse final : public Component<IZunNotificationClient> {
 public:
  // Registering and unregistering both pass this same period.
  static constexpr NotificationPeriod kPollInterval = {300};
  // The limit of one read, not of one poll, which goes on reading while data comes.
  static constexpr size_t kReadSize = 64 * 1024;
  static constexpr std::string_view kDownloadFailed = "The download failed before the document was complete";

  // Whitespace between elements is dropped here whatever the owner's setting, so changing that
  // setting during the parse has no effect on the tree.
  XmlUrlParse(XmlParserScript& owner, Ref<IZunStream2> stream, XmlDocument& document)
      : owner_(&owner),
        stream_(std::move(stream)),
        document_(&document),
        loader_(std::make_unique<XmlLoader>(document, true, XmlDeclaration::Honoured)) {}

  // Closes the stream of a parse that was given up; one that ended has already let it go in end.
  ~XmlUrlParse() override {
    if (stream_) stream_->Close();
  }

  // After this the parse can still run to its end, but reports to nobody.
  void detach() { owner_ = nullptr; }

  ZunResult Notify(const ZunID&, void*, void*) override {
    poll();
    return kOk;
  }

  // Reads until the stream has nothing more for now, ends or fails. Once the parse has ended
  // stream_ is null, and a late notification does nothing.
  void poll() {
    if (!stream_) return;
    Bytes buffer(kReadSize);
    for (;;) {
      size_t count = 0;
      const ZunResult result = stream_->Read(buffer, &count);
      // A read may bring bytes together with the news that no more have come yet.
      if (count > 0 && !loader_->parse(asText(ByteSpan(buffer).first(count)), false)) {
        // Text known to be bad ends the parse here, and the rest of the stream is not read.
        return end(loader_->errorText());
      }
      if (result == kOk && count > 0) continue;
      // A successful read of 0 bytes counts as no data yet; going on would spin. If 100 bytes come
      // together with kErrDataNotAvailable, they have been parsed above, and the next poll
      // continues after them.
      if (result == kOk || result == kErrDataNotAvailable) return;
      if (result == kErrEndOfStream) {
        // The empty last piece is needed: it releases a short start that the loader still holds
        // back, and lets expat report a document that stops with elements open.
        return end(loader_->parse({}, true) ? std::string() : loader_->errorText());
      }
      return end(std::string(kDownloadFailed));
    }
  }

 private:
  // The stream is dropped first, so that a poll made while the owner is being told returns at
  // once.
  void end(const std::string& errorText) {
    stream_->Close();
    stream_ = nullptr;
    const Ref<XmlUrlParse> keep(this);  // unregistering drops the services' reference
    if (owner_) {
      if (const auto services = query<IZunNotificationServices>(owner_->callback())) {
        services->UnregisterNotificationClient(*this, &NotifyEngineIdle, kPollInterval);
      }
      owner_->urlParseEnded(errorText);
    }
  }

  // A plain pointer, because the owner holds this object by reference and a counted pointer back
  // would keep both alive. The owner clears it through detach before it goes away.
  XmlParserScript* owner_;
  Ref<IZunStream2> stream_;
  Ref<XmlDocument> document_;
  // Declared after document_, so it is destroyed first: it holds a plain reference to that
  // document.
  std::unique_ptr<XmlLoader> loader_;
};

namespace {

constexpr size_t kMaxUrlBytes = 4096;

}  // namespace

// The notification services may still hold the parse, which must not reach back into a destroyed
// owner.
XmlParserScript::~XmlParserScript() { endUrlParse(); }

void XmlParserScript::endUrlParse() {
  if (!urlParse_) return;
  // Detaching comes first, so nothing that happens while the client is unregistered and released
  // can call urlParseEnded.
  urlParse_->detach();
  if (const auto services = query<IZunNotificationServices>(callback())) {
    services->UnregisterNotificationClient(*urlParse_, &NotifyEngineIdle, XmlUrlParse::kPollInterval);
  }
  urlParse_ = nullptr;
}

// Asked for a property reference, the parser answers as the root node of its current document,
// with a new reference each time. A later parse replaces document_, but references handed out
// before keep the old tree.
void* XmlParserScript::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (id == IZunMmPropertyReference::kId) {
    const Ref<IZunMmPropertyReference> reference =
        xml_NewNodeRef(callback(), document_, document_ ? document_->root() : nullptr);
    // The caller's holder owns the new reference; without it the returned pointer would dangle.
    holder = reference;
    return reference.get();
  }
  return ScriptClass::QueryInterface(id, holder);
}

void XmlParserScript::parseWhole(std::string_view bytes, XmlDeclaration declaration) {
  endUrlParse();
  done_ = false;
  // A new document, not the old one emptied, since node values may still be reading the old one.
  document_ = makeRef<XmlDocument>();
  XmlLoader loader(*document_, ignoreWhitespace_, declaration);
  loader.parse(bytes, true);
  // The result of parse is not needed: the text is empty after success, which also clears the
  // error of an earlier parse.
  error_ = loader.errorText();
  // Done means finished, not successful; a script tells the two apart with getError.
  done_ = true;
}

ZunResult XmlParserScript::parseString(ZunMmCallInfo& call) {
  std::string text;
  if (call.args.size() > 1) {
    // A value that does not convert returns before anything has changed, so the earlier document
    // and error stay.
    if (const ZunResult result = utils().ValueToString(call.args[1], text); failed(result)) return result;
  }
  // A missing argument parses as empty text, which ends in an error because a document needs an
  // element.
  parseWhole(text, XmlDeclaration::Skipped);
  return kOk;
}

ZunResult XmlParserScript::parseByteArray(ZunMmCallInfo& call) {
  Ref<IZunByteArray> array;
  if (call.args.size() < 2) return kErrArgumentCount + 1;
  // The parse has begun, and let the document go, before its value is looked at: a value that is no byte array
  // leaves it not done and without a document.
  done_ = false;
  document_ = nullptr;
  if (const ZunResult result = unwrap(call.args[1], array); failed(result)) return result;
  Bytes bytes(array->GetSize());
  array->GetBytes(0, bytes);
  // Bytes may be in any character set, so their declaration counts here, unlike in parseString.
  parseWhole(asText(bytes), XmlDeclaration::Honoured);
  return kOk;
}

// Returns as soon as the stream is open. The outcome comes later, through the handler or
// doneParsing.
ZunResult XmlParserScript::parseURL(ZunMmCallInfo& call) {
  endUrlParse();
  document_ = nullptr;
  std::string url;
  if (call.args.size() > 1) utils().ValueToString(call.args[1], url);
  // urlParseEnded prefers this callback to the script's handler, so one left from ParseStream
  // would take the handler's place.
  streamDone_ = nullptr;
  if (call.args.size() > 2) handler_ = call.args[2];
  if (call.args.size() > 3) handlerArgument_ = call.args[3];
  // Taken now, so that the handler is called in the movie that was active when the parse began.
  handlerMovie_ = svc_ActiveMovie(callback());
  done_ = false;
  // Only a file that was not found counts as a finished parse with an error to ask for; other
  // failures are returned with done_ still false.
  const auto notOpened = [&](ZunResult result) {
    if (result == kErrFileNotFound) {
      done_ = true;
      error_ = kXmlUrlNotOpened;
    }
    return result;
  };
  if (url.empty()) return notOpened(kErrFileNotFound);
  const Ref<IZunPathName> path = newPathName();
  if (const ZunResult result = path->SetFromString(url, std::nullopt, PathSearch::OnSearchPath); failed(result)) {
    return notOpened(result);
  }
  // A path of 4095 bytes passes, one of 4096 does not.
  if (path->GetString().size() + 1 > kMaxUrlBytes) return kErrInternal;
  Ref<IZunStream2> stream;
  if (const ZunResult result = newStreamForPath(callback(), *path, stream); failed(result)) return notOpened(result);
  if (const ZunResult result = stream->Open(StreamMode::Read, StreamSettings::Sequential); failed(result)) {
    return notOpened(result);
  }
  startUrlParse(std::move(stream));
  return kOk;
}

void XmlParserScript::startUrlParse(Ref<IZunStream2> stream) {
  // The document is in place before any data has come, so it may lack a root or be half built
  // while scripts look at it.
  document_ = makeRef<XmlDocument>();
  urlParse_ = makeRef<XmlUrlParse>(*this, std::move(stream), *document_);
  if (const auto services = query<IZunNotificationServices>(callback())) {
    services->RegisterNotificationClient(*urlParse_, NotifyEngineIdle, XmlUrlParse::kPollInterval);
  }
  error_.clear();
}

ZunResult XmlParserScript::ParseString(std::string_view text) {
  // parseWhole reads the member, so the script's setting is set aside for this one parse and put
  // back after it.
  const bool ignored = std::exchange(ignoreWhitespace_, true);
  parseWhole(text, XmlDeclaration::Honoured);
  ignoreWhitespace_ = ignored;
  return kOk;
}

// The callback gets kOk or kErrFailed once the stream's parse has ended. It is not called if
// another parse takes this one's place.
ZunResult XmlParserScript::ParseStream(Ref<IZunStream2> stream, std::function<void(ZunResult)> done) {
  endUrlParse();
  if (!stream) return kErrBadParam;
  done_ = false;
  // Handlers of an earlier parseURL are dropped, since this parse reports to its callback alone.
  handler_ = handlerArgument_ = kVoid;
  handlerMovie_ = nullptr;
  streamDone_ = std::move(done);
  startUrlParse(std::move(stream));
  return kOk;
}

// The error is in place before the handler runs, so that the handler can ask for it.
void XmlParserScript::urlParseEnded(const std::string& errorText) {
  // The callback or the handler may let go of the last other reference to this parser.
  const Ref<XmlParserScript> keep(this);
  urlParse_ = nullptr;
  done_ = true;
  error_ = errorText;
  if (auto done = std::exchange(streamDone_, nullptr)) return done(errorText.empty() ? kOk : kErrFailed);
  // All three are moved out before the call, since the handler may start another parseURL, whose
  // own handler must not be wiped afterwards.
  const ScriptValue handler = std::exchange(handler_, {});
  const ScriptValue argument = std::exchange(handlerArgument_, {});
  const Ref<IZunVtMovie> movie = std::exchange(handlerMovie_, nullptr);
  if (handler.isVoid() || handler.isNone()) return;
  Symbol name = kNoSymbol;
  const bool called =
      movie && succeeded(utils().ValueToSymbol(handler, name)) &&
      succeeded(svc_CallMovieHandler(callback(), *movie, name,
                                     argument.isVoid() || argument.isNone() ? ValueSpan() : ValueSpan(&argument, 1)));
  // An error of the parse itself is kept; the handler's failure is recorded only where there is
  // none.
  if (!called && error_.empty()) error_ = kXmlHandlerFailed;
}

// A script that waits on doneParsing gives the player no turn of its own, so the data is read here as well.
ZunResult XmlParserScript::doneParsing(ZunMmCallInfo& call) {
  if (urlParse_) {
    ZunResult status = kOk;
    // Gives the network a turn, so that there may be new data for the poll below.
    if (const auto manager = reg_GetActiveNetManager()) manager->Idle(status);
    // When the poll ends the parse, urlParseEnded clears urlParse_; this reference keeps the
    // object alive until poll returns.
    const Ref<XmlUrlParse> parse = urlParse_;
    parse->poll();
  }
  call.result = utils().IntegerToValue(done_);
  return kOk;
}

// A missing argument, or one that is no number, turns the setting on. Whitespace dropped during a
// parse is gone from the tree, so turning the setting off afterwards does not bring it back.
ZunResult XmlParserScript::ignoreWhitespace(ZunMmCallInfo& call) {
  int64_t flag = 1;
  if (call.args.size() > 1 && failed(utils().ValueToInteger(call.args[1], flag))) flag = 1;
  ignoreWhitespace_ = flag != 0;
  return kOk;
}

ZunResult XmlParserScript::getError(ZunMmCallInfo& call) {
  if (!error_.empty()) call.result = utils().StringToValue(error_);
  return kOk;
}

ZunResult XmlParserScript::makeList(ZunMmCallInfo& call) {
  // Without a document or a root the answer is an empty list.
  lists().NewPropList(call.result);
  if (document_ && document_->root()) xml_AddListEntry(*this, call.result, *document_->root(), ignoreWhitespace_);
  return kOk;
}

// #name, #attributes, #child and then the texts and instructions, as makePropList fills an element's list.
void XmlParserScript::fillPropList(const ScriptValue& list, const XmlElement& element) {
  IZunMmUtils& texts = utils();
  IZunMmList& all = lists();
  all.AddProp(list, keys_.name, texts.StringToValue(element.name));
  ScriptValue attributes, children;
  all.NewPropList(attributes);
  // Attribute names become symbols here, while makeList keeps them as strings.
  for (const auto& [name, value] : element.attributes)
    all.AddProp(attributes, symbolValue(name), texts.StringToValue(value));
  all.AddProp(list, keys_.attributes, attributes);
  all.NewList(children);
  // Added while still empty, so that it stands ahead of the texts and instructions; the appends
  // below count on the property sharing this list.
  all.AddProp(list, keys_.child, children);
  // Elements go into the child list, the rest into the element's own list. For <a>x<b/>y</a>, x
  // and y are added to the list of a, and b to its children, so their order among each other is
  // lost.
  for (const XmlItem* child : element.children) {
    if (child->type == XmlNodeType::Element) {
      ScriptValue entry;
      all.NewPropList(entry);
      fillPropList(entry, static_cast<const XmlElement&>(*child));
      all.Append(children, entry);
    } else if (child->type == XmlNodeType::Text) {
      const auto& text = static_cast<const XmlText&>(*child);
      // Still checked here, because the setting may have been turned on after a parse that kept
      // such texts.
      if (!(ignoreWhitespace_ && text.whitespaceOnly))
        all.AddProp(list, keys_.chardata, texts.StringToValue(text.text));
    } else {
      const auto& instruction = static_cast<const XmlProcInst&>(*child);
      ScriptValue entry;
      all.NewPropList(entry);
      all.AddProp(entry, keys_.name, texts.StringToValue(instruction.target));
      all.AddProp(entry, keys_.text, texts.StringToValue(instruction.data));
      all.AddProp(list, keys_.procinst, entry);
    }
  }
}

ZunResult XmlParserScript::makePropList(ZunMmCallInfo& call) {
  lists().NewPropList(call.result);
  if (!document_ || !document_->root()) return kOk;
  // The root is the loader's container around the whole document. Its elements fill the result
  // directly, without an entry of their own, and instructions beside them are left out.
  for (const XmlItem* child : document_->root()->children) {
    if (child->type != XmlNodeType::Element) continue;
    fillPropList(call.result, static_cast<const XmlElement&>(*child));
  }
  return kOk;
}

// Adds one node to the list, and an element's children below it in document order. For <a
// b="1">hi</a> the list gains a, whose list holds !ATTRIBUTES with b as 1, then !CHARDATA with hi.
void xml_AddListEntry(ModuleServices& services, const ScriptValue& list, const XmlItem& node, bool ignoreWhitespace) {
  IZunMmUtils& utils = services.utils();
  IZunMmList& lists = services.lists();
  switch (node.type) {
    case XmlNodeType::Element: {
      const auto& element = static_cast<const XmlElement&>(node);
      ScriptValue entry, attributes;
      lists.NewPropList(entry);
      lists.NewPropList(attributes);
      for (const auto& [name, value] : element.attributes) {
        lists.AddProp(attributes, utils.StringToValue(name), utils.StringToValue(value));
      }
      // Present even for an element without attributes, and ahead of its children.
      lists.AddProp(entry, utils.StringToValue("!ATTRIBUTES"), attributes);
      for (const XmlItem* child : element.children) xml_AddListEntry(services, entry, *child, ignoreWhitespace);
      lists.AddProp(list, utils.StringToValue(element.name), entry);
      break;
    }
    case XmlNodeType::Text: {
      const auto& text = static_cast<const XmlText&>(node);
      if (!(ignoreWhitespace && text.whitespaceOnly)) {
        lists.AddProp(list, utils.StringToValue("!CHARDATA"), utils.StringToValue(text.text));
      }
      break;
    }
    case XmlNodeType::ProcInst: {
      const auto& instruction = static_cast<const XmlProcInst&>(node);
      ScriptValue entry;
      lists.NewPropList(entry);
      lists.AddProp(entry, utils.StringToValue("NAME"), utils.StringToValue(instruction.target));
      lists.AddProp(entry, utils.StringToValue("TEXT"), utils.StringToValue(instruction.data));
      lists.AddProp(list, utils.StringToValue("!PROCINST"), entry);
      break;
    }
  }
}

namespace {

ZunResult registerXml(RegCache& cache, IZunCallback&) {
  registerScript<XmlParserScript>(cache, scriptBanner("XmlParser"), Safety::SafeWhenRestricted);
  return kOk;
}

// Node values have no row: they come only from a parser or from another node.
constexpr ClassRow kClasses[] = {classRow<XmlParserScript>()};

}  // namespace

const ModuleRow kXmlModule = {"XmlParser", kClasses, &registerXml};

}  // namespace ruvi
