// Which release of the authoring tool made a movie or a cast. Behaviour that changed over the releases compares the
// product version code, such as 0x850 for release 8.5.
#pragma once

#include <cstdint>

#include "movie/records/movie_config.h"

namespace ruvi {

constexpr int32_t mov_VersionToProduct(int32_t fileVersion) {
  struct Release {
    int32_t firstFileVersion;
    int32_t product;
  };
  constexpr Release kReleases[] = {
      {1951, 0x1201}, {1923, 0x1200}, {1922, 0x1150}, {1921, 0x1100}, {1851, 0x1000}, {1700, 0x850}, {1410, 0x800},
      {1224, 0x700},  {1218, 0x600},  {1201, 0x500},  {1117, 0x404},  {1115, 0x400},  {1029, 0x310}, {1028, 0x300},
  };
  constexpr int32_t kOldestProduct = 0x200;
  for (const Release& release : kReleases) {
    if (fileVersion >= release.firstFileVersion) return release.product;
  }
  return kOldestProduct;
}

inline int32_t mov_GetFileVersion(const MovieConfig& config) {
  return config.authoringVersion != 0 ? config.authoringVersion : config.fileVersion;
}

inline int32_t mov_GetProductVersion(const MovieConfig& config) {
  return mov_VersionToProduct(mov_GetFileVersion(config));
}

// The path style in which the file stores file names.
inline int32_t mov_GetConfigPlatform(const MovieConfig& config) { return config.platform; }

}  // namespace ruvi
