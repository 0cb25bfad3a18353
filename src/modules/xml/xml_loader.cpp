#include "modules/xml/xml_loader.h"

#include <fmt/format.h>

#include <algorithm>

#include "modules/common/charset_text.h"
#include "modules/xml/html_entities.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
// The declaration must have ended within this many bytes.
constexpr size_t kDeclarationWindow = 1024;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool startsAsUtf16(std::string_view bytes) {
  return bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE") ||
         bytes.starts_with(std::string_view("\0<", 2)) || bytes.starts_with(std::string_view("<\0", 2));
}

// The encoding that an XML declaration at the start names, or empty.
std::string declaredEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (!bytes.starts_with("<?xml")) return {};
  bytes = bytes.substr(0, bytes.find("?>"));
  const size_t at = bytes.find("encoding");
  if (at == std::string_view::npos) return {};
  const size_t open = bytes.find_first_of("\"'", at);
  if (open == std::string_view::npos) return {};
  const size_t close = bytes.find(bytes[open], open + 1);
  return close == std::string_view::npos ? std::string() : std::string(bytes.substr(open + 1, close - open - 1));
}

// Text with the declaration taken off, when it starts with one.
std::string_view withoutDeclaration(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 ||
      std::string_view(" \t\r\n?").find(bytes[5]) == std::string_view::npos)
    return bytes;
  const size_t end = bytes.find("?>");
  return end == std::string_view::npos ? bytes : bytes.substr(end + 2);
}

}  // namespace

XmlLoader::XmlLoader(XmlDocument& document, bool ignoreWhitespace, XmlDeclaration declaration)
    : document_(document), ignoreWhitespace_(ignoreWhitespace), declaration_(declaration) {}

XmlLoader::~XmlLoader() {
  if (parser_) XML_ParserFree(parser_);
}

bool XmlLoader::begin(bool last) {
  std::optional<std::string_view> forced;
  if (declaration_ == XmlDeclaration::Skipped) {
    pending_ = std::string(withoutDeclaration(pending_));
    forced = kUtf8;
  } else if (!startsAsUtf16(pending_)) {
    const std::string name = declaredEncoding(pending_);
    if (!name.empty() && charsetKind(name) == CharsetKind::Other) {
      if (const std::optional<CodePage> page = txt_LookupCharset(txt_FoldCaseAscii(name))) {
        decoder_ = std::make_unique<TextDecoder>(*page);
      }
      forced = kUtf8;
      // A UTF-8 mark only led the way to the declaration: it is no text of the set that the declaration names.
      if (pending_.starts_with(kUtf8Mark)) pending_.erase(0, kUtf8Mark.size());
    }
  }
  (void)last;
  parser_ = XML_ParserCreate(forced ? forced->data() : nullptr);
  if (!parser_) {
    ownError_ = kXmlOutOfMemory;
    return false;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &startElement, &endElement);
  XML_SetCharacterDataHandler(parser_, &characterData);
  XML_SetProcessingInstructionHandler(parser_, &processingInstruction);
  XML_SetDefaultHandlerExpand(parser_, &ignore);
  // A document type outside the document is read as the names of HTML (externalEntity), which a standalone document
  // has no need of.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
  XML_SetStartDoctypeDeclHandler(parser_, &startDocumentType);
  // The names of HTML come where a document type outside the document would be read, after the document's own
  // declarations; a document whose type names no file of its own is given that place too, and takes it only where a
  // parameter entity of it named one.
  XML_UseForeignDTD(parser_, XML_TRUE);
  XML_SetExternalEntityRefHandler(parser_, &externalEntity);
  XML_SetSkippedEntityHandler(parser_, &skippedEntity);
  if (!document_.root()) document_.makeRoot();
  current_ = document_.root();
  return true;
}

bool XmlLoader::parse(std::string_view bytes, bool last) {
  if (failed_) return false;
  if (!parser_) {
    pending_ += bytes;
    const bool seenStart = pending_.size() >= kDeclarationWindow || pending_.find('>') != std::string::npos;
    if (!seenStart && !last) return true;
    const bool fresh = !document_.root();
    if (!begin(last) || !feed(std::exchange(pending_, {}), last)) {
      if (fresh) document_.clear();
      return false;
    }
    return true;
  }
  return feed(bytes, last);
}

bool XmlLoader::feed(std::string_view bytes, bool last) {
  std::string utf8;
  if (decoder_) {
    utf8 = decoder_->decode(bytes, last).value_or(std::string());
    bytes = utf8;
  }
  if (XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last) == XML_STATUS_OK) return true;
  failed_ = true;
  if (outOfMemory_) document_.clear();
  return false;
}

void XmlLoader::stop(std::string_view why) {
  if (!ownError_.empty()) return;
  ownError_ = why;
  errorLine_ = XML_GetCurrentLineNumber(parser_);
  errorColumn_ = XML_GetCurrentColumnNumber(parser_);
  XML_StopParser(parser_, XML_FALSE);
}

std::string XmlLoader::errorText() const {
  if (!failed_ && ownError_.empty()) return {};
  if (!parser_) return std::string(ownError_);
  if (!ownError_.empty()) return fmt::format("{} at line {}, column {}", ownError_, errorLine_, errorColumn_);
  return fmt::format("{} at line {}, column {}", XML_ErrorString(XML_GetErrorCode(parser_)),
                     XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_));
}

// No exception may cross expat: running out of memory stops the parse instead, and empties the document.
template <class Work>
void XmlLoader::guarded(void* data, Work work) {
  auto& self = *static_cast<XmlLoader*>(data);
  try {
    work(self);
  } catch (const std::exception&) {  // only memory can run out here
    self.outOfMemory_ = true;
    self.stop(kXmlOutOfMemory);
  }
}

void XMLCALL XmlLoader::startDocumentType(void* data, const XML_Char*, const XML_Char* systemId, const XML_Char*, int) {
  guarded(data, [&](XmlLoader& self) {
    if (systemId) self.outsideType_ = systemId;
  });
}

// No external entity is loaded. Declarations that lie outside a document, in the document type that it names or in a
// parameter entity that names a file, stand for the names of HTML, which pages and feeds use without declaring them.
// Those names come as the document type outside, which is read once the document's own declarations have ended, so
// that its own come first: a parameter entity reads as empty, and a declaration after it still counts. An entity of
// the text, which may name any file, gives nothing.
int XMLCALL XmlLoader::externalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                      const XML_Char* systemId, const XML_Char*) {
  if (context) return XML_STATUS_OK;
  int status = XML_STATUS_ERROR;
  guarded(XML_GetUserData(parser), [&](XmlLoader& self) {
    // The type outside the document is the one it names, or, for a document that names none, the place of one.
    const bool outsideType = !systemId || (self.outsideType_ && *self.outsideType_ == systemId);
    if (systemId) self.usesOutsideDeclarations_ = true;
    // Read nothing, not even an empty text, and expat takes the document as one that has no type outside it.
    if (!self.usesOutsideDeclarations_) {
      status = XML_STATUS_OK;
      return;
    }
    const XML_Parser declarations = XML_ExternalEntityParserCreate(parser, nullptr, kUtf8.data());
    if (!declarations) return;
    const std::string_view text = outsideType ? xml_HtmlEntityDeclarations() : std::string_view();
    status = XML_Parse(declarations, text.data(), static_cast<int>(text.size()), XML_TRUE);
    XML_ParserFree(declarations);
  });
  return status;
}

// A name that neither the document nor HTML declares stays in the text as it was written.
void XMLCALL XmlLoader::skippedEntity(void* data, const XML_Char* name, int parameter) {
  if (parameter) return;
  guarded(data, [&](XmlLoader& self) { self.characterData(fmt::format("&{};", name)); });
}

void XMLCALL XmlLoader::startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  guarded(data, [&](XmlLoader& self) { self.startElement(name, attributes); });
}

void XMLCALL XmlLoader::endElement(void* data, const XML_Char*) {
  guarded(data, [&](XmlLoader& self) { self.endElement(); });
}

void XMLCALL XmlLoader::characterData(void* data, const XML_Char* text, int length) {
  guarded(data, [&](XmlLoader& self) { self.characterData(std::string_view(text, static_cast<size_t>(length))); });
}

void XMLCALL XmlLoader::processingInstruction(void* data, const XML_Char* target, const XML_Char* text) {
  guarded(data, [&](XmlLoader& self) {
    self.document_.add<XmlProcInst>(*self.current_, std::string_view(target ? target : ""),
                                    std::string_view(text ? text : ""));
    self.openText_ = nullptr;
    self.heldSpace_.clear();
  });
}

void XmlLoader::startElement(const XML_Char* name, const XML_Char** attributes) {
  if (++depth_ > kMaxXmlDepth) return stop("Elements are nested too deeply");
  XmlElement& element = document_.add<XmlElement>(*current_, std::string_view(name));
  size_t count = 0;
  while (attributes[2 * count]) ++count;
  element.attributes.reserve(count);
  for (const XML_Char** pair = attributes; pair[0]; pair += 2) element.attributes.emplace_back(pair[0], pair[1]);
  current_ = &element;
  openText_ = nullptr;
  heldSpace_.clear();
}

void XmlLoader::endElement() {
  XmlElement& element = *current_;
  if (ignoreWhitespace_) {
    std::erase_if(element.children, [](const XmlItem* child) {
      return child->type == XmlNodeType::Text && static_cast<const XmlText*>(child)->whitespaceOnly;
    });
  }
  --depth_;
  current_ = element.parent;
  openText_ = nullptr;
  heldSpace_.clear();
}

// Spaces between elements that would only be removed again wait here, and become a text only if more text follows.
void XmlLoader::characterData(std::string_view piece) {
  if (openText_) {
    openText_->AppendLines(piece);
  } else if (ignoreWhitespace_ && xml_IsWhitespace(piece)) {
    heldSpace_ += piece;
  } else {
    openText_ = &document_.add<XmlText>(*current_, heldSpace_);
    openText_->AppendLines(piece);
    heldSpace_.clear();
  }
}

}  // namespace ruvi
