// Builds an XmlDocument from XML text with expat, in one piece or in pieces as they arrive. A document in a character
// set that expat does not read itself is turned into UTF-8 first; the declaration's name decides which, unless the
// declaration is skipped (text that scripts hand over is UTF-8 already). No external entity is ever loaded: a document
// type outside the document stands for the named characters of HTML. Elements nest at most kMaxXmlDepth deep.
#pragma once

#include <expat.h>

#include <memory>
#include <optional>
#include <string>

#include "modules/xml/xml_tree.h"
#include "platform/text/encoding.h"

namespace ruvi {

inline constexpr int kMaxXmlDepth = 512;

enum class XmlDeclaration { Honoured, Skipped };

// The texts of the module's own errors.
// A handler that stops with a script error has failed as much as one that is not there.
inline constexpr std::string_view kXmlHandlerFailed = "The handler could not be called or stopped with an error";
inline constexpr std::string_view kXmlUrlNotOpened = "The URL could not be opened";
inline constexpr std::string_view kXmlOutOfMemory = "Out of memory";

class XmlLoader {
 public:
  XmlLoader(XmlDocument& document, bool ignoreWhitespace, XmlDeclaration declaration);
  ~XmlLoader();
  XmlLoader(const XmlLoader&) = delete;
  XmlLoader& operator=(const XmlLoader&) = delete;

  // False once the text is known to be bad. After a failed first piece the document has no root.
  bool parse(std::string_view bytes, bool last);
  // Empty after success; else expat's message, or ours, with the line and the column.
  std::string errorText() const;

 private:
  static void XMLCALL startElement(void* loader, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL endElement(void* loader, const XML_Char* name);
  static void XMLCALL characterData(void* loader, const XML_Char* text, int length);
  static void XMLCALL processingInstruction(void* loader, const XML_Char* target, const XML_Char* data);
  static void XMLCALL ignore(void*, const XML_Char*, int) {}
  static int XMLCALL externalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                    const XML_Char* systemId, const XML_Char* publicId);
  static void XMLCALL skippedEntity(void* loader, const XML_Char* name, int parameter);
  static void XMLCALL startDocumentType(void* loader, const XML_Char* name, const XML_Char* systemId,
                                        const XML_Char* publicId, int internalSubset);
  template <class Work>
  static void guarded(void* data, Work work);
  void startElement(const XML_Char* name, const XML_Char** attributes);
  void endElement();
  void characterData(std::string_view piece);

  // Once the start of the text is known: how to read it, and the parser that will.
  bool begin(bool last);
  bool feed(std::string_view bytes, bool last);
  void stop(std::string_view why);

  XmlDocument& document_;
  bool ignoreWhitespace_;
  XmlDeclaration declaration_;
  XML_Parser parser_ = nullptr;
  std::string pending_;                   // bytes held back until the start of the text says how to read it
  std::unique_ptr<TextDecoder> decoder_;  // of the set turned into UTF-8 before expat sees it
  XmlElement* current_ = nullptr;
  XmlText* openText_ = nullptr;  // the text that more character data joins
  std::string heldSpace_;
  int depth_ = 0;
  bool failed_ = false;
  bool outOfMemory_ = false;
  std::optional<std::string> outsideType_;  // the file that the document type names
  bool usesOutsideDeclarations_ = false;    // by that type, or by a parameter entity that names a file
  std::string ownError_;
  XML_Size errorLine_ = 0;
  XML_Size errorColumn_ = 0;
};

}  // namespace ruvi
