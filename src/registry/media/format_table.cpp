/*
 * Builds a lookup table from the registry cache and answers by name, by code or by file extension.
 * Construction takes the player's own formats first and then the cache's entries in order; entries
 * of one name merge into one format, and where two formats claim a file type or extension, the
 * earlier wins. The lookups leave the table as it is, so it reflects the cache at the time it was
 * built.
 */
#include "registry/media/format_table.h"

#include <algorithm>

#include "platform/text/text.h"

namespace ruvi {

namespace {

constexpr size_t kFileTypeLength = 4;

// Formats that the player reads without an agent, or that must have a code before their agent registers.
constexpr FormatInfo kOwnFormats[] = {
    {"", format::kSoundSamples, "", ""},
    {"", format::kSnd, "snd ", ""},
};

FormatCode codeFromType(std::string_view type) {
  FormatCode code = 0;
  // The first character ends up highest: "snd " gives 0x736E6420. The cast keeps a character above
  // 0x7F from being sign-extended over those before it.
  for (const char c : type) code = code << 8 | static_cast<uint8_t>(c);
  return code;
}

// `patterns` is like "*.aif;*.aiff".
bool listsExtension(std::string_view patterns, std::string_view dottedExtension) {
  while (!patterns.empty()) {
    const size_t end = std::min(patterns.find(';'), patterns.size());
    const std::string_view pattern = patterns.substr(0, end);
    // Only a star followed by a literal extension matches, so the empty patterns that add can
    // leave behind are passed over.
    if (pattern.starts_with('*') && txt_EqualNoCase(pattern.substr(1), dottedExtension)) return true;
    patterns.remove_prefix(std::min(end + 1, patterns.size()));
  }
  return false;
}

}  // namespace

FormatTable::FormatTable(const RegCache& cache) {
  for (const FormatInfo& own : kOwnFormats) add(own.format, own.fileTypes, own.extensions);
  for (const RegEntry& entry : cache.entries()) {
    const auto text = [&](std::string_view key) { return entry.dict->getOr(key, std::string()); };
    if (const std::string name = text(key::kFormat); !name.empty())
      add(name, text(key::kFileTypes), text(key::kFileExts));
  }
}

void FormatTable::add(std::string_view name, std::string_view fileTypes, std::string_view extensions) {
  auto format = std::ranges::find(formats_, name, &Format::name);
  if (format == formats_.end()) format = formats_.insert(format, {std::string(name), {}, {}});
  format->extensions.append(extensions).push_back(';');
  for (; fileTypes.size() >= kFileTypeLength; fileTypes.remove_prefix(kFileTypeLength)) {
    const FormatCode code = codeFromType(fileTypes.substr(0, kFileTypeLength));
    // A code taken by any format, this one included, is skipped. A format left with no code gets
    // its position, 1 for the first, so that number is never kUnknownFormat and depends on the
    // order of the entries.
    if (!withCode(code)) format->codes.push_back(code);
  }
  // No file type is as small as a position in the table.
  if (format->codes.empty()) format->codes.push_back(static_cast<FormatCode>(formats_.size()));
}

const FormatTable::Format* FormatTable::withCode(FormatCode code) const {
  const auto format = std::ranges::find_if(
      formats_, [&](const Format& each) { return std::ranges::find(each.codes, code) != each.codes.end(); });
  return format == formats_.end() ? nullptr : &*format;
}

FormatCode FormatTable::codeOf(std::string_view name) const {
  const auto format = std::ranges::find(formats_, name, &Format::name);
  return format == formats_.end() ? kUnknownFormat : format->codes.front();
}

std::string FormatTable::nameOf(FormatCode code) const {
  const Format* format = withCode(code);
  return format ? format->name : std::string();
}

FormatCode FormatTable::canonical(FormatCode code) const {
  const Format* format = withCode(code);
  return format ? format->codes.front() : code;
}

FormatCode FormatTable::codeOfFile(std::string_view fileName, bool isUrl) const {
  if (isUrl) fileName = fileName.substr(0, fileName.find_first_of("?#"));
  // Looking for the slash too keeps a dot in a folder's name from counting: dir.v2/readme has no
  // extension.
  const size_t dot = fileName.find_last_of("./");
  if (dot == std::string_view::npos || fileName[dot] != '.') return kUnknownFormat;
  const auto format = std::ranges::find_if(
      formats_, [&](const Format& each) { return listsExtension(each.extensions, fileName.substr(dot)); });
  return format == formats_.end() ? kUnknownFormat : format->codes.front();
}

}  // namespace ruvi
