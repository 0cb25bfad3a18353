#include "support/styled_text_check.h"

#include <cstdlib>
#include <memory>

#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/html/html_export_filter.h"
#include "styledtext/html/html_import_filter.h"
#include "styledtext/native/native_filters.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/subrefs/sub_ref_native.h"

namespace ruvi {
namespace {

// Unlike assert, this stays in force in builds that define NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

void checkDocument(const SteDocument& d) {
  int64_t offset = 0;
  for (const SteTextBlock& block : d.textBlocks) {
    // Blocks must join without gap or overlap, though one may be empty: 0 to 5 and 5 to 9 pass for
    // a text of length 9, while a second block starting at 6 aborts.
    require(block.start() == offset && block.end() >= block.start());
    require(static_cast<int64_t>(block.text.size()) == block.length());
    // Offsets count bytes, as the size check shows. Each block is validated by itself, so no
    // character may be split between two.
    require(txt_IsValidUtf8(block.text));
    offset = block.end();
  }
  require(offset == d.textLength);
  for (const SteRunList* runs : {&d.styleRuns, &d.paragraphRuns}) {
    // Even an empty text needs two runs, one at 0 and a closing one at 2, as the last always
    // starts two past the text's length.
    require(runs->size() >= 2 && runs->front().start() == 0 && runs->back().start() == d.textLength + 2);
    for (size_t i = 1; i < runs->size(); ++i) require((*runs)[i].start() >= (*runs)[i - 1].start());
  }
  // The closing run is included, so its index must be in the table too.
  for (const SteRun& run : d.styleRuns) require(run.runIndex < d.styleTable.size());
  for (const SteRun& run : d.paragraphRuns) require(run.runIndex < d.paragraphTable.size());
  for (const SteStyleRecord& style : d.styleTable) require(style.fontIndex < static_cast<int64_t>(d.fontTable.size()));
  for (const std::vector<SteLinkRecord>* links : {&d.linkSources, &d.linkTargets}) {
    require(!links->empty() && links->back().start == d.textLength + 2);
    // Leaves out the last record, which closes the list and starts beyond the text.
    for (size_t i = 0; i + 1 < links->size(); ++i) require((*links)[i].start >= 0 && (*links)[i].end <= d.textLength);
  }
}

// The nested text of every anchor is a valid document of its own, and takes an edit.
void checkNestedText(SteDocument& d, int depth) {
  // Depth starts at 0 for the outer document, so anchors are still followed at depth
  // kMaxSubRefDepth itself.
  if (depth > kMaxSubRefDepth) return;
  for (int64_t offset = 0; offset < d.textLength; ++offset) {
    const SteSubRefPtr nested = ste_SubRefAt(d, offset);
    if (!nested) continue;
    // Entering makes the same object stand for the nested text, so the checks and the recursion
    // take d again. It must be left before the loop goes on, because the loop's bound and offsets
    // belong to the outer text.
    ste_EnterSubRef(d, nested);
    checkDocument(d);
    checkNestedText(d, depth + 1);
    // The edit waits until the recursion is done, so deeper texts are checked before this level
    // changes.
    ste_InsertText(d, "x\r", 2, 0, kInsertRaw, 0, 0);
    const SteRange first{0, 1};
    ste_DeleteRange(d, &first, 0);
    checkDocument(d);
    ste_LeaveSubRef(d);
  }
}

// Bytes that the filter refuses are no failure: the new default document then goes through the
// same checks and export. The import filter is destroyed before the checks begin. The exported
// text is dropped, so only the export's running to its end is tested.
template <class Import, class Export>
void roundTrip(SteGlobals& globals, std::string_view bytes) {
  SteDocPtr document = ste_NewDefaultDocument(globals);
  require(document != nullptr);
  {
    Import filter;
    if (filter.AttachSource(globals, nullptr, bytes, 0, -1) == 0)
      filter.ImportInto(*document, -1, kImportTextMember, 1, 0);
  }
  checkDocument(*document);
  checkNestedText(*document, 0);
  checkDocument(*document);
  Export exporter;
  std::string out;
  exporter.InitExport(globals, nullptr, &out, 0);
  exporter.ExportDocument(*document, nullptr, kExportTextMember, false);
}

}  // namespace

void checkStyledTextImport(StyledTextFormat format, std::string_view bytes) {
  SteMemGlobals memory;
  SteGlobals globals;
  ste_InitMemGlobals(memory, 0);
  ste_InitGlobals(globals, memory);
  switch (format) {
    case StyledTextFormat::PlainText: roundTrip<SteImportFilter, SteExportFilter>(globals, bytes); break;
    case StyledTextFormat::Rtf: roundTrip<SteRTFImportFilter, SteRTFExportFilter>(globals, bytes); break;
    case StyledTextFormat::Html: roundTrip<SteHTMLImportFilter, SteHTMLExportFilter>(globals, bytes); break;
    case StyledTextFormat::Native: roundTrip<SteNativeImportFilter, SteNativeExportFilter>(globals, bytes); break;
  }
  // Taken down in the reverse order of setting up, as the globals were initialised with the
  // memory. The document is already gone, being local to roundTrip.
  ste_DisposeGlobals(globals, 0);
  ste_DisposeMemGlobals(memory);
}

}  // namespace ruvi
