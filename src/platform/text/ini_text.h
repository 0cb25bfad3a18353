// The text of a settings file in sections of "key = value" lines, as an editor saves it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi {

struct IniEntry {
  std::string section, key, value;  // as the file writes them, without the blanks around them
};

// The entries of the file's bytes, in their order. The bytes are read as any text file is: by their byte-order mark
// (UTF-8, or UTF-16 in either order), else as UTF-8 when they are valid UTF-8, else in the system encoding. Lines
// of "[section]" and "key = value" (or "key: value"), of any length, indented or not, ending in LF, CR LF or CR; a line
// that starts with ";" or "#" is a comment, as is the rest of a line from a ";" after a blank. Lines of any other
// form are passed over. Nothing when the bytes are not the UTF-16 that their mark says.
std::optional<std::vector<IniEntry>> ini_ReadEntries(std::string_view bytes);

}  // namespace ruvi
