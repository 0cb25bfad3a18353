/*
 * Owns a new directory under the system's temporary folder, resolves names against it, runs
 * commands in it and deletes it with its contents at the end.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ruvi {

TempFolder::TempFolder() : path_(std::filesystem::temp_directory_path() / "ruvi-test-XXXXXX") {
  // mkdtemp writes the chosen name over the X's in path_ itself.
  if (!mkdtemp(path_.data())) std::abort();
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

std::string TempFolder::write(std::string_view name, std::string_view contents) const {
  const std::filesystem::path file = *this / name;
  std::filesystem::create_directories(file.parent_path());
  // The unnamed stream closes when the statement ends, so the file is written out before its path
  // is returned.
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

std::string TempFolder::read(std::string_view name) const {
  std::ifstream file(*this / name, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return {std::istreambuf_iterator<char>(file), {}};
}

bool TempFolder::run(const std::string& command) const {
  return std::system(("cd '" + path_ + "' && " + command).c_str()) == 0;
}

}  // namespace ruvi
