// The XmlParser script class: parses XML from a string, a byte array or a URL, gives the parse error, turns the
// document into lists, and lets scripts walk it node by node with property syntax (the parser object stands for the
// root element of its current document).
#pragma once

#include <memory>

#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/kit/script_class.h"
#include "interfaces/module/xml_parser.h"
#include "modules/xml/xml_loader.h"

namespace ruvi {

class XmlUrlParse;

class XmlParserScript final : public ScriptClass<XmlParserScript, IZunXmlParser> {
 public:
  static constexpr ZunID kClassId = kXmlParserClassId;
  using ScriptClass::ScriptClass;
  ~XmlParserScript() override;

  // Each query for a property reference gives a node value at the current document's root.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  ZunResult parseString(ZunMmCallInfo& call);
  ZunResult parseURL(ZunMmCallInfo& call);
  ZunResult doneParsing(ZunMmCallInfo& call);
  ZunResult ignoreWhitespace(ZunMmCallInfo& call);
  ZunResult getError(ZunMmCallInfo& call);
  ZunResult makeList(ZunMmCallInfo& call);
  ZunResult makePropList(ZunMmCallInfo& call);
  ZunResult parseByteArray(ZunMmCallInfo& call);

  ZunResult ParseString(std::string_view text) override;
  ZunResult ParseStream(Ref<IZunStream2> stream, std::function<void(ZunResult)> done) override;

  // The URL's data is complete, or its parse or its transfer failed with that text.
  void urlParseEnded(const std::string& errorText);

  static constexpr MessageRow<XmlParserScript> kMessages[] = {
      {"new object me"},
      {"-- XmlParser Plix --"},
      {"parseString object me, string data -- parses the buffer", &XmlParserScript::parseString},
      {"parseURL object me, string url, * -- parses the specified url", &XmlParserScript::parseURL},
      {"doneParsing object me -- returns true if it's done parsing a URL", &XmlParserScript::doneParsing},
      {"ignoreWhitespace object me, int ignore -- toggles whether to ignore whitespace",
       &XmlParserScript::ignoreWhitespace},
      {"getError object me -- returns the error string (if any) generated when parsing", &XmlParserScript::getError},
      {"makeList object me -- make a ormel list based on the XML document", &XmlParserScript::makeList},
      {"makePropList object me -- make a ormel property list based on the XML document",
       &XmlParserScript::makePropList},
      {"parseByteArray object me, ByteArray byteArrayXML -- parses the byteArray created from a XML file",
       &XmlParserScript::parseByteArray},
  };

 private:
  void parseWhole(std::string_view bytes, XmlDeclaration declaration);
  void fillPropList(const ScriptValue& list, const XmlElement& element);
  void endUrlParse();
  void startUrlParse(Ref<IZunStream2> stream);

  // The keys of makePropList are made with the parser, so that a script sees their spelling from then on, also where
  // a node's type names the same symbol otherwise.
  struct PropListKeys {
    ScriptValue name = symbolValue("name"), attributes = symbolValue("attributes"), child = symbolValue("child"),
                chardata = symbolValue("chardata"), procinst = symbolValue("procinst"), text = symbolValue("text");
  };

  PropListKeys keys_;
  Ref<XmlDocument> document_;
  bool ignoreWhitespace_ = true;
  std::string error_;
  bool done_ = false;
  Ref<XmlUrlParse> urlParse_;
  ScriptValue handler_;
  ScriptValue handlerArgument_;
  Ref<IZunVtMovie> handlerMovie_;              // whose script asked for the parse, in a window as on the stage
  std::function<void(ZunResult)> streamDone_;  // for a module's stream, in place of the handler
};

// The entry of a node, as makeList and makeSubList add it to a property list.
void xml_AddListEntry(ModuleServices& services, const ScriptValue& list, const XmlItem& node, bool ignoreWhitespace);
// A node of a document, or none, as a property reference and as a script value.
Ref<IZunMmPropertyReference> xml_NewNodeRef(IZunCallback& callback, Ref<XmlDocument> document, const XmlItem* node);
ScriptValue xml_NodeValue(IZunCallback& callback, Ref<XmlDocument> document, const XmlItem* node);

}  // namespace ruvi
