// The files that a module needs beside its own. Every module is linked into this player, so it offers no such service.
#pragma once

#include <string>

#include "platform/base/component.h"

namespace ruvi {

class IZunVtSupportFileEnumerator : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("2C15ABEC-F86A-11D0-8B1F-00059A80E82F");

  virtual ZunResult CountSupportFiles(int32_t& count) = 0;
  virtual ZunResult GetSupportFile(int32_t index, std::string& file) = 0;
};

class IZunVtSupportFileServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F1B7C56-6E0A-4D91-9C37-52A8D04E61B1");

  virtual ZunResult GetModuleFile(const ZunID& classId, std::string& file) = 0;
};

}  // namespace ruvi
