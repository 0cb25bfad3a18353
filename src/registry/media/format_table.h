// The formats that the entries of a registration cache name, behind the player's own.
#pragma once

#include <vector>

#include "registry/media/formats.h"
#include "registry/reg_cache.h"

namespace ruvi {

class FormatTable {
 public:
  explicit FormatTable(const RegCache& cache);

  FormatCode codeOf(std::string_view name) const;
  std::string nameOf(FormatCode code) const;
  FormatCode codeOfFile(std::string_view fileName, bool isUrl) const;
  // The code of the format that has this file type; a code that none has, as it is.
  FormatCode canonical(FormatCode code) const;

 private:
  struct Format {
    std::string name;
    std::vector<FormatCode> codes;  // Never empty; the first is the format's own.
    std::string extensions;
  };

  void add(std::string_view name, std::string_view fileTypes, std::string_view extensions);
  const Format* withCode(FormatCode code) const;

  std::vector<Format> formats_;
};

}  // namespace ruvi
