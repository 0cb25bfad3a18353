// The native format as an exporter and an importer, for callers that pick a filter by format.
#pragma once

#include "styledtext/document/document.h"
#include "styledtext/filters/export_filter.h"
#include "styledtext/filters/import_filter.h"

namespace ruvi {

class SteNativeExportFilter : public SteExportFilter {
 public:
  SteNativeExportFilter();

  int16_t PrepareExport() override;
  bool OutputTextRun() override;
  int16_t FinishExport() override;

 private:
  SteDocPtr rangeCopy_;
  bool written_ = false;
};

class SteNativeImportFilter : public SteImportFilter {
 public:
  SteNativeImportFilter();

  int16_t VerifyFormat() override;
  int16_t BeginImport() override;
  int16_t ReadNext() override;
};

}  // namespace ruvi
