// Texts and forms as they go to a server, and text as it comes back.
#pragma once

#include <vector>

#include "interfaces/module/transfers.h"

namespace ruvi {

// The line end of a server OS, "Mac", "Win" or "Unix" in any case.
std::optional<std::string_view> lineEndOf(std::string_view serverOs);
inline constexpr std::string_view kDefaultLineEnd = "\n";

// Each CR LF, lone CR and lone LF becomes `lineEnd`.
std::string withLineEnds(std::string_view text, std::string_view lineEnd);
// For a query or a form.
std::string net_EncodeText(std::string_view text, std::string_view lineEnd);

struct FormPart {
  std::string name;
  std::string data;
  bool binary = false;
};

PostBody multipartBody(const std::vector<FormPart>& parts);

// UTF-8 with CR line ends, from UTF-8 or from UTF-16 with a byte-order mark. It ends at the first zero. Made in the
// bytes' own memory where it can be, since a reply may be as large as memory allows.
std::string receivedText(std::string bytes);

}  // namespace ruvi
