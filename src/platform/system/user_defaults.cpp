/*
 * Reads property lists with libplist and looks up single keys in them, for both the saved defaults
 * and the bundle's own information. Each call parses its file anew, so no state is held between
 * calls. Saving reads the whole dictionary, replaces one entry and writes everything back as XML.
 */
#include "platform/system/user_defaults.h"

#include <plist/plist.h>

#include <memory>

#include "platform/files/files.h"
#include "platform/files/folders.h"

namespace ruvi {
namespace {

using PropertyList = std::unique_ptr<void, decltype(&plist_free)>;

// Appends to its own copy of the folder. An empty folder or a failed append gives an empty path.
PathRef fileIn(PathRef folder, std::string_view name) {
  return !folder.empty() && path_Append(folder, name) ? folder : PathRef();
}

PathRef defaultsFile() { return fileIn(path_GetAppFolder(AppFolder::Preferences), "defaults.plist"); }

// A file that is missing or damaged reads as empty.
PropertyList readDictionary(const PathRef& file) {
  plist_t root = nullptr;
  if (const auto bytes = file_Exists(file) ? file_ReadAll(file) : std::nullopt) {
    plist_from_memory(asText(*bytes).data(), bytes->size(), &root);
  }
  PropertyList list(root, plist_free);
  // A null root has no dictionary type either, so callers can rely on getting a dictionary.
  if (plist_get_node_type(root) != PLIST_DICT) list.reset(plist_new_dict());
  return list;
}

std::optional<std::string> lookUp(const PathRef& file, std::string_view key) {
  const PropertyList list = readDictionary(file);
  const plist_t item = plist_dict_get_item(list.get(), std::string(key).c_str());
  if (plist_get_node_type(item) == PLIST_BOOLEAN) return plist_bool_val_is_true(item) ? "1" : "0";
  // The pointer belongs to the list, so the text is copied into the result before the list is
  // freed. Items of other types, such as numbers, count as absent.
  if (plist_get_node_type(item) == PLIST_STRING) return plist_get_string_ptr(item, nullptr);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> defaults_Get(std::string_view key) { return lookUp(defaultsFile(), key); }

bool defaults_Set(std::string_view key, std::string_view value) {
  const PropertyList list = readDictionary(defaultsFile());
  // The dictionary takes ownership of the new node, which is freed along with the list.
  plist_dict_set_item(list.get(), std::string(key).c_str(), plist_new_string(std::string(value).c_str()));
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(list.get(), &xml, &size);
  const bool saved = xml && file_Save(defaultsFile(), asBytes({xml, size}));
  plist_to_xml_free(xml);
  return saved;
}

std::optional<std::string> bundle_GetInfo(std::string_view key) {
  return lookUp(fileIn(path_GetBundleFolder(), "Info.plist"), key);
}

}  // namespace ruvi
