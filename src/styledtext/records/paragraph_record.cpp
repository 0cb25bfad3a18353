#include "styledtext/records/paragraph_record.h"

#include "styledtext/records/style_record.h"

namespace ruvi {

void ste_InitDefaultParagraph(SteParagraphRecord& record) {
  record = SteParagraphRecord{};
  record.tabInterval = kDefaultTabInterval;
}

void ste_InitDefaultStyle(SteStyleRecord& style) {
  style = SteStyleRecord{};
  style.backColor = {0xFFFF, 0xFFFF, 0xFFFF, 0};
  style.pointSize = kDefaultPointSize;
}

}  // namespace ruvi
