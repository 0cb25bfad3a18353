// The XML parser as another module uses it: it parses into the parser object's current document, which the module
// then walks through the object's property reference, as scripts do.
#pragma once

#include <functional>
#include <string_view>

#include "platform/streams/zun_stream.h"

namespace ruvi {

inline constexpr ZunID kXmlParserClassId = ZunID("8945B6FC-F63F-11D1-A40C-00A024C656E1");

class IZunXmlParser : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B927C96E-0572-11D2-A40F-00A024C656E1");

  // Replaces the current document, honouring the text's declaration. A parse error is not reported.
  virtual ZunResult ParseString(std::string_view text) = 0;
  // Parses an open stream as its data arrives; `done` hears 0, or kErrFailed for bad XML or a transfer that failed.
  virtual ZunResult ParseStream(Ref<IZunStream2> stream, std::function<void(ZunResult)> done) = 0;
};

}  // namespace ruvi
