/*
 * Writes a format's description into a registry entry, and translates between names and codes
 * through a table built on the spot from the process's cache.
 */
#include "registry/media/formats.h"

#include "registry/media/format_table.h"
#include "registry/registry.h"

namespace ruvi {

void putFormatInfo(RegistryDict& entry, const FormatInfo& info) {
  entry.Put(key::kName, std::string(info.displayName));
  // FormatTable passes over entries without this key, so info that names no format adds none to
  // the table.
  if (!info.format.empty()) entry.Put(key::kFormat, std::string(info.format));
  entry.Put(key::kFileCreator, std::string(info.creator));
  entry.Put(key::kFileTypes, std::string(info.fileTypes));
  entry.Put(key::kMacScrapTypes, std::string(info.fileTypes));
  entry.Put(key::kFileExts, std::string(info.extensions));
}

FormatCode formatCodeOf(std::string_view name) {
  const RegCache* cache = reg_GetRegCache();
  return cache ? FormatTable(*cache).codeOf(name) : kUnknownFormat;
}

std::string formatNameOf(FormatCode code) {
  const RegCache* cache = reg_GetRegCache();
  return cache ? FormatTable(*cache).nameOf(code) : std::string();
}

}  // namespace ruvi
