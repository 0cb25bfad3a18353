#include "movie/member/type_services.h"
#include "pending/pending.h"

namespace ruvi {
namespace {

// Lets members of a type without a handler be loaded, copied and saved as they are stored.
bool withoutHandler(MediaMessage& message, std::source_location where = std::source_location::current()) {
  pending(where);
  using enum MediaMessageCode;
  return message.code == mmLoad || message.code == mmDuplicate || mbr_HandleCommonMessage(message);
}

}  // namespace

bool mbr_ShapeMedia(MediaMessage& message) { return withoutHandler(message); }

}  // namespace ruvi
