// The keys of registration entries and stream attributes that more than one module or the player reads.
#pragma once

#include <string_view>

namespace ruvi {

namespace key {

// Every entry.
inline constexpr std::string_view kClassId = "ClassID";
inline constexpr std::string_view kInterfaceId = "InterfaceID";
inline constexpr std::string_view kSafeForQuellarin = "safeForQuellarin";
inline constexpr std::string_view kPlixLoadControlOptions = "PlixLoadControlOptions";

// Script classes.
inline constexpr std::string_view kMsgTable = "msgTable";

// Member types, transitions and filters.
inline constexpr std::string_view kSymbolString = "symbolString";
inline constexpr std::string_view kDisplayNameString = "displayNameString";
inline constexpr std::string_view kDisplayCategoryString = "displayCategoryString";
inline constexpr std::string_view kActorType = "actorType";
inline constexpr std::string_view kAssetCaps = "assetCaps";

// Formats and their agents.
inline constexpr std::string_view kName = "Name";
inline constexpr std::string_view kFormat = "Format";
inline constexpr std::string_view kFileCreator = "FileCreator";
inline constexpr std::string_view kFileTypes = "FileTypes";
inline constexpr std::string_view kMacScrapTypes = "MacScrapTypes";
inline constexpr std::string_view kFileExts = "FileExts";
inline constexpr std::string_view kUnderstoodReceptors = "UnderstoodReceptors";
inline constexpr std::string_view kProvidedReceptors = "ProvidedReceptors";
inline constexpr std::string_view kWillScanForHeader = "WillScanForHeader";
inline constexpr std::string_view kHasUI = "HasUI";

// Streams.
inline constexpr std::string_view kMioFileType = "MIOKey_FileType";
inline constexpr std::string_view kMioFileLength = "MIOKey_FileLength";
inline constexpr std::string_view kMioFileModifyDate = "MIOKey_FileModifyDate";
inline constexpr std::string_view kMioNetStreamCacheFile = "MIOKey_NetStreamCacheFile";
inline constexpr std::string_view kMioRealUrl = "qpkey-realurl";       // Where the data really comes from.
inline constexpr std::string_view kMioDomainAllowed = "qpkey-domain";  // Whether the movie may use it, once decided.

}  // namespace key

}  // namespace ruvi
