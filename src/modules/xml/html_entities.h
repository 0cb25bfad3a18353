// The named characters of HTML, as the declarations of a document type. A page or a feed whose document type lies
// outside it (XHTML, RSS 0.91) uses names such as &eacute; and &nbsp; that it never declares itself, and that the
// parser cannot know without it, since no external entity is ever loaded.
#pragma once

#include <string_view>

namespace ruvi {

// `<!ENTITY eacute "&#233;">` and the like, one for each name of HTML but the four that XML itself gives.
std::string_view xml_HtmlEntityDeclarations();

}  // namespace ruvi
